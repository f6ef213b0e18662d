/*
 * Tests the drawing of lines, rectangles, ellipses and polygons on small images. A shape call such
 * as rectangle hands geometry, colour, transparency and flags to the context; fillShape or
 * frameShape then writes the pixels, so the shape call has to come first. Canvas ties one context
 * to one zeroed image, and a fresh Canvas per case keeps an earlier shape out of a later picture.
 * Geometry is compared as rows of text, colours as pixel values. The last test calls the span
 * fillers directly.
 */
#include "graphics/draw/shapes.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/draw/span_fill.h"
#include "tests/graphics/test_images.h"

namespace {

// With the alpha bit, blending also writes a pixel's top byte; with kImageFormatRGB alone the
// blend cases expect that byte to survive, like 0x40 in 0x40FF0000.
constexpr std::uint32_t kAlphaRGB = kImageFormatAlpha | kImageFormatRGB;

// A context drawing into a target image of its own.
struct Canvas {
    // Declared before ctx, so it is destroyed after the context that draws into it. TestImage
    // cannot be copied, so neither can Canvas, and ctx is destroyed once.
    TestImage image;
    ImageDrawContext* ctx = ImageCreateDrawContext();

    Canvas(std::int32_t width, std::int32_t height, std::uint32_t depth = 32,
           std::uint32_t format = kImageFormatRGB, const ImageRect* clip = nullptr)
        : image(width, height, depth, format, true) {
        // EXPECT, because gtest's ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(ctx->operations.setTarget(ctx, image.Info(), clip, nullptr), 0);
    }
    ~Canvas() { ctx->operations.destroy(ctx); }
    ImageDrawOperations& ops() { return ctx->operations; }

    // The rows as text: '#' where a pixel is not 0.
    std::vector<std::string> Picture() {
        // Row 0 is the top row although the image is stored bottom-up, because Pixel follows the
        // signed pitch. A shape drawn in colour 0 would not show.
        std::vector<std::string> rows;
        for (std::int32_t y = 0; y < image.Info()->height; ++y) {
            std::string row;
            for (std::int32_t x = 0; x < image.Info()->width; ++x) row += image.Pixel(x, y) != 0 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

using Shape = std::function<std::int32_t(Canvas&)>;

}  // namespace

TEST(ImageDrawShapes, FilledShapesCoverTheirPixels) {
    struct Case {
        const char* what;
        Shape shape;
        std::vector<std::string> picture;
    };
    const ImageRect reversed{5, 4, 1, 1};
    const ImagePoint centre{4, 3};
    // Radii: r spans 2r + 1 pixels with the centre. A radius of 0 on one axis still leaves a line
    // one pixel thick.
    const ImageSize round{3, 3}, flat{3, 0}, thin{0, 2}, wide{4, 2};
    const ImagePoint triangle[3] = {{0, 0}, {6, 0}, {0, 6}};
    // Corners are inclusive, so the reversed rectangle covers columns 1 to 5 and rows 1 to 4. Rows
    // are sampled half a row in: the steep line's third row has x = 1 + 2.5/5 = 1.5, drawn at 2.
    // The ellipse with radii 4 and 2 has its top row 1.5 from the centre: 4·√(1 − 0.75²) ≈ 2.65,
    // so 3 pixels either side of column 4.
    const Case cases[] = {
        {"horizontal line drawn right to left",
         [](Canvas& c) { return c.ops().line(c.ctx, 5, 3, 1, 3, ~0u, 0, 0); },
         {"........", "........", "........", ".#####..", "........", "........", "........"}},
        {"shallow line: round(1.5) is 2",
         [](Canvas& c) { return c.ops().line(c.ctx, 0, 0, 3, 1, ~0u, 0, 0); },
         {"###.....", "...#....", "........", "........", "........", "........", "........"}},
        {"steep line: round(1.5) is 2 on the third row",
         [](Canvas& c) { return c.ops().line(c.ctx, 1, 0, 2, 5, ~0u, 0, 0); },
         {".#......", ".#......", "..#.....", "..#.....", "..#.....", "..#.....", "........"}},
        {"line from above the clip",
         [](Canvas& c) { return c.ops().line(c.ctx, 0, -6, 6, 6, ~0u, 0, 0); },
         {"...#....", "....#...", "....#...", ".....#..", ".....#..", "......#.", "......#."}},
        {"rectangle given backwards",
         [&](Canvas& c) { return c.ops().rectangle(c.ctx, &reversed, ~0u, 0, 0); },
         {"........", ".#####..", ".#####..", ".#####..", ".#####..", "........", "........"}},
        {"circle",
         [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &round, ~0u, 0, 0); },
         {"..#####.", ".#######", ".#######", ".#######", ".#######", ".#######", "..#####."}},
        {"ellipse",
         [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &wide, ~0u, 0, 0); },
         {"........", ".#######", "########", "########", "########", ".#######", "........"}},
        {"ellipse without height",
         [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &flat, ~0u, 0, 0); },
         {"........", "........", "........", ".#######", "........", "........", "........"}},
        {"ellipse without width",
         [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &thin, ~0u, 0, 0); },
         {"........", "....#...", "....#...", "....#...", "....#...", "....#...", "........"}},
        {"triangle",
         [&](Canvas& c) { return c.ops().polygon(c.ctx, triangle, 3, ~0u, 0, 0); },
         {"#######.", "######..", "#####...", "####....", "###.....", "##......", "#......."}},
    };
    for (const Case& k : cases) {
        Canvas c(8, 7);
        ASSERT_EQ(k.shape(c), 0) << k.what;
        ASSERT_EQ(c.ops().fillShape(c.ctx), 0) << k.what;
        EXPECT_EQ(c.Picture(), k.picture) << k.what;
    }
}

