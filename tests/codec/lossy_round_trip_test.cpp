// Lossy frames through the encoder and back through the decoder: key frames of every
// transformation, sampling and depth at default settings keep a floor of quality, difference
// frames predicted by the motion search come back close to the frame they code, and rate
// control trades quality for size. The encoder works in floats, so quality is measured, not bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "lossy_fixtures.h"

namespace {

std::vector<std::uint8_t> Encode(JVKOPEncoder& encoder, const ImageBufferInfo& image,
                                 std::uint32_t flags = 0) {
    return WriteCoded(
        [&](JVKOPEncodeContext& context) { EXPECT_EQ(encoder.EncodeImage(&image, &context, flags), 0); });
}

// Photo-like content that the lossy coding is made for: the smooth random field.
TestImage Picture(std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint32_t formatType,
                  std::uint32_t seed, std::int32_t dx = 0, std::int32_t dy = 0) {
    TestImage image(width, height, bits, formatType);
    FillField(image, seed, dx, dy);
    return image;
}

struct KeyCase {
    const char* name;
    std::int32_t width, height;  // a negative height codes the rows bottom-up
    std::uint32_t bits, formatType, transformation, sampling;
    std::uint32_t channels;  // compared bytes per pixel
    double floor;            // dB
};

const KeyCase kKeyCases[] = {
    {"24-bit DCT full chroma", 64, 48, 24, 1, kJVKLossyDCT, 0x00040404, 3, 36},
    {"24-bit DCT half chroma", 64, 48, 24, 1, kJVKLossyDCT, 0x00040101, 3, 27},
    {"24-bit lapped full chroma", 64, 48, 24, 1, kJVKLossyLapped, 0x00040404, 3, 35.5},
    {"24-bit lapped half chroma", 64, 48, 24, 1, kJVKLossyLapped, 0x00040101, 3, 26.5},
    {"32-bit alpha DCT half chroma, odd size", 37, 23, 32, kAlphaImageFormatType, kJVKLossyDCT, 0x00040101, 4,
     0},
    {"32-bit alpha lapped full chroma, odd size", 37, 23, 32, kAlphaImageFormatType, kJVKLossyLapped,
     0x00040404, 4, 0},
    {"32-bit lapped half chroma, bottom-up", 41, -30, 32, 1, kJVKLossyLapped, 0x00040101, 3, 26},
    {"grey DCT, odd size", 29, 19, 8, 2, kJVKLossyDCT, 0x00040404, 1, 37.5},
    {"grey lapped, odd size", 29, 19, 8, 2, kJVKLossyLapped, 0x00040404, 1, 35},
    {"24-bit DCT one pixel", 1, 1, 24, 1, kJVKLossyDCT, 0x00040404, 3, 36},
    {"24-bit lapped 24 wide", 24, 8, 24, 1, kJVKLossyLapped, 0x00040101, 3, 23.5},
};

TEST(LossyRoundTrip, KeyFramesAtDefaultSettingsKeepTheirQuality) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const std::int32_t rows = std::abs(c.height);
        TestImage source = Picture(c.width, rows, c.bits, c.formatType, 3);
        const JVKImageInfo info =
            LossyInfo(c.width, c.height, c.bits, c.formatType, c.transformation, c.sampling);
        JVKOPEncoder encoder;
        ASSERT_EQ(encoder.Initialize(&info), 0);
        const std::vector<std::uint8_t> frame = Encode(encoder, source.info);
        JVKOPDecoder decoder;
        ASSERT_EQ(decoder.Initialize(&info), 0);
        TestImage out(c.width, rows, c.bits, c.formatType);
        ASSERT_EQ(Decode(decoder, frame, out.info), 0);
        const double psnr = PeakSignalToNoise(source, out, c.channels);
        EXPECT_GE(psnr, c.floor);
    }
}

struct DifferenceCase {
    const char* name;
    std::int32_t width, height;  // a negative height codes the rows bottom-up
    std::uint32_t bits, transformation;
    std::int32_t shiftX, shiftY;  // of the coded frame against the previous one
    bool backward;                // also predicted from the next frame, shifted as far again
    bool unrelated;               // a frame with nothing in common with the previous one
    double floor;
};

const DifferenceCase kDifferenceCases[] = {
    {"32-bit whole-pixel shift", 64, 48, 32, kJVKLossyDCT, 3, 1, false, false, 34},
    {"32-bit even shift, half-pixel vectors", 64, 48, 32, kJVKLossyDCT, 4, -2, false, false, 33},
    {"24-bit odd size", 37, 23, 24, kJVKLossyDCT, -3, 3, false, false, 32},
    {"lapped image, coded with the DCT", 48, 32, 32, kJVKLossyLapped, 1, 1, false, false, 33.5},
    {"two references", 64, 48, 32, kJVKLossyDCT, 3, 1, true, false, 35},
    {"two references, bottom-up", 64, -48, 32, kJVKLossyDCT, -1, 3, true, false, 35},
    {"unrelated frame, every macroblock unpredicted", 48, 32, 32, kJVKLossyDCT, 0, 0, false, true, 28},
};

