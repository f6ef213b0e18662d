// The lossy image frame through the decoder: frames built field by field that pin the DC
// differences, colour conversion, packing and motion prediction; key frames of a small float
// coder that must come back close to their source; smoothing after the frame; and bad frames,
// destinations and records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "codec/frame/frame_arithmetic.h"
#include "codec/image/decoder.h"
#include "codec/lossy/lossy_pixels.h"
#include "foundation/system/processor.h"
#include "lossy_fixtures.h"

namespace {

// A frame over the grid of a lapped or plain image of the size, coefficients all 0, step 4
// (quantisation byte 3) so that a DC byte v gives a flat block of v.
LossyFrame FlatFrame(std::int32_t width, std::int32_t height, std::uint32_t blocks, bool lapped = false) {
    // A lapped grid has one macroblock more in each direction: 40 x 24 gives 3 x 2 plain and 4 x 3
    // lapped.
    const std::uint32_t extra = lapped ? 1 : 0;
    LossyFrame frame(((width + 15) >> 4) + extra, ((height + 15) >> 4) + extra, blocks);
    // Fills both tables, so luma and chroma blocks share the step and the same DC byte means the
    // same level in each.
    std::fill(frame.quantisation.begin(), frame.quantisation.end(), 3);
    return frame;
}

// The last three DC bytes are offsets from the first block, not from the block before: 50, 50 +
// 10, 50 - 20 and 50 + 60. A running sum would give 50, 60, 40 and 100 and fail here.
TEST(LossyImage, DCValuesAreDifferencesWithinASetOfFour) {
    LossyFrame frame = FlatFrame(16, 16, 4);
    frame.At(0, 0, 0, 0) = 50;
    frame.At(0, 0, 1, 0) = 10;
    frame.At(0, 0, 2, 0) = -20;
    frame.At(0, 0, 3, 0) = 60;
    TestImage out(16, 16, 8, 2);
    ASSERT_EQ(Decode(LossyInfo(16, 16, 8, 2, kJVKLossyDCT), WriteLossyFrame(frame), out.info), 0);
    const int expected[4] = {50, 60, 30, 110};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(*out.Pixel(x, y), expected[(y / 8) * 2 + x / 8]) << x << "," << y;
}

TEST(LossyImage, CoefficientPatternMatchesTheCosineSum) {
    // An 8 x 8 image still codes a whole macroblock of four blocks, but only the first of them is
    // visible.
    LossyFrame frame = FlatFrame(8, 8, 4);
    std::int16_t coefficients[64] = {};
    // The DC value puts the block at level 120, and the other bytes add up to 36 in magnitude, so
    // the pattern stays within 84 to 156 and is never cut off at 0 or 255.
    const std::pair<int, int> bytes[] = {{0, 120}, {1, -9}, {4, 15}, {12, 7}, {40, -5}};
    for (const auto& [zigzag, value] : bytes) {
        frame.At(0, 0, 0, zigzag) = static_cast<std::int8_t>(value);
        // The test's own copy holds dequantised values, byte times step 4, moved from zigzag order
        // to rows and columns.
        coefficients[kZigzagOrder[zigzag]] = static_cast<std::int16_t>(4 * value);
    }
    TestImage out(8, 8, 8, 2);
    ASSERT_EQ(Decode(LossyInfo(8, 8, 8, 2, kJVKLossyDCT), WriteLossyFrame(frame), out.info), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            // The sum has no special weight for index 0, so DC alone gives 4 * 120 / 4 = 120, in
            // line with the flat blocks of the other tests.
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    sum += coefficients[8 * v + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
            // The tolerance of 2 levels allows for rounding in the decoder, since the reference
            // sum is done in floating point.
            EXPECT_NEAR(*out.Pixel(x, y), std::clamp(sum / 4, 0.0, 255.0), 2.0) << x << "," << y;
        }
}

TEST(LossyImage, ColourConversionOfFlatMacroblocks) {
    struct Case {
        const char* name;
        std::int8_t y, u, v, a;
        std::uint32_t sampling, bitsPerPixel, formatType;
        // The values agree with B = Y + 7U/4, G = Y - 3U/8 - 3V/4 and R = Y + 3V/2. For Y 100 and
        // U = V = 40 this is 100 + 70, 100 - 15 - 30 and 100 + 60, so 170, 55 and 160.
        std::array<int, 4> expected;  // B, G, R, A (-1: not looked at)
    };
    // A negative DC byte of step 4 comes out one lower after the two arithmetic shifts: -40
    // gives -41.
    const Case cases[] = {
        {"grey pixel", 100, 0, 0, 0, 0x00040404, 32, 1, {100, 100, 100, -1}},
        {"positive chroma", 100, 40, 40, 0, 0x00040404, 32, 1, {170, 55, 160, -1}},
        {"blue clamps", 125, 127, 0, 0, 0x00040404, 24, 1, {255, 78, 125, -1}},
        {"negative chroma", 100, -40, 0, 0, 0x00040101, 32, 1, {28, 116, 100, -1}},
        {"half chroma", 100, 40, 40, 0, 0x00040101, 24, 1, {170, 55, 160, -1}},
        {"alpha", 100, 0, 0, 50, 0x00040404, 32, kAlphaImageFormatType, {100, 100, 100, 50}},
        {"alpha half chroma", 100, 0, 0, 50, 0x00040101, 32, kAlphaImageFormatType, {100, 100, 100, 50}},
    };
    for (const Case& c : cases) {
        const bool alpha = c.formatType == kAlphaImageFormatType;
        const bool half = c.sampling == 0x00040101;
        // Half chroma has one block for each of U and V instead of four, and alpha adds four in
        // either layout.
        const std::uint32_t blocks = half ? (alpha ? 10 : 6) : (alpha ? 16 : 12);
        LossyFrame frame = FlatFrame(16, 16, blocks);
        // DC bytes of the first block of each set; the others differ by 0.
        frame.At(0, 0, 0, 0) = c.y;
        // U starts at block 4 in both layouts, because the four Y blocks come first.
        frame.At(0, 0, 4, 0) = c.u;
        // V follows a single U block under half chroma and four of them otherwise; the alpha set
        // after it moves in the same way, to block 6 or 12.
        frame.At(0, 0, half ? 5 : 8, 0) = c.v;
        if (alpha) frame.At(0, 0, half ? 6 : 12, 0) = c.a;
        // The record says 24 bits for a colour image even where the destination has 32, so these
        // cases also cover output to a deeper destination.
        const auto info = LossyInfo(16, 16, alpha ? 32 : 24, c.formatType, kJVKLossyDCT, c.sampling);
        TestImage out(16, 16, c.bitsPerPixel, c.formatType);
        ASSERT_EQ(Decode(info, WriteLossyFrame(frame), out.info), 0) << c.name;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 4; ++k) {
                    // Must come before the pixel is read, as a 24-bit pixel has no fourth byte.
                    if (c.expected[k] < 0) continue;
                    ASSERT_EQ(out.Pixel(x, y)[k], c.expected[k]) << c.name << " " << x << "," << y;
                }
    }
}

TEST(LossyPacking, SaturationAndHalfChromaInterpolation) {
    // Four Y blocks, then one U block at index 4. The values of 300 and -300 lie outside the byte
    // range on purpose, so that both ends saturate.
    std::int16_t blocks[10 * 64] = {};
    for (int i = 0; i < 64; ++i) {
        blocks[i] = 300;                                                       // Y of the top-left block
        blocks[64 + i] = -300;                                                 // Y of the top-right block
        blocks[4 * 64 + i] = static_cast<std::int16_t>(10 * (i % 8) + i / 8);  // U: 10 m + row
    }
    struct Case {
        const char* name;
        bool difference, replicate;
        int topLeftY, topRightY;
        // U at (x, y) for (5, 3), (4, 3), (1, 3), (15, 15), (0, 0)
        std::array<int, 5> u;
    };
    // At (4, 3) chroma column 2 averages rows 1 and 2, 21 and 22, up to 22. At (5, 3) that is
    // averaged with column 1's 12, giving 17. At (15, 15) there is no row below, so 67 and 77 give
    // 72. Replication simply takes column x / 2 and row y / 2: 21 for (5, 3).
    const Case cases[] = {
        {"key frame, interpolated", false, false, 255, 0, {17, 22, 2, 72, 0}},
        {"difference frame, interpolated", true, false, 127, -128, {17, 22, 2, 72, 0}},
        {"replicated", false, true, 255, 0, {21, 21, 1, 77, 0}},
    };
    const int points[5][2] = {{5, 3}, {4, 3}, {1, 3}, {15, 15}, {0, 0}};
    // A line holds its channels one after another, a plane width apart, so U begins 16 bytes after
    // Y.
    constexpr int kPlane = 16, kPitch = 4 * kPlane;
    for (const Case& c : cases)
        for (auto pack : {PackMacroblockPlain, PackMacroblockSSE2}) {
            std::uint8_t lines[16 * kPitch];
            pack(blocks, {3, true, c.difference, c.replicate}, lines, kPitch, kPlane);
            // Difference frames pack signed bytes, key frames unsigned luma: 300 becomes 127 in
            // the one and 255 in the other.
            const auto y = [&](int at) {
                return c.difference ? static_cast<std::int8_t>(lines[at]) : lines[at];
            };
            EXPECT_EQ(y(0), c.topLeftY) << c.name;
            EXPECT_EQ(y(8), c.topRightY) << c.name;
            // Chroma is signed in key frames as well, so these bytes are read as signed in each
            // case.
            for (int p = 0; p < 5; ++p)
                EXPECT_EQ(static_cast<std::int8_t>(lines[points[p][1] * kPitch + kPlane + points[p][0]]),
                          c.u[p])
                    << c.name << " point " << p;
        }
}

// The vector forms of packing and key-frame output give the plain forms' bytes for every layout.
TEST(LossyPacking, VectorFormsEqualPlainForms) {
    std::mt19937 random(17);
    // The plane is three macroblocks wide and the packing below starts at the middle one, which
    // leaves room on both sides for a stray write to show up in the comparison.
    constexpr std::uint32_t kPlane = 48, kPitch = 4 * kPlane;
    for (int trial = 0; trial < 300; ++trial) {
        std::int16_t blocks[16 * 64];
        // Gives -350 to 349, beyond both ends of the byte range. The cast to int comes before the
        // subtraction, which would wrap around in unsigned arithmetic.
        for (std::int16_t& v : blocks) v = static_cast<std::int16_t>(static_cast<int>(random() % 700) - 350);
        const std::uint32_t channelChoices[3] = {1, 3, 4};
        // The divisors 3, 2, 5 and 7 share no factor, so each combination of channels and switches
        // turns up within 210 trials, fewer than the 300 run here.
        const LossyPackLayout layout = {channelChoices[trial % 3], trial % 2 == 0, trial % 5 == 0,
                                        trial % 7 == 0};
        std::vector<std::uint8_t> plain(16 * kPitch, 0), vector(16 * kPitch, 0);
        PackMacroblockPlain(blocks, layout, plain.data() + 16, kPitch, kPlane);
        PackMacroblockSSE2(blocks, layout, vector.data() + 16, kPitch, kPlane);
        ASSERT_TRUE(plain == vector) << "trial " << trial;
        // Any width from 1 to 48, so that the vector form also has to deal with a rest that does
        // not fill a register.
        const std::uint32_t width = 1 + random() % kPlane;
        // Both outputs start with the same filler byte and are compared in full, so a difference
        // beyond `width` fails too.
        std::vector<std::uint8_t> outPlain(4 * kPlane, 7), outVector(4 * kPlane, 7), line(kPitch);
        for (std::uint8_t& b : line) b = static_cast<std::uint8_t>(random());
        WriteKeyLinePlain(outPlain.data(), 4, line.data(), kPlane, width);
        WriteKeyLineSSE2(outVector.data(), line.data(), kPlane, width);
        ASSERT_TRUE(outPlain == outVector) << "trial " << trial;
    }
}

// The "ragged" sizes are no multiple of 16, so the last macroblocks reach past the image and must
// be cut off on output.
struct KeyFrameCase {
    const char* name;
    std::int32_t width, height;
    std::uint32_t channels, transformation;
    bool halfChroma;
};

// Under both processor settings: the vector forms must give the plain forms' pixels.
TEST(LossyImage, KeyFramesComeBackCloseToTheSource) {
    // The enabled types are process-wide state shared with other tests, so they are noted here and
    // brought back at the end.
    const std::uint32_t saved = zrmGetEnabledProcessorType();
    const KeyFrameCase cases[] = {
        {"DCT colour", 48, 32, 3, kJVKLossyDCT, false},
        {"DCT colour, ragged", 37, 23, 3, kJVKLossyDCT, false},
        {"DCT half chroma", 48, 32, 3, kJVKLossyDCT, true},
        {"DCT grey", 40, 24, 1, kJVKLossyDCT, false},
        {"lapped colour", 48, 32, 3, kJVKLossyLapped, false},
        {"lapped colour, ragged", 37, 23, 3, kJVKLossyLapped, false},
        {"lapped grey", 40, 24, 1, kJVKLossyLapped, false},
    };
    for (const KeyFrameCase& c : cases) {
        const std::uint32_t bits = c.channels == 1 ? 8 : 32;
        const std::uint32_t format = c.channels == 1 ? 2 : 1;
        TestImage source(c.width, c.height, bits, format);
        FillSmooth(source);
        // The coder uses step 4 for AC values but raises the DC step to 8, so that DC values up to
        // 255 still fit a signed byte.
        const auto frame =
            WriteLossyFrame(CodeKeyFrame(source, c.channels, c.transformation, 4, c.halfChroma));
        const auto info = LossyInfo(c.width, c.height, bits, format, c.transformation,
                                    c.halfChroma ? 0x00040101 : 0x00040404);
        TestImage out(c.width, c.height, bits, format), fast(c.width, c.height, bits, format);
        // With the vector types off, the first two decodes give the plain forms' pixels, which
        // serve as the reference for the next two.
        zrmDisableProcessorType(kProcessorSSE2 | kProcessorSSE | kProcessorMMX);
        ASSERT_EQ(Decode(info, frame, out.info), 0) << c.name;
        // Fast decoding keeps the low frequencies: coarser, but the same picture.
        ASSERT_EQ(Decode(info, frame, fast.info, kDecodeFastLossy | kDecodeNoSmoothing), 0);
        // Half chroma loses the colours' fine detail.
        EXPECT_GT(PeakSignalToNoise(source, out, c.channels), c.halfChroma ? 32.0 : 38.0) << c.name;
        EXPECT_GT(PeakSignalToNoise(source, fast, c.channels), 24.0) << c.name;
        zrmEnableProcessorType(0);
        TestImage vectorOut(c.width, c.height, bits, format), vectorFast(c.width, c.height, bits, format);
        ASSERT_EQ(Decode(info, frame, vectorOut.info), 0) << c.name;
        ASSERT_EQ(Decode(info, frame, vectorFast.info, kDecodeFastLossy | kDecodeNoSmoothing), 0);
        // Exact equality, not closeness: the choice of processor type must not change a single
        // byte.
        EXPECT_TRUE(vectorOut.bytes == out.bytes) << c.name;
        EXPECT_TRUE(vectorFast.bytes == fast.bytes) << c.name;
    }
    zrmEnableProcessorType(0);
    // Takes away the types that were not enabled at the start, once the line before has switched
    // types on again.
    zrmDisableProcessorType(~saved);
}

// The override changes the grid as well as the transform: the frame has the plain 3 x 2
// macroblocks, where the lapped record alone would call for 4 x 3.
TEST(LossyImage, LappedFrameOverriddenToTheDCT) {
    TestImage source(40, 24, 32);
    FillSmooth(source);
    LossyFrame frame = CodeKeyFrame(source, 3, kJVKLossyDCT, 4);
    frame.transformOverride = 1;
    TestImage out(40, 24, 32);
    ASSERT_EQ(Decode(LossyInfo(40, 24, 32, 1, kJVKLossyLapped), WriteLossyFrame(frame), out.info), 0);
    EXPECT_GT(PeakSignalToNoise(source, out, 3), 38.0);
}

// Motion prediction: a difference frame of zero values over references of known pixels gives
// the prediction itself.
struct MotionCase {
    const char* name;
    std::int32_t width;
    std::vector<std::int8_t> types;                   // 3 x 2 macroblocks
    std::vector<std::array<std::int8_t, 4>> vectors;  // the summed vectors
    bool backward;
};

// Halves round up: 1 and 2 give 2.
std::uint8_t Average(int a, int b) {
    return static_cast<std::uint8_t>((a + b + 1) >> 1);
}

// The predicted byte k at (x, y) as the rules give it, pixel by pixel.
int Predicted(const MotionCase& c, TestImage& forward, TestImage& backward, int x, int y, int k) {
    const int width = c.width, height = 32;
    const int column = x / 16, row = y / 16, index = row * 3 + column;
    // The row length of 3 holds for both widths used, since 40 and 48 each make three macroblock
    // columns.
    const int type = c.types[index];
    // Half-pixel positions count only if the width is a multiple of 16; otherwise the low bit of a
    // vector is dropped.
    const bool halfPixel = width % 16 == 0;
    const auto sample = [&](TestImage& image, int dx, int dy) {
        // Vectors are in half pixels and the shift rounds down: -6 is three pixels left, while -31
        // is 16 pixels up plus the half-pixel bit.
        int tx = column * 16 + (dx >> 1), ty = row * 16 + (dy >> 1);
        // A block that would leave the image goes back to its own place as a whole, but its
        // half-pixel bits still apply. At width 40 the last column always does so, as 32 + 16 is
        // more than 40.
        if (tx < 0 || ty < 0 || tx + 16 > width || ty + 16 > height) tx = column * 16, ty = row * 16;
        const int px = tx + x % 16, py = ty + y % 16;
        // The extra neighbour of a half-pixel position can lie one past the right or bottom edge,
        // where the edge pixel is repeated.
        const auto at = [&](int sx, int sy) {
            return image.Pixel(std::min(sx, width - 1), std::min(sy, height - 1))[k];
        };
        if (!halfPixel) return static_cast<int>(at(px, py));
        switch (((dy & 1) << 1) | (dx & 1)) {
            case 0:
                return static_cast<int>(at(px, py));
            case 1:
                return static_cast<int>(Average(at(px, py), at(px + 1, py)));
            case 2:
                return static_cast<int>(Average(at(px, py), at(px, py + 1)));
            default:
                // Rounds twice, across and then down. For the pixels 1, 0, 0, 0 this gives 1,
                // where a single rounded mean of the four would give 0, so the order cannot be
                // simplified.
                return static_cast<int>(Average(Average(at(px, py), at(px + 1, py)),
                                                Average(at(px, py + 1), at(px + 1, py + 1))));
        }
    };
    // The first pair of values displaces the forward reference, the second pair the backward one.
    const auto& v = c.vectors[index];
    // Type 1 is forward, -1 backward and 2 both. Without a backward reference type 2 falls back to
    // forward alone, and -1 predicts nothing.
    const bool f = type == 1 || type == 2, b = c.backward && (type == -1 || type == 2);
    if (f && b) {
        const int a = sample(forward, v[0], v[1]), d = sample(backward, v[2], v[3]);
        // The mean of both references rounds up in half-pixel mode and down otherwise: 5 and 6
        // give 6 or 5.
        return halfPixel ? Average(a, d) : (a + d) >> 1;
    }
    if (f) return sample(forward, v[0], v[1]);
    if (b) return sample(backward, v[2], v[3]);
    // Nothing is predicted, and with zero differences the pixel comes out as 0.
    return 0;
}

// The coded bytes whose sums down the columns and then along the rows are the vectors.
std::vector<std::int8_t> CodeVectors(const std::vector<std::array<std::int8_t, 4>>& vectors, int columns,
                                     int rows) {
    std::vector<std::int8_t> coded(4 * vectors.size());
    const auto v = [&](int r, int c, int k) -> int {
        // Neighbours outside the grid count as 0, so the first macroblock is coded as it stands.
        return r < 0 || c < 0 ? 0 : vectors[r * columns + c][k];
    };
    // Undoes the two running sums by taking differences in both directions. If each vector is 4,
    // only the first byte is 4 and the others are 0; at (1, 1), for instance, 4 - 4 - 4 + 4. The
    // cast may wrap, which is harmless because the sums wrap in the same way.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int k = 0; k < 4; ++k)
                coded[4 * (r * columns + c) + k] = static_cast<std::int8_t>(
                    v(r, c, k) - v(r - 1, c, k) - v(r, c - 1, k) + v(r - 1, c - 1, k));
    return coded;
}

TEST(LossyImage, DifferenceFramesPredictFromTheirReferences) {
    using V = std::array<std::int8_t, 4>;
    const std::vector<std::int8_t> allForward(6, 1);
    const std::vector<V> still(6, V{0, 0, 0, 0});
    // (4, 2) means two pixels right and one down. In the last column of the top row that ends at
    // 34 + 16 = 50, past 48, and (-6, -4) in the first column starts at -3, so those two blocks
    // stay in place.
    const std::vector<V> shifted = {{4, 2, 0, 0},   {4, 2, 0, 0},   {4, 2, 0, 0},
                                    {-6, -4, 0, 0}, {-6, -4, 0, 0}, {0, -32, 0, 0}};
    // Half-pixel positions; the last column's blocks read up to the reference's right edge.
    const std::vector<V> halves = {{3, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0},
                                   {0, 1, 0, 0}, {3, 3, 0, 0}, {1, -31, 0, 0}};
    // Here both pairs are set and differ between the references, so mixing up the two directions
    // would show.
    const std::vector<V> both = {{2, 0, -2, 0},  {3, 1, 1, 3}, {0, 0, 0, 0},
                                 {4, -4, -4, 4}, {0, 1, 1, 0}, {1, 1, 1, 1}};
    // Type 5 stands for a value outside the known ones and has to predict nothing, like type 0.
    const MotionCase cases[] = {
        {"in place", 48, allForward, still, false},
        {"whole pixels", 48, allForward, shifted, false},
        {"half pixels", 48, allForward, halves, false},
        {"half pixels ignored on a ragged width", 40, allForward, halves, false},
        {"displaced off the image stays in place",
         48,
         allForward,
         {{-2, 0, 0, 0}, {0, -2, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {64, 0, 0, 0}, {0, 0, 0, 0}},
         false},
        {"types", 48, {0, 1, 2, -1, 2, 5}, both, true},
        {"types without a backward reference", 48, {0, 1, 2, -1, 2, 5}, both, false},
        {"types on a ragged width", 40, {0, 1, 2, -1, 2, 1}, both, true},
    };
    for (const MotionCase& c : cases) {
        TestImage forward(c.width, 32, 32), backward(c.width, 32, 32), out(c.width, 32, 32);
        FillPhotoLike(forward, 3);
        FillPhotoLike(backward, 4);
        // The coefficients stay 0, so the output is the bare prediction.
        LossyFrame frame = FlatFrame(c.width, 32, 12);
        // Bit 0 says that types and vectors follow in the frame, bit 1 that a backward reference
        // takes part.
        frame.frameFlags = c.backward ? 3 : 1;
        frame.types = c.types;
        frame.vectors = CodeVectors(c.vectors, 3, 2);
        JVKOPDecoder decoder;
        const JVKImageInfo info = LossyInfo(c.width, 32, 32, 1, kJVKLossyDCT);
        ASSERT_EQ(decoder.Initialize(&info), 0);
        decoder.SetReferenceImages(&forward.info, c.backward ? &backward.info : nullptr);
        ASSERT_EQ(Decode(decoder, WriteLossyFrame(frame), out.info, kDecodeDifference), 0) << c.name;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out.Pixel(x, y)[k], Predicted(c, forward, backward, x, y, k))
                        << c.name << " at " << x << "," << y << " byte " << k;
    }
}

TEST(LossyImage, DifferenceValuesAreDoubledOntoThePrediction) {
    TestImage reference(32, 16, 32), out(32, 16, 32);
    // The ramp rises from 100 to 224. On the right macroblock, where 202 is taken off, the result
    // is clamped at 0 up to x = 25 and positive from x = 26, so one row shows both outcomes.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            std::fill_n(reference.Pixel(x, y), 4, static_cast<std::uint8_t>(100 + 4 * x));
    // The frame has no motion data, so the reference is used in place.
    LossyFrame frame = FlatFrame(32, 16, 12);
    frame.At(0, 0, 0, 0) = 10;    // Y + 10 on the left macroblock: +20 after doubling
    frame.At(0, 1, 0, 0) = -100;  // on the right: -200, clamped at 0
    JVKOPDecoder decoder;
    const JVKImageInfo info = LossyInfo(32, 16, 32, 1, kJVKLossyDCT);
    ASSERT_EQ(decoder.Initialize(&info), 0);
    decoder.SetReferenceImages(&reference.info, nullptr);
    ASSERT_EQ(Decode(decoder, WriteLossyFrame(frame), out.info, kDecodeDifference), 0);
    // The DC byte -100 of step 4 comes out as -101 after the shifts.
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(out.Pixel(x, 5)[1], x < 16 ? 120 + 4 * x : std::max(0, 100 + 4 * x - 202)) << x;
}

TEST(LossyImage, DestinationWithoutAReferencePredictsFromItsPreviousPixels) {
    TestImage out(16, 32, 32);
    FillPhotoLike(out, 8);
    // Copied before the decode, which overwrites these pixels.
    const std::vector<std::uint8_t> previous = out.Samples(3);
    LossyFrame frame = FlatFrame(16, 32, 12);
    frame.frameFlags = 1;
    frame.types = {0, 1};  // the top block becomes 0; the bottom one copies the top one's old pixels
    // The bottom block's vector points 16 pixels up, into an area that the same frame sets to 0.
    // The old pixels can only come out there if the prediction does not read what this frame has
    // already written.
    frame.vectors = CodeVectors({{0, 0, 0, 0}, {0, -32, 0, 0}}, 1, 2);
    JVKOPDecoder decoder;
    const JVKImageInfo info = LossyInfo(16, 32, 32, 1, kJVKLossyDCT);
    ASSERT_EQ(decoder.Initialize(&info), 0);
    // No reference images were set, which makes the destination's earlier contents the reference.
    ASSERT_EQ(Decode(decoder, WriteLossyFrame(frame), out.info, kDecodeDifference), 0);
    const std::vector<std::uint8_t> now = out.Samples(3);
    const std::size_t half = now.size() / 2;
    EXPECT_TRUE(std::all_of(now.begin(), now.begin() + half, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(now.begin() + half, now.end(), previous.begin()));
}

TEST(LossyImage, VectorSumsWrapAtEightBits) {
    // Coded x bytes 101 and 101 down the last column: 101 (50 pixels right: off the image, so in
    // place at half-pixel mode 1) and then 202, read as -54 (27 pixels left).
    TestImage reference(48, 32, 32), out(48, 32, 32);
    FillPhotoLike(reference, 6);
    LossyFrame frame = FlatFrame(48, 32, 12);
    frame.frameFlags = 1;
    frame.types = std::vector<std::int8_t>(6, 1);
    frame.vectors = std::vector<std::int8_t>(24, 0);
    // Four values belong to each macroblock, so these are the forward x values of macroblocks 2
    // and 5, the last column of the top and bottom rows.
    frame.vectors[4 * 2] = 101;
    frame.vectors[4 * 5] = 101;
    JVKOPDecoder decoder;
    const JVKImageInfo info = LossyInfo(48, 32, 32, 1, kJVKLossyDCT);
    ASSERT_EQ(decoder.Initialize(&info), 0);
    decoder.SetReferenceImages(&reference.info, nullptr);
    ASSERT_EQ(Decode(decoder, WriteLossyFrame(frame), out.info, kDecodeDifference), 0);
    // Looks at the bottom macroblock of the last column, whose sum wrapped. Its block is read from
    // x = 32 - 27 = 5, and -54 is even, so no half-pixel averaging comes in.
    for (int y = 16; y < 32; ++y)
        for (int x = 32; x < 48; ++x)
            ASSERT_EQ(out.Pixel(x, y)[0], reference.Pixel(x - 27, y)[0]) << x << "," << y;
}

TEST(LossyImage, LappedDifferenceFramesAreRefused) {
    TestImage reference(32, 32, 32), out(32, 32, 32);
    JVKOPDecoder decoder;
    const JVKImageInfo info = LossyInfo(32, 32, 32, 1, kJVKLossyLapped);
    ASSERT_EQ(decoder.Initialize(&info), 0);
    decoder.SetReferenceImages(&reference.info, nullptr);
    // Built on the 3 x 3 lapped grid, so the frame itself is well formed and the refusal is due to
    // its use as a difference frame.
    LossyFrame lapped = FlatFrame(32, 32, 12, true);
    EXPECT_EQ(Decode(decoder, WriteLossyFrame(lapped), out.info, kDecodeDifference), 1);
    LossyFrame overridden = FlatFrame(32, 32, 12);
    // With the override the frame uses the DCT on the 2 x 2 grid, and the same decoder accepts it.
    overridden.transformOverride = 1;
    EXPECT_EQ(Decode(decoder, WriteLossyFrame(overridden), out.info, kDecodeDifference), 0);
    // The very bytes refused above decode as a key frame, so the earlier refusal has not spoiled
    // the decoder.
    EXPECT_EQ(Decode(decoder, WriteLossyFrame(lapped), out.info, 0), 0);
}

TEST(LossyImage, SmoothingAfterTheFrame) {
    TestImage source(48, 32, 32);
    FillPhotoLike(source, 12);
    const LossyFrame plainFrame = CodeKeyFrame(source, 3, kJVKLossyDCT, 2);
    const auto info = LossyInfo(48, 32, 32, 1, kJVKLossyDCT);
    TestImage plain(48, 32, 32);
    // Decoded with smoothing off, this picture is the common starting point from which each case's
    // expected output is worked out.
    ASSERT_EQ(Decode(info, WriteLossyFrame(plainFrame), plain.info, kDecodeNoSmoothing), 0);
    // Blocks of type 0 are smoothed and others left alone, so an array of zeros stands for
    // smoothing the whole image.
    const std::uint8_t noTypes[6] = {}, someTypes[6] = {0, 1, 0, 1, 1, 0};

    struct Case {
        const char* name;
        std::uint32_t frameFlags, decodeFlags;
        bool withTypes, withTarget;
        const std::uint8_t* smoothedBlocks;  // null: the frame as decoded
        bool targetSmoothed;
    };
    // Bit 0x08 smooths the destination itself, while 0x04 or the decode flag writes a smoothed
    // copy to the target and leaves the destination as decoded. In the second case the types
    // merely select blocks: it is a key frame, so nothing is predicted.
    const Case cases[] = {
        {"in place without types: every block", 0x08, 0, false, false, noTypes, false},
        {"in place over the blocks of type 0", 0x09, 0, true, false, someTypes, false},
        {"into the target", 0x04, 0, false, true, nullptr, true},
        {"into the target on request", 0, kDecodeSmoothIntoTarget, false, true, nullptr, true},
        {"into a missing target", 0x04, 0, false, false, nullptr, false},
        {"not when switched off", 0x08, kDecodeNoSmoothing, false, false, nullptr, false},
        {"fast decoding cancelled", 0x08, kDecodeFastLossy | kDecodeNoFastLossy, false, false, noTypes,
         false},
    };
    for (const Case& c : cases) {
        LossyFrame frame = plainFrame;
        frame.frameFlags = c.frameFlags;
        if (c.withTypes) {
            frame.types.assign(someTypes, someTypes + 6);
            // The vectors must be there whenever flag bit 0 is set, four for each of the six
            // macroblocks.
            frame.vectors.assign(24, 0);
        }
        TestImage out(48, 32, 32), target(48, 32, 32);
        JVKOPDecoder decoder;
        ASSERT_EQ(decoder.Initialize(&info), 0);
        if (c.withTarget) decoder.SetSmoothingTarget(&target.info);
        ASSERT_EQ(Decode(decoder, WriteLossyFrame(frame), out.info, c.decodeFlags), 0) << c.name;
        TestImage expected(48, 32, 32);
        expected.bytes = plain.bytes;
        // A null source makes SmoothImage work in place, on the copy of the unsmoothed picture.
        if (c.smoothedBlocks != nullptr) SmoothImage(&expected.info, nullptr, c.smoothedBlocks);
        EXPECT_TRUE(out.Samples(3) == expected.Samples(3)) << c.name;
        if (c.withTarget) {
            TestImage smoothed(48, 32, 32);
            // The target's expected content is made from the unsmoothed picture, over all blocks.
            if (c.targetSmoothed) SmoothImage(&smoothed.info, &plain.info, nullptr);
            EXPECT_TRUE(target.Samples(3) == smoothed.Samples(3)) << c.name;
        }
    }
}

TEST(LossyImage, RowOrderFollowsHeightSignAndRequest) {
    LossyFrame frame = FlatFrame(16, 16, 4);
    frame.At(0, 0, 0, 0) = 50;  // top blocks 50, bottom blocks 50 + 40
    // Block 2 is the lower left one and block 3 the lower right. Both are offsets from block 0, so
    // each comes to 90.
    frame.At(0, 0, 2, 0) = 40;
    frame.At(0, 0, 3, 0) = 40;
    // The height's sign and the request each turn the row order over, so together they cancel out:
    // -16 with kDecodeRowOrder gives the same picture as 16 without it.
    for (const auto& [height, flags, topFirst] :
         {std::tuple{16, 0u, true}, std::tuple{16, kDecodeRowOrder, false}, std::tuple{-16, 0u, false},
          std::tuple{-16, kDecodeRowOrder, true}}) {
        TestImage out(16, 16, 8, 2);
        ASSERT_EQ(Decode(LossyInfo(16, height, 8, 2, kJVKLossyDCT), WriteLossyFrame(frame), out.info, flags),
                  0);
        EXPECT_EQ(*out.Pixel(3, 0), topFirst ? 50 : 90) << height << " " << flags;
        EXPECT_EQ(*out.Pixel(3, 15), topFirst ? 90 : 50) << height << " " << flags;
    }
}

class CountingDecoder : public JVKOPDecoder {
public:
    // Records first and compares afterwards, so the stopping call is counted; the default of -1
    // never matches a count. The return value 7 is neither of the codes 0 and 1 that the decoder
    // returns elsewhere in these tests, so it can be recognised as the hook's.
    std::int32_t OnDecodedBlock(std::int32_t row, std::int32_t column, void*) override {
        calls.emplace_back(row, column);
        return static_cast<std::int32_t>(calls.size()) == stopAt ? 7 : 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    std::int32_t stopAt = -1;
};

TEST(LossyImage, ProgressHookCountsCodedMacroblocks) {
    const auto info = LossyInfo(40, 24, 32, 1, kJVKLossyLapped);
    const auto frame = WriteLossyFrame(FlatFrame(40, 24, 12, true));
    TestImage out(40, 24, 32);
    CountingDecoder decoder;
    ASSERT_EQ(decoder.Initialize(&info), 0);
    // The counts are those of the coded grid, 3 + 1 by 2 + 1, not those of the image.
    EXPECT_EQ(decoder.GetBlocksPerRow(), 4u);
    EXPECT_EQ(decoder.GetBlockRows(), 3u);
    ASSERT_EQ(Decode(decoder, frame, out.info), 0);
    ASSERT_EQ(decoder.calls.size(), 12u);
    // Rows come first in the pair: row 2 and column 3 are the last of the 3 x 4 grid.
    EXPECT_EQ(decoder.calls.back(), std::make_pair(2, 3));
    decoder.calls.clear();
    decoder.stopAt = 5;
    EXPECT_EQ(Decode(decoder, frame, out.info), 7);
    // No further call may follow the one that asked to stop.
    EXPECT_EQ(decoder.calls.size(), 5u);
}

TEST(LossyImage, InitializeRefusesWhatItCannotDecode) {
    struct Case {
        const char* name;
        void (*change)(JVKImageInfo&);
    };
    // One field is changed at a time in a record that would otherwise be accepted, so each refusal
    // has a single cause.
    const Case cases[] = {
        {"blocking degree 4", [](JVKImageInfo& i) { i.blockingDegree = 4; }},
        {"sampling", [](JVKImageInfo& i) { i.samplingFlags = 0x00040202; }},
        {"architecture", [](JVKImageInfo& i) { i.architecture = -2; }},
        {"format type", [](JVKImageInfo& i) { i.formatType = 3; }},
        {"zero width", [](JVKImageInfo& i) { i.width = 0; }},
        {"transformation", [](JVKImageInfo& i) { i.transformation = 2; }},
    };
    for (const Case& c : cases) {
        JVKImageInfo info = LossyInfo(16, 16, 32, 1, kJVKLossyDCT);
        c.change(info);
        JVKOPDecoder decoder;
        EXPECT_EQ(decoder.Initialize(&info), 1) << c.name;
    }
}

TEST(LossyImage, BadFramesAndDestinationsFailCleanly) {
    TestImage source(32, 32, 32);
    FillSmooth(source);
    const LossyFrame good = CodeKeyFrame(source, 3, kJVKLossyDCT, 4);
    const std::vector<std::uint8_t> goodBytes = WriteLossyFrame(good);
    const auto info = LossyInfo(32, 32, 32, 1, kJVKLossyDCT);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        std::int32_t width, height;
        std::uint32_t bitsPerPixel;
    };
    // Both copies start from a frame that decodes, so the one altered header field is the sole
    // reason for failure.
    LossyFrame kind = good, separator = good;
    kind.kind = 0x29;
    separator.separator = 1;
    // The first five entries spoil the frame and keep a fitting destination; the last four do the
    // reverse with good bytes.
    const Case cases[] = {
        {"frame kind", WriteLossyFrame(kind), 32, 32, 32},
        {"separator", WriteLossyFrame(separator), 32, 32, 32},
        {"empty", {}, 32, 32, 32},
        {"header only", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + 4), 32, 32, 32},
        {"cut short", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + goodBytes.size() / 2),
         32, 32, 32},
        {"16-bit destination", goodBytes, 32, 32, 16},
        {"grey destination of a colour image", goodBytes, 32, 32, 8},
        {"narrow destination", goodBytes, 31, 32, 32},
        {"short destination", goodBytes, 32, 31, 32},
    };
    for (const Case& c : cases) {
        TestImage out(c.width, c.height, c.bitsPerPixel);
        EXPECT_EQ(Decode(info, c.frame, out.info), 1) << c.name;
    }
    // Random bytes after a valid header decode or fail, never more.
    std::mt19937 random(21);
    // The first four bytes stay as they were, so the frame kind still matches and the damage
    // reaches the coded data behind it. The fixed seed makes a failing trial repeatable.
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::uint8_t> bytes = goodBytes;
        for (int k = 0; k < 6; ++k)
            bytes[4 + random() % (bytes.size() - 4)] = static_cast<std::uint8_t>(random());
        TestImage out(32, 32, 32);
        const std::int32_t result = Decode(info, bytes, out.info);
        EXPECT_TRUE(result == 0 || result == 1);
    }
    // A reference smaller than the image, or one that overlaps the destination, is refused.
    TestImage small(16, 32, 32), out(32, 32, 32);
    LossyFrame difference = FlatFrame(32, 32, 12);
    JVKOPDecoder decoder;
    ASSERT_EQ(decoder.Initialize(&info), 0);
    // 16 pixels wide against 32, so the reference cannot cover the image.
    decoder.SetReferenceImages(&small.info, nullptr);
    EXPECT_EQ(Decode(decoder, WriteLossyFrame(difference), out.info, kDecodeDifference), 1);
    ImageBufferInfo shiftedSelf = out.info;
    // Moves only the start in a copy of the destination's description. The two buffers then share
    // memory without having the same address, so a plain comparison of pointers would miss the
    // overlap.
    shiftedSelf.pixels += 4;
    decoder.SetReferenceImages(&shiftedSelf, nullptr);
    EXPECT_EQ(Decode(decoder, WriteLossyFrame(difference), out.info, kDecodeDifference), 1);
}

}  // namespace
