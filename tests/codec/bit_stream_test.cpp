// The bit packing of the writer, the word refill of the reader and the gamma code, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// The coded bytes of what `write` puts into a fresh writer, flushed.
Bytes Written(const std::function<void(JVKOPEncodeContext&)>& write) {
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext context(64);
    context.SetOutputFile(&file);
    write(context);
    EXPECT_EQ(context.Flush(), 0);
    Bytes bytes(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// The bits of the bytes as '0' and '1', first bit first.
std::string BitText(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        for (int i = 7; i >= 0; --i) text.push_back((b >> i) & 1 ? '1' : '0');
    }
    return text;
}

TEST(BitWriter, PacksMostSignificantBitsIntoBigEndianWords) {
    EXPECT_EQ(Written([](JVKOPEncodeContext& c) { c.WriteBits(0x80000000, 1); }), (Bytes{0x80, 0, 0, 0}));
    // 32 single bits make one word.
    EXPECT_EQ(Written([](JVKOPEncodeContext& c) {
                  for (std::uint32_t bit : {1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0,
                                            0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}) {
                      c.WriteBits(bit << 31, 1);
                  }
              }),
              (Bytes{0xA1, 0x02, 0x03, 0xFD}));
    // Five bits are flushed as the top of a word of zeros; nothing at all flushes nothing.
    EXPECT_EQ(Written([](JVKOPEncodeContext& c) { c.WriteBits(0xB8000000, 5); }), (Bytes{0xB8, 0, 0, 0}));
    EXPECT_EQ(Written([](JVKOPEncodeContext&) {}), Bytes{});
    // Pieces that straddle words.
    EXPECT_EQ(Written([](JVKOPEncodeContext& c) {
                  c.WriteBits(0xFFF00000, 12);
                  c.WriteBits(0x12345678, 32);
                  c.WriteBits(0, 0);
              }),
              (Bytes{0xFF, 0xF1, 0x23, 0x45, 0x67, 0x80, 0, 0}));
}

TEST(BitReader, FiveBytesAreTwoWordsTheSecondPaddedWithZeros) {
    const Bytes input = {0x12, 0x34, 0x56, 0x78, 0x9A};
    VMemoryFile file;
    file.Open(input.data(), 5);
    JVKOPDecodeContext context(16);
    context.SetInputFile(&file);
    EXPECT_EQ(context.ReadBits(32), 0x12345678u);
    EXPECT_EQ(context.ReadBits(32), 0x9A000000u);
    EXPECT_EQ(context.ReadBit(), 1);  // no input left
    EXPECT_EQ(context.ReadBits(1), 0u);
    EXPECT_EQ(context.FillBitBuffer(), 1);
}

TEST(BitReader, BitsAcrossWordsAndTheEndOfInput) {
    const Bytes input = {0x80, 0x00, 0x00, 0x01, 0xF0};
    VMemoryFile file;
    file.Open(input.data(), 5);
    JVKOPDecodeContext context(4);
    context.SetInputFile(&file);
    EXPECT_EQ(context.ReadBit(), -1);
    EXPECT_EQ(context.ReadBits(30), 0u);
    EXPECT_EQ(context.ReadBits(5), 0x1Fu);  // the last bit of the first word and four of the second
    EXPECT_EQ(context.ReadBits(28), 0u);
    // Bits asked for beyond the end: 0, and what was read of them is gone.
    EXPECT_EQ(context.ReadBits(8), 0u);
    EXPECT_EQ(context.ReadBit(), 1);
}

TEST(BitReader, WithoutASourceItReadsNothing) {
    JVKOPDecodeContext context(64);
    EXPECT_EQ(context.ReadBits(8), 0u);
    EXPECT_EQ(context.ReadGammaCode(), -1);
}

struct GammaCase {
    std::uint32_t value;
    const char* bits;
};

TEST(GammaCode, CodesAndLengths) {
    const GammaCase kCases[] = {
        {1, "0"},     {2, "100"},   {3, "110"},     {4, "10100"},
        {5, "10110"}, {7, "11110"}, {8, "1010100"}, {13, "1110110"},
    };
    for (const GammaCase& c : kCases) {
        SCOPED_TRACE(c.value);
        const Bytes bytes = Written([&](JVKOPEncodeContext& e) { EXPECT_EQ(e.WriteGammaCode(c.value), 0); });
        EXPECT_EQ(BitText(bytes).substr(0, std::strlen(c.bits)), c.bits);
        EXPECT_EQ(JVKOPEncodeContext::GetGammaCodeLength(c.value),
                  static_cast<std::int32_t>(std::strlen(c.bits)));
    }
}

TEST(GammaCode, ValuesUpToTheLargestRoundTrip) {
    const std::uint32_t kValues[] = {
        1,     2,          3,          4,          255,        256,        65535,    65536,
        65537, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678, 1u << 15, (1u << 16) - 1};
    const Bytes bytes = Written([&](JVKOPEncodeContext& e) {
        for (const std::uint32_t v : kValues) EXPECT_EQ(e.WriteGammaCode(v), 0);
    });
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKOPDecodeContext context(64);
    context.SetInputFile(&file);
    for (const std::uint32_t v : kValues) EXPECT_EQ(context.ReadGammaCode(), std::int64_t{v});
}

TEST(GammaCode, ThirtyTwoDataBitsAreCorruptInput) {
    // The bit 1, then 32 pairs of a data bit and a continuation bit of 1: a value of 2^32 or more.
    const Bytes bytes = Written([](JVKOPEncodeContext& e) {
        e.WriteBits(0x80000000, 1);
        for (int i = 0; i < 33; ++i) e.WriteBits(0xC0000000, 2);
        e.WriteBits(0, 2);
    });
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKOPDecodeContext context(64);
    context.SetInputFile(&file);
    EXPECT_EQ(context.ReadGammaCode(), -1);
}

TEST(GammaBlock, ZerosAndSignedMagnitudesAsRuns) {
    const Bytes block = {0, 0, 3, 0xFD};
    const Bytes bytes = Written([&](JVKOPEncodeContext& e) {
        ASSERT_EQ(e.PrepareGammaEncoding(), 0);
        EXPECT_EQ(e.EncodeGammaBytes(block.data(), 4), 4u);
        EXPECT_EQ(e.EstimateGammaBlockLength(block.data(), 4), 15u);
    });
    // First byte zero; a zero run of 2; a non-zero run of 2: +3, -3.
    EXPECT_EQ(BitText(bytes), std::string("0"
                                          "100"
                                          "100"
                                          "0110"
                                          "1110")
                                  .append(17, '0'));
}

TEST(GammaBlock, ARunEndingWithACallStartsTheNextCallWithTheOtherKind) {
    const Bytes block = {5, 5, 0, 0, 0, 7};
    const Bytes bytes = Written([&](JVKOPEncodeContext& e) {
        e.PrepareGammaEncoding();
        e.EncodeGammaBytes(block.data(), 6);
    });
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKOPDecodeContext context(64);
    context.SetInputFile(&file);
    context.PrepareGammaDecoding();
    context.ResetGammaDecoder();
    std::uint8_t out[6] = {};
    EXPECT_EQ(context.Decode(out, 2), 2u);
    EXPECT_EQ(context.Decode(out + 2, 1), 1u);
    EXPECT_EQ(context.Decode(out + 3, 3), 3u);
    EXPECT_TRUE(std::equal(out, out + 6, block.begin()));
}

}  // namespace