// Key frame, then a difference frame against what the decoder made of it (and of a later key
// frame with two references), as an animation writer codes them.
TEST(LossyRoundTrip, DifferenceFramesPredictedByTheMotionSearchComeBackClose) {
    for (const DifferenceCase& c : kDifferenceCases) {
        SCOPED_TRACE(c.name);
        const JVKImageInfo info = LossyInfo(c.width, c.height, c.bits, 1, c.transformation, 0x00040404);
        JVKOPEncoder encoder;
        ASSERT_EQ(encoder.Initialize(&info), 0);
        JVKOPDecoder decoder;
        ASSERT_EQ(decoder.Initialize(&info), 0);
        const auto keyFrame = [&](TestImage& source, TestImage& decoded) {
            ASSERT_EQ(Decode(decoder, Encode(encoder, source.info), decoded.info), 0);
        };
        const std::int32_t rows = std::abs(c.height);
        TestImage first = Picture(c.width, rows, c.bits, 1, 5);
        TestImage last = Picture(c.width, rows, c.bits, 1, 5, 2 * c.shiftX, 2 * c.shiftY);
        TestImage previous(c.width, rows, c.bits), next(c.width, rows, c.bits);
        keyFrame(first, previous);
        if (c.backward) keyFrame(last, next);

        TestImage frame = Picture(c.width, rows, c.bits, 1, 5, c.shiftX, c.shiftY);
        if (c.unrelated) {
            std::mt19937 random(77);
            for (std::uint8_t& b : frame.bytes) b = static_cast<std::uint8_t>(random());
        }
        TestImage work = frame;
        work.info.pixels = work.bytes.data();
        std::int32_t measure = 0;
        ASSERT_EQ(
            encoder.EstimateMotion(&work.info, &previous.info, &measure, c.backward ? &next.info : nullptr),
            0);
        EXPECT_EQ(measure == kAllMacroblocksIntra, c.unrelated);
        EXPECT_EQ(encoder.GetIntraCount() == encoder.GetMotionCount(), c.unrelated);
        const std::vector<std::uint8_t> coded = Encode(encoder, work.info, kEncodeDifference);
        TestImage out(c.width, rows, c.bits);
        decoder.SetReferenceImages(&previous.info, c.backward ? &next.info : nullptr);
        ASSERT_EQ(Decode(decoder, coded, out.info, kDecodeDifference), 0);
        TestImage expected = frame;
        expected.info.pixels = expected.bytes.data();
        const double psnr = PeakSignalToNoise(expected, out, 3);
        EXPECT_GE(psnr, c.floor);
        // A prediction that works codes the frame in fewer bytes than a key frame.
        if (!c.unrelated) {
            JVKOPEncoder keyEncoder;
            ASSERT_EQ(keyEncoder.Initialize(&info), 0);
            EXPECT_LT(coded.size(), Encode(keyEncoder, expected.info).size());
        }
    }
}

TEST(LossyRoundTrip, RateControlTradesQualityForSize) {
    TestImage source = Picture(64, 48, 32, 1, 8);
    const JVKImageInfo info = LossyInfo(64, 48, 32, 1, kJVKLossyDCT, 0x00040101);
    const struct {
        const char* name;
        std::int32_t minimum, maximum;
    } cases[] = {{"default", 0, 0}, {"at most 200 bytes", 0, 200}, {"at least 4000 bytes", 4000, 100000}};
    std::size_t sizes[3];
    double psnr[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        JVKOPEncoderParameter parameter;
        parameter.minimumFrameSize = cases[i].minimum;
        parameter.maximumFrameSize = cases[i].maximum;
        JVKOPEncoder encoder;
        encoder.SetParameter(parameter);
        ASSERT_EQ(encoder.Initialize(&info), 0);
        const std::vector<std::uint8_t> coded = Encode(encoder, source.info);
        JVKOPDecoder decoder;
        ASSERT_EQ(decoder.Initialize(&info), 0);
        TestImage out(64, 48, 32);
        ASSERT_EQ(Decode(decoder, coded, out.info), 0);
        sizes[i] = coded.size();
        psnr[i] = PeakSignalToNoise(source, out, 3);
    }
    EXPECT_LT(sizes[1], sizes[0]);
    EXPECT_LT(psnr[1], psnr[0]);
    EXPECT_GT(psnr[1], 20.0);
    EXPECT_GT(sizes[2], sizes[0]);
    EXPECT_GT(psnr[2], psnr[0]);
}

}  // namespace
