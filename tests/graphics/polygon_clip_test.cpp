/*
 * Checks how a polygon is cut to a rectangle and turned into one span record per pixel row, with
 * fractional ends, byte attributes and optional vectors. Spans owns the output buffer, runs the
 * clipper on it and reads the header and records back, so a row may be read only after a call that
 * returned non-null. Most tests compare exact ends computed by hand, and one checks bounds over
 * random polygons. The last goes through the entry point that picks its form from the global
 * processor flags, which it saves and puts back.
 */
#include "graphics/clip/polygon_clip.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"

namespace {

// Room for the spans of a clip up to 1000 rows high.
struct Spans {
    // The 0x77 fill makes untouched fields recognisable: a 16-bit field the clipper did not write
    // still reads 0x7777.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SpanBufferSize(1000), 0x77);
    void* Clip(const ImageRect& clip, const std::vector<float>& points,
               const std::uint8_t* attributes = nullptr, const float* vectors = nullptr,
               ClipForm form = ClipForm::kPlain) {
        return ImageClipPolygonAs(bytes.data(), &clip, static_cast<std::uint32_t>(points.size() / 2),
                                  points.data(), attributes, vectors, form);
    }
    const ImageSpanHeader& Header() { return *SpanHeader(bytes.data()); }
    // Records start at the first filled row, not at row 0, so the row must lie between firstRow
    // and lastRow.
    const ImageSpan& Row(std::int32_t row) { return SpanRecords(bytes.data())[row - Header().firstRow]; }
};

// The ends of a span without its attributes; fractions count in 65536ths, so 0x8000 is half a
// pixel.
struct Ends {
    std::int32_t left;
    std::uint32_t leftFraction;
    std::int32_t right;
    std::uint32_t rightFraction;
    bool operator==(const Ends&) const = default;
};
Ends EndsOf(const ImageSpan& s) {
    return {s.left, s.leftFraction, s.right, s.rightFraction};
}
std::ostream& operator<<(std::ostream& out, const Ends& e) {
    return out << e.left << "+" << e.leftFraction << " .. " << e.right << "+" << e.rightFraction;
}

const ImageRect kLarge{0, 0, 999, 999};

}  // namespace

// The slanted edge is x = 11 - y, so it crosses row 1 at 10 and row 10 at 1. The expected ends lie
// one 65536th further right, because the distance down to the first row is taken one 65536th
// short.
TEST(ImageClipPolygon, HalfPixelTriangleStartsOnTheNextRowLine) {
    Spans s;
    ASSERT_NE(s.Clip(kLarge, {0.5f, 0.5f, 10.5f, 0.5f, 0.5f, 10.5f}), nullptr);
    EXPECT_EQ(s.Header().firstRow, 1);
    EXPECT_EQ(s.Header().lastRow, 10);
    EXPECT_EQ(EndsOf(s.Row(1)), (Ends{0, 0x8000, 10, 1}));
    EXPECT_EQ(EndsOf(s.Row(10)), (Ends{0, 0x8000, 1, 1}));
}

TEST(ImageClipPolygon, RowsBelowTheTopVertexUnlessTheClipCutsThere) {
    const std::vector<float> square{2, 2, 6, 2, 6, 6, 2, 6};
    struct Case {
        std::int32_t clipTop, firstRow;
    };
    // The top vertex lies on row 2, so filling starts at row 3 when the clip begins above it. A
    // clip top of 2 or 4 becomes the first row itself.
    for (const Case c : {Case{0, 3}, Case{2, 2}, Case{1, 3}, Case{4, 4}}) {
        Spans s;
        ASSERT_NE(s.Clip({0, c.clipTop, 100, 100}, square), nullptr) << c.clipTop;
        EXPECT_EQ(s.Header().firstRow, c.firstRow) << c.clipTop;
        EXPECT_EQ(s.Header().lastRow, 6) << c.clipTop;
        for (std::int32_t row = c.firstRow; row <= 6; ++row)
            EXPECT_EQ(EndsOf(s.Row(row)), (Ends{2, 0, 6, 0})) << c.clipTop << " row " << row;
    }
}

