/*
 * Checks buffers whose pixels live in a platform surface, and drawing buffers onto surfaces.
 * Surface memory starts with the bottom display row, whereas a new buffer starts with its top row,
 * so the tests flip buffers before drawing to make the two directions agree. Results are read back
 * from the target in display coordinates.
 */
#include <memory>

#include <gtest/gtest.h>

#include "foundation/image/image_buffer.h"
#include "platform/surface.h"

namespace {

// The pixel at display row y (top = 0) of a surface.
std::uint32_t SurfacePixel(platform::Surface& s, int x, int y) {
    // Display row 0 is the last row in memory: at height 8 it lies 7 strides after the first.
    return platform::ReadPixel(s.Bits() + (s.Height() - 1 - y) * s.Stride(), static_cast<std::uint32_t>(x),
                               static_cast<std::uint32_t>(s.BitsPerPixel()));
}

}  // namespace

TEST(ImageSurface, SurfaceBuffersHaveADeviceContextOverTheirPixels) {
    ImageBuffer* image =
        ImageCreateBuffer(kImageFormatRGB | kImageFormatPalette, 10, 4, 8, kImageCreateSurface);
    ASSERT_NE(image, nullptr);
    platform::Surface* dc = ImageGetDC(image);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(image->creationFlags & kImageCreateSurface, kImageCreateSurface);
    // The surface spans the padded row, not the 10 pixels asked for: 16 × 8 / 8 = 16.
    EXPECT_EQ(dc->Width(), 16);  // pitch × 8 / depth
    EXPECT_EQ(dc->Height(), 5);
    // The spare row is the first in surface memory, so the image starts one row further on.
    EXPECT_EQ(image->pixels, dc->Bits() + image->pitch);
    ImageRelease(image);

    std::unique_ptr<ImageBuffer, decltype(&ImageRelease)> plain(
        ImageCreateBuffer(kImageFormatRGB, 4, 4, 32, 0), &ImageRelease);
    EXPECT_EQ(ImageGetDC(plain.get()), nullptr);
    EXPECT_EQ(ImageGetDC(nullptr), nullptr);
}

TEST(ImageSurface, BlitDrawsRecordsTopRowFirstWhenTheirRowsRunDownwards) {
    std::unique_ptr<platform::Surface> target(platform::Surface::Create(8, 8, 32));
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB | kImageFormatPalette, 2, 2, 8, 0);
    image->palette[1] = 0x102030;
    image->palette[2] = 0x405060;
    ImageFlipVertical(image);  // rows towards lower addresses, as a device context keeps them
    ImageSetPixel(image, 0, 0, 1);
    ImageSetPixel(image, 1, 1, 2);
    // Pixel (0, 0) lands on (3, 4) and (1, 1) on (4, 5); values pass through the palette on the
    // way.
    ASSERT_EQ(ImageBlitToDC(target.get(), image, 3, 4, nullptr, nullptr), 0);
    EXPECT_EQ(SurfacePixel(*target, 3, 4), 0x102030u);
    EXPECT_EQ(SurfacePixel(*target, 4, 5), 0x405060u);
    EXPECT_EQ(SurfacePixel(*target, 4, 4), 0u);

    // Stretched to twice the size, and a source rectangle of one pixel.
    const ImageSize doubled{4, 4};
    // Each source pixel covers a 2 × 2 square, so (1, 1) still shows source pixel (0, 0).
    ASSERT_EQ(ImageBlitToDC(target.get(), image, 0, 0, &doubled, nullptr), 0);
    EXPECT_EQ(SurfacePixel(*target, 1, 1), 0x102030u);
    EXPECT_EQ(SurfacePixel(*target, 3, 3), 0x405060u);
    const ImageRect one{1, 1, 1, 1};
    ASSERT_EQ(ImageBlitToDC(target.get(), image, 7, 7, nullptr, &one), 0);
    EXPECT_EQ(SurfacePixel(*target, 7, 7), 0x405060u);

    const ImageRect empty{1, 1, 0, 0};
    // Nothing to draw counts as success, while a null target is an error.
    EXPECT_EQ(ImageBlitToDC(target.get(), image, 0, 0, nullptr, &empty), 0);
    EXPECT_EQ(ImageBlitToDC(nullptr, image, 0, 0, nullptr, nullptr), 1);
    std::unique_ptr<platform::Surface> grey(platform::Surface::Create(8, 8, 16));
    EXPECT_EQ(ImageBlitToDC(grey.get(), image, 0, 0, nullptr, nullptr), 1);  // no conversion to 16 bits
    ImageRelease(image);
}

TEST(ImageSurface, BlitFromASurfaceBufferCopiesItsDeviceContext) {
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, 3, 3, 32, kImageCreateSurface);
    // Flipping puts buffer row 0 at surface memory row 3, which is display row 0 of the four.
    ImageFlipVertical(image);
    ImageSetPixel(image, 2, 0, 0xFF00FF);
    std::unique_ptr<platform::Surface> target(platform::Surface::Create(4, 4, 32));
    // The device context shows the buffer's rows from its top row on.
    ASSERT_EQ(ImageBlitToDC(target.get(), image, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(SurfacePixel(*target, 2, 0), 0xFF00FFu);
    ImageRelease(image);
}
