// The curve and colour numbers shared by the sprite and 3-D animations: segment lookup, Bezier
// evaluation and splitting against hand-computed values, and the saturating packed colours.
#include <gtest/gtest.h>

#include <vector>

#include "script/objects/visual/sprite/bezier_curve.h"
#include "script/objects/visual/sprite/packed_color.h"

namespace {

// Two segments: {0, 0, 12, 12} then {12, 0, 0, 30}.
const std::vector<double> kTwoSegments = {0, 0, 12, 12, 0, 0, 30};

// A curve of n points has (n - 1) / 3 whole segments, neighbours sharing a point. For 7 points,
// 0.75 × 2 = 1.5 selects the second segment, first point 3, local 0.5. An inner boundary belongs
// to the segment it ends: 0.5 gives first point 0, local 1.0.
TEST(BezierCurve, FindsTheSegmentAndItsLocalParameter) {
    struct Case {
        std::int32_t count;
        double global;
        std::int32_t first;
        double local;
    } const cases[] = {
        {4, 0.3, 0, 0.3}, {7, 0.0, 0, 0.0},  {7, 0.25, 0, 0.5}, {7, 0.5, 0, 1.0},  {7, 0.75, 3, 0.5},
        {7, 1.0, 3, 1.0}, {10, 0.5, 3, 0.5}, {10, 0.9, 6, 0.7}, {8, 0.75, 3, 0.5},  // a point past the last
                                                                                    // whole segment is unused
    };
    for (const Case& c : cases) {
        // The call overwrites the parameter with the local one, so it works on a copy.
        double parameter = c.global;
        EXPECT_EQ(FindBezierSegment(c.count, &parameter), c.first) << c.count << " at " << c.global;
        EXPECT_NEAR(parameter, c.local, 1e-12) << c.count << " at " << c.global;
    }
}

TEST(BezierCurve, EvaluatesEachSegmentOverItsShareOfTheParameter) {
    // The midpoint of a segment is (p0 + 3p1 + 3p2 + p3) / 8. At 0.25 that is (36 + 12) / 8 = 6,
    // and at 0.75 it is (12 + 30) / 8 = 5.25.
    const struct {
        double u;
        double value;
    } cases[] = {{0.0, 0.0}, {0.25, 6.0}, {0.5, 12.0}, {0.75, 5.25}, {1.0, 30.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(EvaluateBezierCurve(kTwoSegments, c.u), c.value) << c.u;
}

TEST(BezierCurve, CurvesWithoutAWholeSegmentEvaluateToZero) {
    for (std::size_t count = 1; count < 4; ++count) {
        // The points are all 7, so a result of 0 cannot come from the curve itself.
        EXPECT_EQ(EvaluateBezierCurve(std::vector<double>(count, 7.0), 0.5), 0.0) << count;
        const VFloatPoint point = EvaluateBezierCurve2D(std::vector<VFloatPoint>(count, {7, 7}), 0.5);
        EXPECT_EQ(point.x, 0.0f);
        EXPECT_EQ(point.y, 0.0f);
    }
}

TEST(BezierCurve, EvaluatesPointsCoordinateByCoordinate) {
    const std::vector<VFloatPoint> curve = {{0, 0}, {0, 3}, {12, 6}, {12, 9}};
    const VFloatPoint middle = EvaluateBezierCurve2D(curve, 0.5);
    EXPECT_FLOAT_EQ(middle.x, 6.0f);
    EXPECT_FLOAT_EQ(middle.y, 4.5f);
}

TEST(BezierCurve, SplitsAtTheParameterIntoHeadAndPartAhead) {
    // Splitting halves repeatedly: {12, 0, 0, 30} gives 6, 0, 15, then 3, 7.5, then 5.25. The
    // split point ends the head and begins the part ahead, and whole segments on either side are
    // carried over unchanged.
    const struct {
        const char* name;
        std::vector<double> curve;
        double at;
        std::vector<double> head;
        std::vector<double> ahead;
    } cases[] = {
        {"one segment", {0, 0, 12, 12}, 0.5, {0, 0, 3, 6}, {6, 9, 12, 12}},
        {"second segment", kTwoSegments, 0.75, {0, 0, 12, 12, 6, 3, 5.25}, {5.25, 7.5, 15, 30}},
        {"first segment of two", kTwoSegments, 0.25, {0, 0, 3, 6}, {6, 9, 12, 12, 0, 0, 30}},
    };
    for (const auto& c : cases) {
        std::vector<double> head;
        std::vector<double> ahead;
        ASSERT_TRUE(SplitBezierCurve(c.curve, c.at, &head, &ahead)) << c.name;
        // Exact comparison works because these splits only halve small numbers, which doubles hold
        // exactly.
        EXPECT_EQ(head, c.head) << c.name;
        EXPECT_EQ(ahead, c.ahead) << c.name;
    }
}

TEST(BezierCurve, SplitsPointsAndRefusesShortCurves) {
    const std::vector<VFloatPoint> curve = {{0, 0}, {0, 4}, {12, 8}, {12, 12}};
    std::vector<VFloatPoint> ahead;
    // The head may be null when only the part ahead is wanted.
    ASSERT_TRUE(SplitBezierCurve2D(curve, 0.5, nullptr, &ahead));
    ASSERT_EQ(ahead.size(), 4u);
    EXPECT_FLOAT_EQ(ahead[0].x, 6.0f);
    EXPECT_FLOAT_EQ(ahead[0].y, 6.0f);
    EXPECT_FLOAT_EQ(ahead[1].x, 9.0f);
    EXPECT_FLOAT_EQ(ahead[1].y, 8.0f);

    std::vector<double> untouched = {1.0};
    // Three points make no whole segment, so the call returns false and must leave its outputs
    // alone.
    EXPECT_FALSE(SplitBezierCurve({1, 2, 3}, 0.5, &untouched, &untouched));
    EXPECT_EQ(untouched, std::vector<double>{1.0});
}

TEST(PackedColor, AddsAndScalesChannelByChannel) {
    // Scale first rounds the factor to 256ths, then multiplies each channel and drops the
    // fraction: 255 × 128 / 256 = 127.5 becomes 0x7F. Add holds each channel at 255 by itself, so
    // 0x80 + 0x80 gives 0xFF.
    const struct {
        const char* name;
        VPackedColor result;
        std::uint32_t expected;
    } cases[] = {
        {"sum held at 255 per channel", VPackedColor{0x80FF1020}.Add(VPackedColor{0x80017030}), 0xFFFF8050},
        {"no carry into the next channel", VPackedColor{0x000000FF}.Add(VPackedColor{0x00000001}),
         0x000000FF},
        {"half", VPackedColor{0x80FF4001}.Scale(0.5), 0x407F2000},
        {"whole", VPackedColor{0x80FF4001}.Scale(1.0), 0x80FF4001},
        {"128.5 steps round to even 128", VPackedColor{0x000000FF}.Scale(128.5 / 256), 0x0000007F},
        {"1.5 steps round to even 2", VPackedColor{0x000000FF}.Scale(1.5 / 256), 0x00000001},
        {"factor above 1 held at 1", VPackedColor{0xFFFFFFFF}.Scale(3.0), 0xFFFFFFFF},
        {"negative factor held at 0", VPackedColor{0xFFFFFFFF}.Scale(-1.0), 0x00000000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.value, c.expected) << c.name;

    VPackedColor color{0x10101010};
    // Both calls change the colour itself and can be chained. The sum is 0x20FF1010, with the
    // second channel held at 0xFF, and half of it is 0x107F0808.
    color.AddAssign(VPackedColor{0x10F00000}).ScaleAssign(0.5);
    EXPECT_EQ(color.value, 0x107F0808u);
}

}  // namespace
