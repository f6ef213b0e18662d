// Images on the platform's device contexts (off-screen surfaces).
#include <algorithm>

#include "foundation/image/image_buffer.h"
#include "foundation/image/image_buffer_layout.h"
#include "platform/surface.h"

namespace {

// The size test must come first: a plain ImageBufferInfo, such as a view from ImageMakeSubImage,
// has no creationFlags to read.
bool IsSurfaceBuffer(const ImageBufferInfo* image) {
    return image->recordSize == kImageBufferSize &&
           (static_cast<const ImageBuffer*>(image)->creationFlags & kImageCreateSurface) != 0;
}

}  // namespace

platform::Surface* ImageGetDC(ImageBufferInfo* image) {
    return image != nullptr && IsSurfaceBuffer(image) ? static_cast<ImageBuffer*>(image)->surface : nullptr;
}

// Draws the inclusive source rectangle, or the whole image when it is null, at x, y. The size is
// that of the drawn result and defaults to the source area's own. Returns 0 on success and 1 on
// failure.
std::int32_t ImageBlitToDC(platform::Surface* deviceContext, const ImageBufferInfo* image, std::int32_t x,
                           std::int32_t y, const ImageSize* size, const ImageRect* sourceRect) {
    if (image == nullptr) return 1;
    const ImageArea from =
        sourceRect != nullptr ? AreaOfRect(*sourceRect) : ImageArea{0, 0, image->width, image->height};
    // An empty source area counts as success, even with a null device context, because this test
    // comes first.
    if (from.width <= 0 || from.height <= 0) return 0;
    const ImageSize to = size != nullptr ? *size : ImageSize{from.width, from.height};
    if (deviceContext == nullptr) return 1;

    platform::BitmapView view;
    if (IsSurfaceBuffer(image)) {
        view = static_cast<const ImageBuffer*>(image)->surface->View();
    } else {
        // The record as a bottom-up bitmap of |pitch| bytes per row: rows that go towards lower
        // addresses start from the lowest one.
        if (!platform::IsPixelDepth(image->bitsPerPixel)) return 1;
        const std::int32_t stride = image->pitch < 0 ? -image->pitch : image->pitch;
        // With a negative pitch the last row has the lowest address, so the bitmap begins there.
        const std::uint8_t* bits = image->pitch < 0 ? ImageRow(image, image->height - 1) : image->pixels;
        // The bitmap width is derived from the stride and so takes in the row padding: a 32-byte
        // stride at 32 bits gives 8 columns even for an image 5 wide. The source area passed to
        // DrawBitmap selects the columns. The palette count is held at 256.
        view = platform::BitmapView{
            bits,
            static_cast<int>(stride * 8 / static_cast<std::int32_t>(image->bitsPerPixel)),
            image->height,
            static_cast<int>(image->bitsPerPixel),
            stride,
            image->palette,
            static_cast<int>(std::min<std::uint32_t>(image->paletteCount, 256))};
    }
    const bool drawn = platform::DrawBitmap(deviceContext, x, y, to.width, to.height, view, from.x, from.y,
                                            from.width, from.height);
    return drawn ? 0 : 1;
}