TEST(ImageClipPolygon, ClipsToEveryEdge) {
    Spans s;
    // A triangle through the clip's top: its cut edge gives row 0 from the leftmost to the
    // rightmost vertex on that line.
    ASSERT_NE(s.Clip({0, 0, 20, 20}, {5, -10, 15, 10, -5, 10}), nullptr);
    EXPECT_EQ(s.Header().firstRow, 0);
    // Row 0 is halfway between y -10 and 10: the left edge has gone from 5 to 0, the right one
    // from 5 to 10.
    EXPECT_EQ(EndsOf(s.Row(0)), (Ends{0, 0, 10, 0}));
    EXPECT_EQ(s.Header().lastRow, 10);
    // A vertex far to the right: the rows it reaches end at the clip's right with fraction 0xFFFF.
    ASSERT_NE(s.Clip({0, 0, 20, 20}, {0, 0, 1000, 10, 0, 20}), nullptr);
    EXPECT_EQ(EndsOf(s.Row(10)), (Ends{0, 0, 20, 0xFFFF}));
    // The upper edge moves 100 pixels right per row, so even row 1 is already past the clip's
    // right at 20.
    EXPECT_EQ(s.Row(1).right, 20);
    EXPECT_EQ(s.Row(1).rightFraction, 0xFFFFu);
    // A polygon that runs past the bottom stops at the clip's last row.
    ASSERT_NE(s.Clip({0, 0, 20, 20}, {0, 0, 10, 50, -10, 50}), nullptr);
    EXPECT_EQ(s.Header().lastRow, 20);
}