// The whole distance of 5 rows would give √(25 − 25) = 0 and a single pixel, so the top row tells
// the two ways of measuring apart. With half = 2 it runs from column 8 to 12.
TEST(ImageDrawShapes, EllipseTopRowFollowsTheHalfRowDistance) {
    // Radius 5: the top row lies 4.5 rows from the centre: half = round(√(25 − 20.25)) = 2.
    Canvas c(21, 21);
    const ImagePoint centre{10, 10};
    const ImageSize radius{5, 5};
    c.ops().ellipse(c.ctx, &centre, &radius, ~0u, 0, 0);
    c.ops().fillShape(c.ctx);
    const auto picture = c.Picture();
    EXPECT_EQ(picture[4], std::string(21, '.'));
    EXPECT_EQ(picture[5], "........#####........");
    EXPECT_EQ(picture[15], "........#####........");
    EXPECT_EQ(picture[16], std::string(21, '.'));
}

TEST(ImageDrawShapes, OutlinesFollowTheFilledShape) {
    struct Case {
        const char* what;
        Shape shape;
        std::vector<std::string> picture;
    };
    const ImageRect box{1, 1, 6, 5};
    const ImagePoint centre{4, 3};
    const ImageSize round{3, 3};
    // Framing a line does not give the filled picture: the second row holds columns 1 to 3 here,
    // but column 3 alone after fillShape.
    const Case cases[] = {
        {"rectangle",
         [&](Canvas& c) { return c.ops().rectangle(c.ctx, &box, ~0u, 0, 0); },
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}},
        {"circle",
         [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &round, ~0u, 0, 0); },
         {"..#####.", ".#.....#", ".#.....#", ".#.....#", ".#.....#", ".#.....#", "..#####."}},
        {"line",
         [](Canvas& c) { return c.ops().line(c.ctx, 0, 0, 3, 1, ~0u, 0, 0); },
         {"###.....", ".###....", "........", "........", "........", "........", "........"}},
    };
    for (const Case& k : cases) {
        Canvas c(8, 7);
        ASSERT_EQ(k.shape(c), 0) << k.what;
        ASSERT_EQ(c.ops().frameShape(c.ctx), 0) << k.what;
        EXPECT_EQ(c.Picture(), k.picture) << k.what;
    }
}

// The rectangle moves by (3, 1) to columns 3 to 13 and rows 1 to 3. The clip stays at 2 to 5 on
// both axes, ends included, which leaves columns 3 to 5 on rows 2 and 3. A clip that moved along
// would start at column 5.
TEST(ImageDrawShapes, OriginMovesShapesButNotTheClip) {
    const ImageRect clip{2, 2, 5, 5};
    Canvas c(8, 8, 32, kImageFormatRGB, &clip);
    const ImagePoint origin{3, 1};
    c.ops().setOrigin(c.ctx, &origin);
    const ImageRect rect{0, 0, 10, 2};
    c.ops().rectangle(c.ctx, &rect, ~0u, 0, 0);
    c.ops().fillShape(c.ctx);
    EXPECT_EQ(c.Picture(), (std::vector<std::string>{"........", "........", "...###..", "...###..",
                                                     "........", "........", "........", "........"}));
}

