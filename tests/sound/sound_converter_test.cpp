/*
 * Checks that VSoundConverter::Open accepts the wave formats it can decode and returns null for
 * the others, and that Convert turns the accepted ones into 16-bit PCM at the source's rate. Coded
 * describes a format, while ExtensibleExtra and MsAdpcmExtra build the extra bytes that some
 * codings need and whose length goes into extraSize. Decode makes one Convert call over a whole
 * input. Its end flag matters to block codings: a cut block gives nothing until the caller says
 * that no more data follows.
 */
#include "sound/convert/sound_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Takes tag, channels, bits and block size in that order. The rate is fixed at 22050, which the
// decoding test expects to find unchanged in the output format.
WaveFormat Coded(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign,
                 std::uint16_t extraSize = 0) {
    WaveFormat format;
    format.formatTag = tag;
    format.channels = channels;
    format.samplesPerSec = 22050;
    format.blockAlign = blockAlign;
    format.bitsPerSample = bits;
    format.extraSize = extraSize;
    return format;
}

// Copies the value as it lies in memory, so fields and samples come out in the host's byte order.
template <typename T>
void Append(std::vector<std::uint8_t>& bytes, T value) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// The extensible record's extra bytes: valid bits, channel mask and the sub-format GUID.
std::vector<std::uint8_t> ExtensibleExtra(std::uint16_t tag, std::uint8_t lastGuidByte = 0x71) {
    // 2 + 4 + 2 + 14 = 22 bytes, the extraSize that the extensible cases state. The tag forms the
    // first two bytes of the 16-byte GUID and the suffix the rest, so changing the last byte makes
    // a GUID that names no known coding.
    std::vector<std::uint8_t> extra;
    Append<std::uint16_t>(extra, 24);
    Append<std::uint32_t>(extra, 3);
    Append<std::uint16_t>(extra, tag);
    const std::uint8_t suffix[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, lastGuidByte};
    extra.insert(extra.end(), suffix, suffix + 14);
    return extra;
}

// The MS ADPCM record's extra bytes with the seven standard coefficient pairs.
std::vector<std::uint8_t> MsAdpcmExtra(std::uint16_t samplesPerBlock) {
    // 2 + 2 + 14 * 2 = 32 bytes, matching the extraSize of the decoding case.
    std::vector<std::uint8_t> extra;
    Append<std::uint16_t>(extra, samplesPerBlock);
    Append<std::uint16_t>(extra, 7);
    const std::int16_t pairs[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    for (std::int16_t c : pairs) Append<std::int16_t>(extra, c);
    return extra;
}

// Returns what a single call produced. The count of consumed bytes is not passed on, so a test
// that needs more output hands in its data again from the start.
std::vector<std::int16_t> Decode(VSoundConverter& converter, const std::vector<std::uint8_t>& data,
                                 bool end) {
    std::vector<std::uint8_t> out(4096);
    std::uint32_t used = 0;
    const std::uint32_t bytes = converter.Convert(data.data(), static_cast<std::uint32_t>(data.size()), &used,
                                                  out.data(), static_cast<std::uint32_t>(out.size()), end);
    std::vector<std::int16_t> samples(bytes / 2);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (bytes != 0) std::memcpy(samples.data(), out.data(), bytes);
    return samples;
}

}  // namespace

TEST(SoundConverter, DecodesEachCodingTo16BitPcm) {
    struct Case {
        const char* what;
        WaveFormat format;
        std::vector<std::uint8_t> extra, data;
        std::uint16_t channels;
        std::vector<std::int16_t> expected;
    };
    std::vector<std::uint8_t> floats, doubles;
    // Full scale is 32768: 0.5 gives 16384, while 1.0 and 2.0 are held at 32767 and NaN becomes 0.
    for (float f : {0.5f, -1.0f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), -0.25f}) {
        Append<float>(floats, f);
    }
    for (double d : {0.25, -2.0}) Append<double>(doubles, d);
    // A 7-byte header with two samples, then four 4-bit codes, high half first: six samples per
    // block. Predictor 0 repeats the last sample and the code adds a multiple of the delta: 100 +
    // 1 * 16 = 116, code F is -1 and gives 100, code 7 gives 100 + 7 * 16 = 212, code 0 keeps 212.
    std::vector<std::uint8_t> msBlock = {0};  // predictor 0: (256, 0)
    Append<std::int16_t>(msBlock, 16);        // delta
    Append<std::int16_t>(msBlock, 100);       // first sample
    Append<std::int16_t>(msBlock, 50);        // second sample, played first
    msBlock.push_back(0x1F);
    msBlock.push_back(0x70);
    // The IMA block has a 4-byte header holding the first sample and 4 bytes of codes, low half
    // first, so 1 + 8 = 9 samples. Code 7 at the first step size of 7 adds 0 + 7 + 3 + 1 = 11; the
    // zero codes after it still add an eighth of the current step, which shrinks from 16.
    const Case cases[] = {
        {"8-bit PCM", Coded(1, 1, 8, 1), {}, {0, 128, 255}, 1, {-32768, 0, 32512}},
        {"24-bit PCM keeps the top bits",
         Coded(1, 2, 24, 6),
         {},
         {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF},
         2,
         {0x1234, -1}},
        {"32-bit PCM", Coded(1, 1, 32, 4), {}, {0xFF, 0xFF, 0xFF, 0x7F}, 1, {32767}},
        {"three channels give the first two", Coded(1, 3, 16, 6), {}, {1, 0, 2, 0, 3, 0}, 2, {1, 2}},
        {"float", Coded(3, 1, 32, 4), {}, floats, 1, {16384, -32768, 32767, 32767, 0, -8192}},
        {"double", Coded(3, 1, 64, 8), {}, doubles, 1, {8192, -32768}},
        {"mu-law", Coded(7, 1, 8, 1), {}, {0xFF, 0x00, 0x80}, 1, {0, -32124, 32124}},
        {"A-law", Coded(6, 1, 8, 1), {}, {0xD5, 0x55, 0xAA, 0x2A}, 1, {8, -8, 32256, -32256}},
        {"extensible 24-bit PCM", Coded(0xFFFE, 1, 24, 3, 22), ExtensibleExtra(1), {0, 0, 0x80}, 1, {-32768}},
        {"extensible float", Coded(0xFFFE, 1, 32, 4, 22), ExtensibleExtra(3), {0, 0, 0, 0x3F}, 1, {16384}},
        {"IMA ADPCM block",
         Coded(0x11, 1, 4, 8),
         {},
         {0, 0, 0, 0, 0x07, 0, 0, 0},
         1,
         {0, 11, 13, 14, 15, 16, 17, 18, 19}},
        {"MS ADPCM block", Coded(2, 1, 4, 9, 32), MsAdpcmExtra(6), msBlock, 1, {50, 100, 116, 100, 212, 212}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VSoundConverter> converter =
            VSoundConverter::Open(c.format, c.extra.empty() ? nullptr : c.extra.data());
        // Stops the test here, since the lines below use the converter.
        ASSERT_NE(converter, nullptr) << c.what;
        EXPECT_EQ(converter->GetOutputFormat().channels, c.channels) << c.what;
        EXPECT_EQ(converter->GetOutputFormat().bitsPerSample, 16) << c.what;
        EXPECT_EQ(converter->GetOutputFormat().samplesPerSec, 22050u) << c.what;
        EXPECT_EQ(Decode(*converter, c.data, false), c.expected) << c.what;
    }
}

