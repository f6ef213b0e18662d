// The motion search: frames cut from one texture at known shifts give those shifts as vectors,
// edge macroblocks stay at rest, unrelated frames are left unpredicted, two references choose
// the better one, and half-pixel predictions never read beyond the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "codec/image/encoder.h"
#include "codec/motion/motion_search.h"
#include "lossy_fixtures.h"

namespace {

// A macroblock has four vector components in a row: forward x and y, then backward x and y, in
// half pixels. When the result is not 0, types and vectors stay empty.
struct Search {
    std::int32_t result;
    std::int32_t measure;
    std::vector<std::int8_t> types;
    std::vector<std::int8_t> vectors;  // summed as the decoder does
};

// Runs one estimation with a fresh encoder. The frame is changed in place: predicted macroblocks
// are left as differences from their prediction, so a caller that needs the original pixels must
// copy them first.
Search Estimate(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel, ImageBufferInfo* frame,
                const ImageBufferInfo* forward, const ImageBufferInfo* backward = nullptr) {
    JVKOPEncoder encoder;
    const JVKImageInfo info = LossyInfo(width, height, bitsPerPixel, 1, kJVKLossyDCT);
    // A fatal assertion needs a function returning void, so a failed setup is only recorded here
    // and the run goes on.
    EXPECT_EQ(encoder.Initialize(&info), 0);
    Search s{};
    s.result = encoder.EstimateMotion(frame, forward, &s.measure, backward);
    if (s.result != 0) return s;
    const std::uint32_t n = encoder.GetMotionCount();
    // The arrays belong to the local encoder, so they are copied out before it is destroyed.
    s.types.assign(encoder.GetMotionTypes(), encoder.GetMotionTypes() + n);
    // The encoder stores vectors as differences, which need the number of macroblocks per row to
    // be summed. Partial ones count: a width of 40 gives 55 / 16 = 3.
    s.vectors =
        SumVectors(std::vector<std::int8_t>(encoder.GetMotionVectors(), encoder.GetMotionVectors() + 4 * n),
                   static_cast<std::uint32_t>((width + 15) / 16));
    return s;
}

// The rectangle must lie inside the image, as the coordinates are not clipped.
bool AllZero(TestImage& image, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            for (std::uint32_t c = 0; c < image.info.bitsPerPixel / 8; ++c)
                if (image.Pixel(x, y)[c] != 0) return false;
    return true;
}

struct Shift {
    std::int32_t x, y;
};

TEST(MotionSearch, FramesCutAtKnownShiftsGiveThoseVectors) {
    // Odd shifts are found on the coarse grid exactly; even ones land half a pixel beside.
    const Shift shifts[] = {{3, -5}, {-7, 1}, {1, 1}, {-15, 13}, {0, 0}, {4, -2}, {-6, 8}, {2, 3}};
    for (const std::uint32_t bits : {24u, 32u})
        for (const Shift& shift : shifts) {
            SCOPED_TRACE(std::to_string(bits) + " bits, shift " + std::to_string(shift.x) + "," +
                         std::to_string(shift.y));
            // Both images are made anew for each shift because the estimation overwrites the
            // frame.
            TestImage reference(64, 64, bits), frame(64, 64, bits);
            FillField(reference, 5);
            FillField(frame, 5, shift.x, shift.y);
            const Search s = Estimate(64, 64, bits, &frame.info, &reference.info);
            ASSERT_EQ(s.result, 0);
            // These are the inner four of a 4 by 4 grid, starting at 16 or 32. Even the largest
            // shift keeps them inside the reference: 16 - 15 = 1 on the left, and 32 + 13 + 16 =
            // 61 of 64 lines at the bottom.
            for (const std::int32_t mb : {5, 6, 9, 10}) {  // the macroblocks whose match lies inside
                EXPECT_EQ(s.types[mb], kMacroblockForward);
                const std::int32_t vx = s.vectors[4 * mb], vy = s.vectors[4 * mb + 1];
                // One even component is enough for the tolerant branch, so {2, 3} and {0, 0} go
                // there too.
                const bool even = (shift.x % 2 == 0) || (shift.y % 2 == 0);
                if (!even) {
                    // Vectors count half pixels, so a shift of 3 is expected as 6.
                    EXPECT_EQ(vx, 2 * shift.x);
                    EXPECT_EQ(vy, 2 * shift.y);
                    // An exact match leaves no difference. Macroblock 9, for example, is column 1
                    // and row 2, with its corner at (16, 32).
                    EXPECT_TRUE(AllZero(frame, (mb % 4) * 16, (mb / 4) * 16, 16, 16));
                } else {
                    // For a shift of 4 the components 7, 8 and 9 are accepted.
                    EXPECT_LE(std::abs(vx - 2 * shift.x), 1) << "vx " << vx;
                    EXPECT_LE(std::abs(vy - 2 * shift.y), 1) << "vy " << vy;
                }
                // Without a backward reference the second pair must stay zero.
                EXPECT_EQ(s.vectors[4 * mb + 2], 0);
                EXPECT_EQ(s.vectors[4 * mb + 3], 0);
            }
        }
}

TEST(MotionSearch, IdenticalFramesArePredictedAtRestWithNothingLeft) {
    // Neither side is a multiple of 16, so the cut macroblocks at the right and bottom are also
    // predicted and must come out as zero.
    TestImage reference(40, 37, 32), frame(40, 37, 32);
    FillField(reference, 9);
    FillField(frame, 9);
    const Search s = Estimate(40, 37, 32, &frame.info, &reference.info);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.measure, 0);
    for (std::size_t mb = 0; mb < s.types.size(); ++mb) EXPECT_EQ(s.types[mb], kMacroblockForward) << mb;
    EXPECT_TRUE(std::all_of(s.vectors.begin(), s.vectors.end(), [](std::int8_t v) { return v == 0; }));
    EXPECT_TRUE(AllZero(frame, 0, 0, 40, 37));
}

