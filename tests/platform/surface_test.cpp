/*
 * Draws small bitmaps onto surfaces and reads the pixels back to check depth conversion, clipping
 * and refused arguments. Each drawing test creates its target, draws through a view of a byte
 * array or of another surface, then reads single pixels with the helper, which counts rows from
 * the top. Surfaces are owned through unique_ptr because the factory returns a raw pointer, null
 * when it refuses the size or depth.
 */
#include "platform/surface.h"

#include <memory>

#include <gtest/gtest.h>

using platform::Surface;

namespace {

// Rows are stored bottom-up, so the row is flipped before the stride is applied: in a surface 4
// high, y = 0 reads stored row 3.
std::uint32_t At(Surface& s, int x, int y) {
    return platform::ReadPixel(s.Bits() + (s.Height() - 1 - y) * s.Stride(), static_cast<std::uint32_t>(x),
                               static_cast<std::uint32_t>(s.BitsPerPixel()));
}

}  // namespace

TEST(Surface, DrawConvertsEveryDepthToThirtyTwoBits) {
    const std::uint32_t palette[2] = {0x0000FF, 0x00FF00};
    struct Case {
        int bpp;
        std::uint8_t bytes[4];
        std::uint32_t expected;
    };
    const Case cases[] = {
        {32, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {24, {0x33, 0x22, 0x11, 0}, 0x112233},
        {16, {0x1F, 0x7C, 0, 0}, 0xFF00FF},  // 5-5-5: red and blue at full
        {8, {1, 0, 0, 0}, 0x00FF00},
        {8, {7, 0, 0, 0}, 0},            // beyond the palette
        {4, {0x10, 0, 0, 0}, 0x00FF00},  // high nibble first
        {1, {0x80, 0, 0, 0}, 0x00FF00},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Surface> target(Surface::Create(2, 1, 32));
        const platform::BitmapView source{c.bytes, 1, 1, c.bpp, 4, palette, 2};
        ASSERT_TRUE(platform::DrawBitmap(target.get(), 1, 0, 1, 1, source, 0, 0, 1, 1)) << c.bpp;
        EXPECT_EQ(At(*target, 1, 0), c.expected) << c.bpp;
        // The pixel left of the destination stays 0, which shows that the draw neither spilled
        // over nor started a column early.
        EXPECT_EQ(At(*target, 0, 0), 0u);
    }
}

TEST(Surface, DrawLeavesOutWhatLiesOutsideEitherPicture) {
    std::unique_ptr<Surface> target(Surface::Create(4, 4, 8));
    std::unique_ptr<Surface> source(Surface::Create(3, 3, 8));
    for (int i = 0; i < 3; ++i)
        std::fill_n(source->Bits() + i * source->Stride(), 3, static_cast<std::uint8_t>(9));
    // Partly above and left of the target, and reading past the source's edge.
    ASSERT_TRUE(platform::DrawBitmap(target.get(), -1, -1, 4, 4, source->View(), 0, 0, 4, 4));
    // The draw covers target -1..2 and each target pixel t reads source t + 1. Targets 0 and 1
    // read source 1 and 2, while target 2 would read source 3, past the edge, so 2 x 2 pixels
    // change.
    int drawn = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) drawn += At(*target, x, y) == 9;
    }
    EXPECT_EQ(drawn, 4);  // source pixels 1..2 in each direction land on 0..1
    std::unique_ptr<Surface> deep(Surface::Create(4, 4, 24));
    // A 24-bit target refuses the 8-bit source, although an 8-bit target has just accepted it.
    EXPECT_FALSE(platform::DrawBitmap(deep.get(), 0, 0, 1, 1, source->View(), 0, 0, 1, 1));
    EXPECT_EQ(Surface::Create(0, 4, 32), nullptr);
    EXPECT_EQ(Surface::Create(4, 4, 12), nullptr);
    // At 4 bytes a pixel this width needs a row of about 8 GiB, more than an int can count, so
    // creation has to fail and not wrap to a small size.
    EXPECT_EQ(Surface::Create(0x7FFFFFFF, 4, 32), nullptr);
}