TEST(SoundConverter, APartialBlockDecodesOnlyAtTheEnd) {
    std::unique_ptr<VSoundConverter> converter = VSoundConverter::Open(Coded(0x11, 1, 4, 8), nullptr);
    ASSERT_NE(converter, nullptr);
    const std::vector<std::uint8_t> cut = {0, 0, 0, 0, 0x07, 0};
    EXPECT_TRUE(Decode(*converter, cut, false).empty());
    // The same six bytes again: the header's sample and four codes make five samples. A converter
    // that had kept the bytes from the call before would give a different result.
    EXPECT_EQ(Decode(*converter, cut, true), (std::vector<std::int16_t>{0, 11, 13, 14, 15}));
    // Whole blocks: 8 bytes give 9 frames of 2 bytes.
    EXPECT_EQ(converter->SourceBytesFor(1), 8u);
    EXPECT_EQ(converter->SourceBytesFor(18), 8u);
    EXPECT_EQ(converter->SourceBytesFor(19), 16u);
    // This direction rounds down, as 15 bytes hold one whole block and 7 hold none, whereas
    // SourceBytesFor rounds up and asks for a second block at the 19th byte.
    EXPECT_EQ(converter->PcmBytesFor(15), 18u);
    EXPECT_EQ(converter->PcmBytesFor(7), 0u);
}

TEST(SoundConverter, RefusesWhatItCannotDecode) {
    struct Case {
        const char* what;
        WaveFormat format;
        std::vector<std::uint8_t> extra;
    };
    // extraSize, not the vector's length, tells how much may be read: in the case with too few
    // coefficients its 8 bytes cover the two counts and one pair, far short of the 500 samples and
    // 7 pairs named.
    const Case cases[] = {
        {"unknown coding", Coded(0x55, 2, 16, 4), {}},
        {"no channels", Coded(1, 0, 16, 0), {}},
        {"PCM wider than 32 bits", Coded(1, 1, 40, 5), {}},
        {"PCM of no bits", Coded(1, 1, 0, 0), {}},
        {"16-bit float", Coded(3, 1, 16, 2), {}},
        {"A-law of 16 bits", Coded(6, 1, 16, 2), {}},
        {"IMA ADPCM with three channels", Coded(0x11, 3, 4, 36), {}},
        {"IMA ADPCM block of a header only", Coded(0x11, 1, 4, 4), {}},
        {"MS ADPCM without coefficients", Coded(2, 1, 4, 256), {}},
        {"MS ADPCM with fewer coefficients than it names", Coded(2, 1, 4, 256, 8), MsAdpcmExtra(500)},
        {"extensible with a foreign GUID", Coded(0xFFFE, 1, 16, 2, 22), ExtensibleExtra(1, 0x72)},
        {"extensible naming ADPCM", Coded(0xFFFE, 1, 4, 256, 22), ExtensibleExtra(0x11)},
        {"extensible without its extra bytes", Coded(0xFFFE, 1, 16, 2, 0), {}},
    };
    for (const Case& c : cases) {
        WaveFormat format = c.format;
        if (c.format.formatTag == 0x11) format.samplesPerSec = 8000;
        EXPECT_EQ(VSoundConverter::Open(format, c.extra.empty() ? nullptr : c.extra.data()), nullptr)
            << c.what;
    }
    // An otherwise ordinary 24-bit mono record, so that the zero rate is the reason for the
    // refusal.
    WaveFormat noRate = Coded(1, 1, 24, 3);
    noRate.samplesPerSec = 0;
    EXPECT_EQ(VSoundConverter::Open(noRate, nullptr), nullptr);
}