TEST(ImageClipPolygon, NothingRemains) {
    Spans s;
    struct Case {
        const char* what;
        std::vector<float> points;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The clip's edges are inclusive, so y 100 would still be inside and 101 is the first line
    // out. One coordinate that is not finite rejects the whole polygon.
    const Case cases[] = {
        {"two vertices", {0, 0, 10, 10}},
        {"left of the clip", {-30, 0, -20, 0, -25, 10}},
        {"above the clip", {0, -30, 10, -20, 5, -25}},
        {"below the clip", {0, 200, 10, 210, 5, 220}},
        {"on the line below the clip", {0, 101, 10, 101, 5, 101}},
        {"not a number", {0, 0, nan, 10, 5, 20}},
        {"infinite", {0, 0, std::numeric_limits<float>::infinity(), 10, 5, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(s.Clip({0, 0, 100, 100}, c.points), nullptr) << c.what;
    const std::vector<float> triangle{0, 0, 10, 0, 0, 10};
    EXPECT_EQ(ImageClipPolygon(nullptr, &kLarge, 3, triangle.data(), nullptr, nullptr), nullptr);
    EXPECT_EQ(ImageClipPolygon(s.bytes.data(), nullptr, 3, triangle.data(), nullptr, nullptr), nullptr);
}

TEST(ImageClipPolygon, FlatPolygonGivesItsOneRow) {
    Spans s;
    // With all vertices on one line, the row of the top vertex is kept after all. It spans the
    // smallest x, 2.25, to the largest, 7.5, whatever the vertex order.
    ASSERT_NE(s.Clip(kLarge, {7.5f, 3, 2.25f, 3, 4, 3}), nullptr);
    EXPECT_EQ(s.Header().firstRow, 3);
    EXPECT_EQ(s.Header().lastRow, 3);
    EXPECT_EQ(EndsOf(s.Row(3)), (Ends{2, 0x4000, 7, 0x8000}));
}

TEST(ImageClipPolygon, AttributesFollowTheirEnds) {
    // Byte 0 rises from 0 at the top to 200 at the bottom vertex, byte 1 marks the right vertex.
    const std::uint8_t attributes[3][8] = {{0, 0}, {0, 255}, {200, 0}};
    Spans s;
    ASSERT_NE(s.Clip(kLarge, {0, 0, 10, 0, 0, 10}, &attributes[0][0]), nullptr);
    // Steps of 200 / 10 rows with 7 fraction bits; the first row lies 0xFFFF / 65536 below the top.
    const ImageSpan& first = s.Row(1);
    EXPECT_EQ(first.left, 0);
    // One row adds 20 × 65535 / 65536, just under 20, which is cut to 19. The same shortfall makes
    // the last row 199 and not 200.
    EXPECT_EQ(first.leftAttributes[0], 19);
    EXPECT_EQ(first.rightAttributes[0], 19);
    EXPECT_EQ(first.leftAttributes[1], 0);
    EXPECT_EQ(first.rightAttributes[1], 229);  // 255 falling to 0 over ten rows
    const ImageSpan& last = s.Row(10);
    EXPECT_EQ(last.leftAttributes[0], 199);
    EXPECT_EQ(last.rightAttributes[1], 0);
    // Mirrored: the chains swap sides, and the attributes go with their ends.
    const std::uint8_t mirrored[3][8] = {{0, 0}, {200, 0}, {0, 255}};
    ASSERT_NE(s.Clip(kLarge, {10, 0, 10, 10, 0, 0}, &mirrored[0][0]), nullptr);
    EXPECT_LT(s.Row(5).left, s.Row(5).right);
    // The left edge now runs from the vertex with byte 1 at 255 to the bottom one with 0, while
    // the right edge has 0 at both ends.
    EXPECT_GT(s.Row(5).leftAttributes[1], 0);
    EXPECT_EQ(s.Row(5).rightAttributes[1], 0);
}

TEST(ImageClipPolygon, ClippedVerticesInterpolateTheirAttributes) {
    // The edge from x -10 (byte 0) to x 10 (byte 200) is cut at x 0: t = 0.5 → 64/128 of 200.
    const std::uint8_t attributes[3][8] = {{0}, {200}, {200}};
    Spans s;
    ASSERT_NE(s.Clip({0, 0, 100, 100}, {-10, 0, 10, 0, 10, 20}, &attributes[0][0]), nullptr);
    // The slanted edge from (10, 20) to (-10, 0) is also cut at its middle, at (0, 10), so both
    // new vertices carry 100 and the left side is constant between them.
    EXPECT_EQ(s.Row(10).left, 0);
    EXPECT_EQ(s.Row(10).leftAttributes[0], 100);
    EXPECT_EQ(s.Row(10).rightAttributes[0], 200);
}

TEST(ImageClipPolygon, VectorsOnlyInTheVectorForm) {
    const float vectors[3][4] = {{0, 0, 2, 1}, {0, 0, 4, 2}, {0, 0, 0.5f, 0.25f}};
    for (ClipForm form : {ClipForm::kPlain, ClipForm::kVector}) {
        Spans s;
        ASSERT_NE(s.Clip(kLarge, {0, 0, 10, 0, 0, 10}, nullptr, &vectors[0][0], form), nullptr);
        const ImageSpan& row = s.Row(5);
        if (form == ClipForm::kPlain) {
            EXPECT_EQ(row.leftVector[2], 0x7777);  // left alone
            EXPECT_EQ(row.rightVector[3], 0x7777);
        } else {
            // The three vectors differ only in length. Scaled until the largest component is 1,
            // stored as 16384, each becomes (0, 0, 1, 0.5), and so does anything interpolated
            // between them.
            const std::int16_t normalised[4] = {0, 0, 16384, 8192};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(row.leftVector[k], normalised[k]) << k;
                EXPECT_EQ(row.rightVector[k], normalised[k]) << k;
            }
        }
    }
}

// Random triangles and quadrilaterals, many far outside: every record lies inside the clip,
// ordered, and the rows stay within the clip's rows.
TEST(ImageClipPolygon, RecordsAlwaysLieInsideTheClip) {
    std::mt19937 random(104);
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    const ImageRect clip{-50, 20, 400, 300};
    Spans s;
    for (int i = 0; i < 20000; ++i) {
        std::vector<float> points(2 * (3 + i % 2));
        // The divisor goes from 1 to 50, so coordinates range from ±3000 down to ±60 and polygons
        // both miss and fill the clip.
        for (float& p : points) p = coordinate(random) / static_cast<float>(1 + i % 50);
        if (s.Clip(clip, points, nullptr, nullptr, ClipForm::kVector) == nullptr) continue;
        const ImageSpanHeader& h = s.Header();
        ASSERT_GE(h.firstRow, clip.top);
        ASSERT_LE(h.lastRow, clip.bottom);
        ASSERT_LE(h.firstRow, h.lastRow);
        for (std::int32_t row = h.firstRow; row <= h.lastRow; ++row) {
            const ImageSpan& r = s.Row(row);
            ASSERT_GE(r.left, clip.left) << i;
            ASSERT_LE(r.right, clip.right) << i;
            // A span may have no width, but its ends must not cross, fractions included.
            ASSERT_TRUE(r.left < r.right || (r.left == r.right && r.leftFraction <= r.rightFraction)) << i;
            ASSERT_LE(r.leftFraction, 0xFFFFu);
            ASSERT_LE(r.rightFraction, 0xFFFFu);
        }
    }
}

TEST(ImageClipPolygon, FormFollowsTheProcessorFlags) {
    const std::uint32_t saved = GetProcessorFlags();
    const std::vector<float> triangle{0, 0, 10, 0, 0, 10};
    const float vectors[3][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    struct Case {
        std::uint32_t flags;
        std::int16_t leftVector0;
    };
    for (const Case c : {Case{0, 0x7777}, Case{kProcessorSSE, 16384}}) {
        // Without flags the vectors stay unwritten; with SSE the vector form runs and stores 1 as
        // 16384.
        g_processorFlags.store(c.flags);
        Spans s;
        ASSERT_NE(ImageClipPolygon(s.bytes.data(), &kLarge, 3, triangle.data(), nullptr, &vectors[0][0]),
                  nullptr);
        EXPECT_EQ(s.Row(4).leftVector[0], c.leftVector0) << c.flags;
    }
    g_processorFlags.store(saved);
}
