/*
 * Checks three pixel operations against values worked out by hand: doubling an image, blending
 * premultiplied pixels and splitting an image into colour and alpha. ImageEnlarge2xAs is told
 * which form to use, so the plain interpolating form can serve as the reference for the SSE2 one.
 * ImageEnlarge2x chooses by the global processor flags instead, and the test that changes them
 * puts the saved value back at its end. Images that do not fit must be refused with a non-zero
 * result.
 */
#include "graphics/tone/image_operations.h"

#include <gtest/gtest.h>

#include "foundation/system/processor.h"

#include "tests/graphics/test_images.h"

// Source 2×2: A B / C D, chosen so that averages of odd sums show the rounding up.
TEST(ImageEnlarge2x, DuplicatesOrInterpolatesByForm) {
    const std::uint32_t a = 0x04030201, b = 0x08070605, c = 0x02020202, d = 0xFF000000;
    TestImage src(2, 2, 32);
    src.SetPixel(0, 0, a);
    src.SetPixel(1, 0, b);
    src.SetPixel(0, 1, c);
    src.SetPixel(1, 1, d);
    const std::uint32_t ab = 0x06050403, cd = 0x81010101, ac = 0x03030202, bd = 0x84040303;
    // The order of averaging matters: the lowest byte gives (3 + 1) / 2 = 2 this way, but going by
    // ac and bd would give (2 + 3 + 1) / 2 = 3.
    const std::uint32_t abcd = 0x44030302;  // avg(ab, cd) of the rows, rounded up
    const std::uint32_t duplicated[4][4] = {{a, a, b, b}, {a, a, b, b}, {c, c, d, d}, {c, c, d, d}};
    // The last source column and row have no neighbour to average with, so they are repeated in
    // that direction.
    const std::uint32_t interpolated[4][4] = {
        {a, a, ab, b}, {ac, ac, abcd, bd}, {c, c, cd, d}, {c, c, cd, d}};
    for (int variant = 0; variant < 3; ++variant) {
        const bool interpolate = variant > 0;
        TestImage dst(4, 4, 32);
        ASSERT_EQ(ImageEnlarge2xAs(dst.Info(), src.Info(), interpolate, variant == 2), 0);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(dst.Pixel(x, y), (interpolate ? interpolated : duplicated)[y][x])
                    << interpolate << " " << x << "," << y;
    }
}

TEST(ImageEnlarge2x, OtherDepthsAreAlwaysDuplicated) {
    for (std::uint32_t depth : {8u, 16u, 24u}) {
        TestImage src(3, 1, depth), dst(6, 2, depth);
        for (std::int32_t x = 0; x < 3; ++x) src.SetPixel(x, 0, 0x101010u * (x + 1) + 1);
        ASSERT_EQ(ImageEnlarge2xAs(dst.Info(), src.Info(), true, true), 0) << depth;
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 6; ++x) EXPECT_EQ(dst.Pixel(x, y), src.Pixel(x / 2, 0)) << depth;
    }
}

TEST(ImageEnlarge2x, Sse2RowsMatchTheInterpolatingReference) {
    std::mt19937 random(2);
    // Some widths are no multiple of four, the number of pixels in a 16-byte SSE2 register, so the
    // leftover pixels of a row are compared as well.
    for (std::int32_t width : {1, 2, 3, 4, 5, 8, 9, 31, 64}) {
        TestImage src(width, 5, 32, kImageFormatRGB, true), reference(2 * width, 10, 32),
            fast(2 * width, 10, 32);
        src.FillRandom(random);
        ASSERT_EQ(ImageEnlarge2xAs(reference.Info(), src.Info(), true, false), 0);
        ASSERT_EQ(ImageEnlarge2xAs(fast.Info(), src.Info(), true, true), 0);
        EXPECT_EQ(fast.Bytes(), reference.Bytes()) << width;
    }
}

TEST(ImageEnlarge2x, RefusesAnythingButTwiceTheSize) {
    // Each target breaks one rule: 7 is not twice 3, 5 is not twice 2, 24 bits differ from 32, and
    // 4-bit images are refused even at the right size.
    TestImage src(3, 2, 32), wide(7, 4, 32), tall(6, 5, 32), shallow(6, 4, 24), bits(6, 4, 4),
        bitsSrc(3, 2, 4);
    EXPECT_EQ(ImageEnlarge2x(wide.Info(), src.Info()), 3);
    EXPECT_EQ(ImageEnlarge2x(tall.Info(), src.Info()), 3);
    EXPECT_EQ(ImageEnlarge2x(shallow.Info(), src.Info()), 3);
    EXPECT_EQ(ImageEnlarge2x(bits.Info(), bitsSrc.Info()), 3);
}