TEST(MotionSearch, MacroblocksCutByTheEdgeKeepTheZeroVector) {
    TestImage reference(40, 40, 24), frame(40, 40, 24);
    FillField(reference, 3);
    // The whole picture is shifted by (3, 1), so a zero vector in the cut macroblocks comes from
    // their position and not from a lack of motion.
    FillField(frame, 3, 3, 1);
    const Search s = Estimate(40, 40, 24, &frame.info, &reference.info);
    ASSERT_EQ(s.result, 0);
    // Column 2 is 8 pixels wide and row 2 is 8 lines high.
    for (const std::int32_t mb : {2, 5, 6, 7, 8}) {
        EXPECT_EQ(s.vectors[4 * mb], 0) << mb;
        EXPECT_EQ(s.vectors[4 * mb + 1], 0) << mb;
    }
    // Macroblock 4 is the centre of the 3 by 3 grid. It is whole and its match lies inside the
    // reference, so it gets the doubled shift.
    EXPECT_EQ(s.vectors[4 * 4], 6);
    EXPECT_EQ(s.vectors[4 * 4 + 1], 2);
}

TEST(MotionSearch, UnrelatedFramesAreLeftUnpredictedAndHalved) {
    TestImage reference(48, 32, 24), frame(48, 32, 24);
    FillPhotoLike(reference, 1);
    std::mt19937 random(4);
    for (std::uint8_t& b : frame.bytes) b = static_cast<std::uint8_t>(random());
    // Kept because the estimation rewrites the frame even when nothing is predicted.
    const std::vector<std::uint8_t> original = frame.bytes;
    const Search s = Estimate(48, 32, 24, &frame.info, &reference.info);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.measure, kAllMacroblocksIntra);
    for (const std::int8_t type : s.types) EXPECT_EQ(type, kMacroblockIntra);
    // Unpredicted bytes are stored as half their value, rounded down: 255 becomes 127.
    for (std::size_t i = 0; i < original.size(); ++i) ASSERT_EQ(frame.bytes[i], original[i] >> 1) << i;
}

TEST(MotionSearch, TwoReferencesPredictEveryMacroblockFromTheBetterOne) {
    TestImage forward(64, 48, 32), backward(64, 48, 32), frame(64, 48, 32);
    std::mt19937 random(8);
    // Noise in the forward reference leaves the backward one as the only good match.
    for (std::uint8_t& b : forward.bytes) b = static_cast<std::uint8_t>(random());
    FillField(backward, 11);
    FillField(frame, 11, -3, 1);
    const Search s = Estimate(64, 48, 32, &frame.info, &forward.info, &backward.info);
    ASSERT_EQ(s.result, 0);
    // With two references even a poor match at the border must be predicted from one of them
    // rather than left intra.
    for (std::size_t mb = 0; mb < s.types.size(); ++mb) EXPECT_NE(s.types[mb], kMacroblockIntra) << mb;
    for (const std::int32_t mb : {5, 6}) {
        EXPECT_EQ(s.types[mb], kMacroblockBackward);
        EXPECT_EQ(s.vectors[4 * mb], 0);
        EXPECT_EQ(s.vectors[4 * mb + 1], 0);
        // The backward pair holds the doubled shift of (-3, 1), while the unused forward pair
        // stays zero.
        EXPECT_EQ(s.vectors[4 * mb + 2], -6);
        EXPECT_EQ(s.vectors[4 * mb + 3], 2);
    }
}