TEST(ImageDrawShapes, ShapesOutsideTheClipDrawNothing) {
    const ImageRect far{20, 20, 30, 30};
    const ImagePoint centre{-20, 3};
    const ImageSize radius{4, 4};
    const ImagePoint leftOf[3] = {{-9, 0}, {-5, 0}, {-7, 5}};
    // The first five shapes lie outside the target; the others are a polygon of two points, a null
    // rectangle, a null centre and a count of 0. Having nothing to draw counts as success, so the
    // shape, fill and frame calls must return 0.
    const Shape shapes[] = {
        [](Canvas& c) { return c.ops().line(c.ctx, -5, 0, -1, 6, ~0u, 0, 0); },
        [](Canvas& c) { return c.ops().line(c.ctx, 0, 9, 5, 20, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().rectangle(c.ctx, &far, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &radius, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().polygon(c.ctx, leftOf, 3, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().polygon(c.ctx, leftOf, 2, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().rectangle(c.ctx, nullptr, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().ellipse(c.ctx, nullptr, &radius, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().polygon(c.ctx, leftOf, 0, ~0u, 0, 0); },
    };
    int i = 0;
    for (const Shape& shape : shapes) {
        Canvas c(8, 7);
        EXPECT_EQ(shape(c), 0) << i;
        EXPECT_EQ(c.ops().fillShape(c.ctx), 0) << i;
        EXPECT_EQ(c.ops().frameShape(c.ctx), 0) << i;
        for (std::uint8_t b : c.image.Bytes()) ASSERT_EQ(b, 0) << i;
        ++i;
    }
    Canvas c(8, 7);
    // A null point array with a count of 3 is refused, unlike the null rectangle and centre above.
    EXPECT_EQ(c.ops().polygon(c.ctx, nullptr, 3, ~0u, 0, 0), 3);
}

// Positions whose sums with the origin leave 32 bits are clipped, never written outside.
TEST(ImageDrawShapes, OverflowingPositionsAreClipped) {
    // Added to the corners below, this origin gives INT32_MAX + INT32_MAX and INT32_MIN +
    // INT32_MIN. Signed overflow is undefined in C++, so such sums need a wider type or a clamp
    // first.
    const ImagePoint origin{INT32_MAX, INT32_MIN};
    const ImageRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const ImagePoint centre{INT32_MIN, INT32_MAX};
    const ImageSize radius{INT32_MAX, INT32_MIN};
    const ImagePoint points[4] = {
        {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    const Shape shapes[] = {
        [](Canvas& c) { return c.ops().line(c.ctx, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, ~0u, 0, 0); },
        [](Canvas& c) { return c.ops().line(c.ctx, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().rectangle(c.ctx, &huge, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().ellipse(c.ctx, &centre, &radius, ~0u, 0, 0); },
        [&](Canvas& c) { return c.ops().polygon(c.ctx, points, 4, ~0u, 0, 0); },
    };
    // Checks the results of the shape and fill calls, without and with the origin; frameShape only
    // has to run through. Pixels are checked on the canvas after the loop.
    for (bool moved : {false, true}) {
        int i = 0;
        for (const Shape& shape : shapes) {
            Canvas c(6, 5, 8);  // an 8-bit image: one stray byte past a row would show in the next
            if (moved) c.ops().setOrigin(c.ctx, &origin);
            EXPECT_EQ(shape(c), 0) << i;
            EXPECT_EQ(c.ops().fillShape(c.ctx), 0) << i;
            c.ops().frameShape(c.ctx);
            ++i;
        }
    }
    // The rectangle covers the whole target, and only it (the rows' padding stays 0).
    Canvas c(6, 5, 8);
    c.ops().rectangle(c.ctx, &huge, 0x7F, 0, 0);
    c.ops().fillShape(c.ctx);
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) EXPECT_EQ(c.image.Pixel(x, y), 0x7Fu);
        // Six 8-bit pixels take 6 bytes of an 8-byte row, (48 + 31)/32·4 = 8, so bytes 6 and 7 are
        // padding.
        EXPECT_EQ(c.image.Row(y)[6], 0);
        EXPECT_EQ(c.image.Row(y)[7], 0);
    }
}

TEST(ImageDrawShapes, PlainFillWritesTheColourAtEachDepth) {
    struct Case {
        std::uint32_t depth, colour, stored;
    };
    // With flags 0 the colour is stored unblended, cut to the low bits that the depth holds. At 32
    // bits its top byte is written too, although the format is RGB.
    const Case cases[] = {{32, 0x80123456, 0x80123456},
                          {24, 0x80123456, 0x123456},
                          {16, 0x80123456, 0x3456},
                          {8, 0x80123456, 0x56}};
    for (const Case& k : cases) {
        Canvas c(4, 3, k.depth);
        const ImageRect rect{1, 1, 2, 1};
        c.ops().rectangle(c.ctx, &rect, k.colour, 0, 0);
        ASSERT_EQ(c.ops().fillShape(c.ctx), 0);
        EXPECT_EQ(c.image.Pixel(1, 1), k.stored) << k.depth;
        EXPECT_EQ(c.image.Pixel(2, 1), k.stored) << k.depth;
        EXPECT_EQ(c.image.Pixel(0, 1), 0u) << k.depth;
        EXPECT_EQ(c.image.Pixel(3, 1), 0u) << k.depth;
    }
}

TEST(ImageDrawShapes, OneBitFillSetsTheCoveredBitsOnly) {
    for (std::uint32_t colour : {1u, 0u}) {
        Canvas c(16, 1, 1);
        c.image.FillBytes(colour != 0 ? 0x00 : 0xFF);
        const ImageRect rect{3, 0, 12, 0};
        c.ops().rectangle(c.ctx, &rect, colour, 0, 0);
        ASSERT_EQ(c.ops().fillShape(c.ctx), 0);
        // The leftmost pixel is the highest bit of its byte: columns 3 to 12 take the low five
        // bits of byte 0 and the high five of byte 1. Colour 0 on a background of ones leaves the
        // complement. Pixel cannot read this depth, as it copies whole bytes.
        EXPECT_EQ(c.image.Row(0)[0], colour != 0 ? 0x1F : 0xE0);
        EXPECT_EQ(c.image.Row(0)[1], colour != 0 ? 0xF8 : 0x07);
    }
}

TEST(ImageDrawShapes, BlendFillComposesThePremultipliedColour) {
    struct Case {
        const char* what;
        std::uint32_t depth, format, background, colour;
        std::int32_t transparency;
        std::uint32_t result;
    };
    // The colour is premultiplied, so it is added as it is and its alpha scales only the
    // background. Half transparent: 128 of 256 halves 0xFF804020 to 0x7F402010, the background
    // keeps about half, 0x20081018, and the sum is 0x9F483028.
    const Case cases[] = {
        {"alpha 0 adds", 32, kImageFormatRGB, 0x40102030, 0x00FF0000, 0, 0x40FF2030},
        {"opaque replaces", 32, kImageFormatRGB, 0x40102030, 0xFFFF0000, 0, 0x40FF0000},
        {"opaque replaces, alpha too", 32, kAlphaRGB, 0x40102030, 0xFFFF0000, 0, 0xFFFF0000},
        {"half transparent", 32, kAlphaRGB, 0x40102030, 0xFF804020, 128, 0x9F483028},
        {"fully transparent", 32, kAlphaRGB, 0x40102030, 0xFF804020, 256, 0x40102030},
        {"beyond transparent", 32, kAlphaRGB, 0x40102030, 0xFF804020, 999, 0x40102030},
        {"24 bits", 24, kImageFormatRGB, 0x102030, 0x80804020, 0, 0x885038},
        {"saturates", 24, kImageFormatRGB, 0xF0F0F0, 0x00808080, 0, 0xFFFFFF},
        {"8 bits store plainly", 8, kImageFormatRGB, 0x10, 0x80804020, 0, 0x20},
    };
    // At 24 and 32 bits both flag sets must give the same result, so blending takes precedence
    // over the tone flag.
    for (const Case& k : cases)
        for (std::uint32_t flags : {kShapeBlend, kShapeBlend | kShapeTone}) {
            Canvas c(5, 1, k.depth, k.format);
            for (std::int32_t x = 0; x < 5; ++x) c.image.SetPixel(x, 0, k.background);
            const ImageRect all{0, 0, 4, 0};
            c.ops().rectangle(c.ctx, &all, k.colour, k.transparency, flags);
            // Without the blend, which other depths drop, the tone flag refuses them.
            const bool refused = k.depth == 8 && (flags & kShapeTone) != 0;
            ASSERT_EQ(c.ops().fillShape(c.ctx), refused ? 1 : 0) << k.what;
            for (std::int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(c.image.Pixel(x, 0), refused ? k.background : k.result) << k.what << " " << x;
        }
}

TEST(ImageDrawShapes, ToneFillRemapsTheColourChannels) {
    struct Case {
        std::uint32_t colour, background, result;
    };
    // The colour acts as one parameter per channel: 0x00FF00 inverts green, 0 to 255, and sends
    // red and blue to 127. The background's top byte stays.
    const Case cases[] = {
        {0x000000, 0x12345678, 0x127F7F7F},  // parameter 0: every channel 127
        {0xFFFFFF, 0x12345678, 0x12CBA987},  // parameter 256: inverted
        {0x00FF00, 0x00000000, 0x007FFF7F},
    };
    for (const Case& k : cases)
        for (std::uint32_t depth : {24u, 32u}) {
            Canvas c(3, 1, depth);
            for (std::int32_t x = 0; x < 3; ++x) c.image.SetPixel(x, 0, k.background);
            const ImageRect all{0, 0, 2, 0};
            c.ops().rectangle(c.ctx, &all, k.colour, 0, kShapeTone);
            ASSERT_EQ(c.ops().fillShape(c.ctx), 0);
            // At 24 bits Pixel leaves the top byte 0, so the expected 0x12 is masked off.
            const std::uint32_t mask = depth == 32 ? ~0u : 0xFFFFFF;
            EXPECT_EQ(c.image.Pixel(1, 0), k.result & mask)
                << std::hex << k.colour << " " << std::dec << depth;
        }
    Canvas grey(3, 1, 8);
    const ImageRect all{0, 0, 2, 0};
    grey.ops().rectangle(grey.ctx, &all, 0, 0, kShapeTone);
    EXPECT_EQ(grey.ops().fillShape(grey.ctx), 1);
    EXPECT_EQ(grey.ops().frameShape(grey.ctx), 1);
    for (std::uint8_t b : grey.image.Bytes()) EXPECT_EQ(b, 0);
}

// The SSE2 blend fillers give the bytes of the scalar ones for any colour, transparency and run.
TEST(ImageDrawShapes, Sse2BlendMatchesTheScalarFiller) {
    std::mt19937 random(105);
    for (int i = 0; i < 400; ++i) {
        const bool alpha = i % 2 == 0;
        // Since 37 is odd, both formats meet each width from 1 to 37 within 74 rounds. Widths that
        // are no multiple of 4 leave a remainder beside full SSE2 registers, which hold four
        // pixels.
        const std::int32_t width = 1 + i % 37;
        Canvas a(width, 1, 32, alpha ? kAlphaRGB : kImageFormatRGB),
            b(width, 1, 32, alpha ? kAlphaRGB : kImageFormatRGB);
        a.image.FillRandom(random);
        // A second FillRandom would go on in the sequence and produce other bytes, so b gets a
        // copy.
        std::memcpy(b.image.Row(0), a.image.Row(0), 4 * static_cast<std::size_t>(width));
        const ImageRect all{0, 0, width - 1, 0};
        const std::uint32_t colour = random();
        const std::int32_t transparency = static_cast<std::int32_t>(random() % 300);
        // The fillers take no colour argument; colour and transparency reach them through the
        // context, so the rectangle call must come before them. Transparency runs to 299, past the
        // 256 that already draws nothing.
        a.ops().rectangle(a.ctx, &all, colour, transparency, kShapeBlend);
        b.ops().rectangle(b.ctx, &all, colour, transparency, kShapeBlend);
        // At most width − 1, so the span with its inclusive right end is never empty. Pixels
        // before left must stay as they were copied.
        const std::int32_t left = static_cast<std::int32_t>(random() % width);
        (alpha ? BlendSpan32Alpha : BlendSpan32)(a.ctx, a.image.Row(0), left, width - 1);
        (alpha ? BlendSpan32AlphaSse2 : BlendSpan32Sse2)(b.ctx, b.image.Row(0), left, width - 1);
        ASSERT_EQ(a.image.Bytes(), b.image.Bytes()) << i;
    }
}