TEST(ImageBlendPremultiplied, ComposesPixelBOverPixelA) {
    struct Case {
        std::uint32_t a, b, result;
    };
    // The colours agree with b + a * (255 - alpha of b) / 256, rounded: in the first case 128 *
    // 127 / 256 = 63.5 becomes 0x40, and red adds 0x40 to reach 0x80.
    const Case cases[] = {
        {0xFF808080, 0x80400000, 0xFF804040},  // half-transparent red over opaque grey
        {0x00000000, 0x00000000, 0x01000000},  // (255 × 255)/256 rounds to 254
        {0xFFFFFFFF, 0x01FF0000, 0xFFFFFDFD},  // red held at 255
        {0x12345678, 0xFF000000, 0xFF000000},  // opaque b hides a
        {0x80402010, 0x00000000, 0x80402010},  // transparent black b leaves a (alpha rounds back to 0x80)
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageBlendPremultiplied(c.a, c.b), c.result) << std::hex << c.a << " " << c.b;
}

TEST(ImageSplitAlpha, SeparatesColourAndAlpha) {
    // With flag 1, alpha 0x80 doubles 0x64 to 0xC8, while alpha 0x40 would take 0x64 to 400, which
    // is held at 255.
    const std::uint32_t pixels[4] = {0x80006432, 0xFF112233, 0x00445566, 0x40000064};
    // Colour with flag 1: divided by alpha (at most 255); alpha 255 copied; alpha 0 left alone.
    const std::uint32_t divided[4] = {0x8000C864, 0xFF112233, 0xEEEEEEEE, 0x400000FF};
    TestImage src(4, 1, 32);
    for (std::int32_t x = 0; x < 4; ++x) src.SetPixel(x, 0, pixels[x]);
    for (std::uint32_t flags : {0u, 1u}) {
        TestImage colour(4, 1, 32), alpha(4, 1, 8);
        // The filler shows whether a pixel was written: with flag 1 the one of alpha 0 must still
        // read 0xEEEEEEEE.
        colour.FillBytes(0xEE);
        ASSERT_EQ(ImageSplitAlpha(colour.Info(), alpha.Info(), src.Info(), flags), 0);
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(colour.Pixel(x, 0), flags != 0 ? divided[x] : pixels[x]) << flags << " " << x;
            EXPECT_EQ(alpha.Pixel(x, 0), pixels[x] >> 24);
        }
    }
    TestImage colour24(4, 1, 24);
    ASSERT_EQ(ImageSplitAlpha(colour24.Info(), nullptr, src.Info(), 1), 0);
    EXPECT_EQ(colour24.Pixel(0, 0), 0x00C864u);
}

TEST(ImageSplitAlpha, RefusesImagesThatDoNotFit) {
    // One misfit per call: a source without alpha, a width of 3 for 4, a wrong colour or alpha
    // depth, and an alpha plane one row short.
    TestImage src(4, 2, 32), src24(4, 2, 24), small(3, 2, 32), alpha16(4, 2, 16), alpha(4, 1, 8),
        colour8(4, 2, 8);
    EXPECT_EQ(ImageSplitAlpha(nullptr, nullptr, src24.Info(), 0), 1);
    EXPECT_EQ(ImageSplitAlpha(small.Info(), nullptr, src.Info(), 0), 1);
    EXPECT_EQ(ImageSplitAlpha(colour8.Info(), nullptr, src.Info(), 0), 1);
    EXPECT_EQ(ImageSplitAlpha(nullptr, alpha16.Info(), src.Info(), 0), 1);
    EXPECT_EQ(ImageSplitAlpha(nullptr, alpha.Info(), src.Info(), 0), 1);
}

TEST(ImageEnlarge2x, FormFollowsTheProcessorFlags) {
    const std::uint32_t saved = GetProcessorFlags();
    TestImage src(2, 1, 32), dst(4, 2, 32);
    src.SetPixel(0, 0, 0x00000000);
    src.SetPixel(1, 0, 0x00000003);
    struct Case {
        std::uint32_t flags, between;
    };
    for (const Case c : {Case{0, 3}, Case{kProcessorSSE, 2}}) {  // duplicated, or (0 + 3 + 1) / 2
        // ImageEnlarge2x has to follow the flags as they are at each call, not a choice made once.
        g_processorFlags.store(c.flags);
        ASSERT_EQ(ImageEnlarge2x(dst.Info(), src.Info()), 0);
        EXPECT_EQ(dst.Pixel(2, 0), c.between) << c.flags;
    }
    g_processorFlags.store(saved);
}