TEST(MotionSearch, RefusesFramesThatDoNotMatch) {
    TestImage frame(32, 32, 24), narrow(31, 32, 24), deep(32, 32, 32), grey(32, 32, 8, 2);
    const JVKImageInfo info = LossyInfo(32, 32, 24, 1, kJVKLossyDCT);
    struct Case {
        const char* name;
        ImageBufferInfo* frame;
        const ImageBufferInfo* forward;
        const ImageBufferInfo* backward;
    } cases[] = {
        {"narrower reference", &frame.info, &narrow.info, nullptr},
        {"deeper reference", &frame.info, &deep.info, nullptr},
        {"narrower backward reference", &frame.info, &frame.info, &narrow.info},
        {"no reference", &frame.info, nullptr, nullptr},
        {"frame of another size than the encoder's", &narrow.info, &narrow.info, nullptr},
        {"8-bit frames", &grey.info, &grey.info, nullptr},
    };
    for (const Case& c : cases) {
        // A new encoder per case makes sure that a motion count of 0 is not affected by the case
        // before.
        JVKOPEncoder encoder;
        ASSERT_EQ(encoder.Initialize(&info), 0);
        std::int32_t measure = -1;
        EXPECT_EQ(encoder.EstimateMotion(c.frame, c.forward, &measure, c.backward), 1) << c.name;
        EXPECT_EQ(encoder.GetMotionCount(), 0u) << c.name;
    }
    // The frame would match itself perfectly, so the refusal here can only come from the encoder's
    // lossless setup.
    JVKOPEncoder lossless;
    const JVKImageInfo losslessInfo = LosslessInfo(32, 32, 24, 1, kJVKGammaCode, 3);
    ASSERT_EQ(lossless.Initialize(&losslessInfo), 0);
    std::int32_t measure = 0;
    EXPECT_EQ(lossless.EstimateMotion(&frame.info, &frame.info, &measure, nullptr), 1);
}

// The result is twice the whole vector plus the step to the neighbour, taken when 4 * neighbour <
// 5 * score. For a score of 100 the bound is 125: 124 turns 3 into 7, while 125 itself leaves 6.
// With a score of 0 no neighbour can be under the bound. A null neighbour means no step.
TEST(MotionSearch, HalfPixelStepGoesTowardsANeighbourScoringUnderFiveQuartersOfTheWinner) {
    const MotionVector right{1, 0}, upLeft{-1, -1};
    const struct {
        MotionVector whole;
        std::uint32_t score;
        const MotionVector* towards;
        std::uint32_t neighbourScore;
        MotionVector expected;
    } cases[] = {
        {{3, -5}, 100, &right, 110, {7, -10}},  {{3, -5}, 100, &right, 125, {6, -10}},
        {{3, -5}, 100, &right, 124, {7, -10}},  {{3, -5}, 100, nullptr, 0, {6, -10}},
        {{0, 0}, 0, &upLeft, 0, {0, 0}},        {{0, 0}, 3, &upLeft, 2, {-1, -1}},
        {{70, -70}, 9, &right, 1, {127, -127}},
    };
    for (const auto& c : cases) {
        // Components are held within -127 to 127: 70 with a step to the right would be 141 and
        // becomes 127, and -140 becomes -127.
        const MotionVector v = HalfPixelVector(c.whole, c.score, c.towards, c.neighbourScore);
        EXPECT_EQ(v.x, c.expected.x) << c.whole.x << "," << c.whole.y << " " << c.neighbourScore;
        EXPECT_EQ(v.y, c.expected.y) << c.whole.x << "," << c.whole.y << " " << c.neighbourScore;
    }
}

TEST(MotionSearch, HalfPixelPredictionsReadTheLastColumnAndLineAtTheEdge) {
    TestImage reference(20, 18, 24);
    FillField(reference, 2);
    const struct {
        std::int32_t x, y;
        MotionVector vector;
    } cases[] = {{4, 2, {1, 1}}, {4, 2, {-1, 0}}, {0, 0, {0, 1}}, {4, 0, {1, 0}}};
    for (const auto& c : cases) {
        MacroblockPixels pixels;
        ImageBufferInfo prediction = PredictionRecord(reference.info, &pixels, 16, 16);
        PredictFromVector(&prediction, reference.info, c.x, c.y, c.vector);
        // Clamping repeats the last column and line, which is what the prediction must do instead
        // of reading outside.
        const auto at = [&](std::int32_t x, std::int32_t y, std::int32_t ch) {
            return reference.Pixel(std::clamp(x, 0, 19), std::clamp(y, 0, 17))[ch];
        };
        for (std::int32_t j = 0; j < 16; ++j)
            for (std::int32_t i = 0; i < 16; ++i)
                for (std::int32_t ch = 0; ch < 3; ++ch) {
                    // The shift rounds down and the low bit is the half: -1 gives the whole part
                    // -1 and the half 1, so columns x - 1 and x are averaged.
                    const std::int32_t x = c.x + (c.vector.x >> 1) + i, y = c.y + (c.vector.y >> 1) + j;
                    const std::int32_t dx = c.vector.x & 1, dy = c.vector.y & 1;
                    const std::int32_t upper = (at(x, y, ch) + at(x + dx, y, ch)) >> 1;
                    const std::int32_t lower = (at(x, y + dy, ch) + at(x + dx, y + dy, ch)) >> 1;
                    // Each average rounds down on its own, so the order matters: 0, 1 above 0, 3
                    // gives 0 and 1, then 0, while one sum of four would give 4 >> 2 = 1.
                    const std::int32_t expected = dy != 0 ? (upper + lower) >> 1 : upper;
                    ASSERT_EQ(prediction.pixels[j * prediction.pitch + i * 3 + ch], expected)
                        << c.x << "," << c.y << " pixel " << i << "," << j;
                }
    }
}

}  // namespace
