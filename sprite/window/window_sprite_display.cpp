// Where the buffer is shown in the window, the mapping between client and buffer coordinates, and
// the window's shape and layered output.
#include <algorithm>

#include "graphics/window/window.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"

// The flip is applied only to images whose rows lie in plain memory with a positive pitch. One
// with its own surface, or with a pitch of zero or less, keeps the row order the base gave it, and
// a null result is passed on.
ImageBuffer* VWindowSpriteInterface::CreateImage(std::uint32_t formatType, std::int32_t width,
                                                 std::int32_t height, std::uint32_t bitsPerPixel,
                                                 std::uint32_t flags) {
    ImageBuffer* image = VSpriteInterface::CreateImage(formatType, width, height, bitsPerPixel, flags);
    if (image != nullptr && image->surface == nullptr && image->pitch > 0) ImageFlipVertical(image);
    return image;
}

void VWindowSpriteInterface::SetDisplayRect(const ImagePoint* position, const ImageSize* size) {
    bool changed = false;
    // Both pointers are needed for a stretched display; if either is null the buffer is shown
    // unscaled and the stored rectangle is ignored.
    if (position != nullptr && size != nullptr) {
        // Compared before the fields are overwritten below, so that setting the same rectangle
        // again causes no repaint.
        changed = !m_bStretched || m_displayPosition.x != position->x || m_displayPosition.y != position->y ||
                  m_displaySize.width != size->width || m_displaySize.height != size->height;
        m_bStretched = true;
        m_displayPosition = *position;
        m_displaySize = *size;
        const ImageBuffer* image = GetImage();
        if (m_pDisplay != nullptr && image != nullptr &&
            (m_surfaceSize.width != image->width || m_surfaceSize.height != image->height)) {
            // The off-screen surface follows the buffer's size, not the display size. Paint makes
            // the same check, because the buffer can change between calls.
            m_pDisplay->PrepareOffscreenSurface(image->width, image->height);
            m_surfaceSize = ImageSize{image->width, image->height};
            changed = true;
        }
    } else {
        changed = m_bStretched;
        m_bStretched = false;
    }
    const platform::WindowHandle handle = Handle();
    if (changed && handle != 0) platform::InvalidateRect(handle, nullptr);
}

// Takes off the display offset, then scales by buffer size over display size. With a buffer 320
// wide shown 640 wide at x 10, client x 110 gives 100 * 320 / 640 = 50. The product is formed in
// 64 bits so that large coordinates do not overflow before the division.
ImagePoint VWindowSpriteInterface::ClientToBuffer(ImagePoint point) const {
    const ImageBuffer* image = GetImage();
    // The display size is the divisor here, so a zero width or height returns the point unchanged,
    // as do an unscaled display and a buffer under two pixels in either direction.
    if (!m_bStretched || image == nullptr || image->width < 2 || image->height < 2 ||
        m_displaySize.width == 0 || m_displaySize.height == 0) {
        return point;
    }
    return ImagePoint{static_cast<std::int32_t>(std::int64_t{point.x - m_displayPosition.x} * image->width /
                                                m_displaySize.width),
                      static_cast<std::int32_t>(std::int64_t{point.y - m_displayPosition.y} * image->height /
                                                m_displaySize.height)};
}

// Scales first and adds the offset afterwards: buffer x 50 gives 50 * 640 / 320 + 10 = 110 in the
// same setup. Division drops the fraction, so a display smaller than the buffer does not map back
// exactly: at half size, buffer x 11 becomes 5, which returns as 10.
ImagePoint VWindowSpriteInterface::BufferToClient(ImagePoint point) const {
    const ImageBuffer* image = GetImage();
    if (!m_bStretched || image == nullptr || image->width < 2 || image->height < 2) return point;
    return ImagePoint{
        static_cast<std::int32_t>(std::int64_t{point.x} * m_displaySize.width / image->width) +
            m_displayPosition.x,
        static_cast<std::int32_t>(std::int64_t{point.y} * m_displaySize.height / image->height) +
            m_displayPosition.y};
}

// Without a window the point is taken as client coordinates already.
ImagePoint VWindowSpriteInterface::ScreenToBuffer(ImagePoint point) {
    platform::Point p{point.x, point.y};
    if (VWindow* window = GetWindow()) window->ScreenToClient(&p);
    return ClientToBuffer({p.x, p.y});
}

ImagePoint VWindowSpriteInterface::BufferToScreen(ImagePoint point) {
    const ImagePoint client = BufferToClient(point);
    platform::Point p{client.x, client.y};
    if (VWindow* window = GetWindow()) window->ClientToScreen(&p);
    return ImagePoint{p.x, p.y};
}

// Windows here blend with what lies behind them only as a whole, with one constant alpha: a
// buffer with per-pixel alpha cannot be shown that way, and such a window keeps its normal
// painting. The buffer itself is painted as usual either way.
std::int32_t VWindowSpriteInterface::EnableLayeredWindow(bool enable) {
    VWindow* window = GetWindow();
    if (!enable) {
        if (window != nullptr) {
            // Only the layered bit is cleared; the other extended styles stay as they are.
            window->SetExStyle(window->GetExStyle() & ~platform::WS_EX_LAYERED);
            if (m_bLayered) platform::SetWindowOpacity(window->GetHandle(), 255);
        }
        m_bLayered = false;
        return 0;
    }
    const ImageBuffer* buffer = GetImage();
    // A refusal here changes nothing, so a window that is already layered stays so.
    if (window == nullptr || buffer == nullptr || (buffer->formatType & kImageFormatAlpha) != 0) return 1;
    m_constantAlpha = 255;
    // Set before the call because UpdateLayeredWindow refuses to work while the flag is off; a
    // failure takes it back. The style bit follows only once the opacity was accepted.
    m_bLayered = true;
    if (UpdateLayeredWindow() != 0) {
        m_bLayered = false;
        return 1;
    }
    window->SetExStyle(window->GetExStyle() | platform::WS_EX_LAYERED);
    return 0;
}

std::int32_t VWindowSpriteInterface::SetLayeredTransparency(std::int32_t transparency) {
    if (GetWindow() == nullptr || !m_bLayered) return 1;
    // 255 for 0, 128 for 127 and 128, 1 for 255, and invisible from 256 (a negative value too).
    m_constantAlpha = static_cast<std::uint32_t>(transparency) >= 256
                          ? 0
                          : static_cast<std::uint8_t>((transparency >> 7) - transparency - 1);
    return UpdateLayeredWindow();
}

std::int32_t VWindowSpriteInterface::UpdateLayeredWindow() {
    VWindow* window = GetWindow();
    if (window == nullptr || !m_bLayered) return 1;
    return platform::SetWindowOpacity(window->GetHandle(), m_constantAlpha) ? 0 : 1;
}

bool VWindowSpriteInterface::SetWindowShape(const ImageBufferInfo* image, std::uint32_t threshold) {
    VWindow* window = GetWindow();
    // CreateRegionFromImage reads the image without a test of its own, so null has to stop here.
    if (window == nullptr || image == nullptr) return false;
    const std::vector<platform::Rect> region = CreateRegionFromImage(image, threshold);
    return window->SetWindowRgn(&region, true);
}

std::vector<platform::Rect> CreateRegionFromImage(const ImageBufferInfo* image, std::uint32_t threshold) {
    const std::uint32_t format = image->formatType;
    // The three tests are tried in this order in the lambda below: an image with 32-bit alpha is
    // judged by alpha even if it also has a key colour.
    const bool alpha = (format & kImageFormatAlpha) != 0 && image->bitsPerPixel == 32;
    const bool grey = format == kImageFormatGrey;
    const bool key = (format & kImageFormatKeyColour) != 0 && image->bitsPerPixel >= 8;
    if (!alpha && !grey && !key) return {platform::Rect{0, 0, image->width, image->height}};
    const auto visible = [&](std::int32_t x, std::int32_t y) {
        const std::uint32_t pixel = ImageGetPixel(image, x, y);
        // A threshold of 0 makes every pixel of an alpha or grey image visible.
        if (alpha) return (pixel >> 24) >= threshold;
        if (grey) return (pixel & 0xFF) >= threshold;
        return pixel != image->flags;  // the record's last word holds the key palette index
    };
    std::vector<platform::Rect> closed;
    std::vector<platform::Rect> open;  // rectangles that reach the row above
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::vector<platform::Rect> row;
        for (std::int32_t x = 0; x < image->width;) {
            if (!visible(x, y)) {
                ++x;
                continue;
            }
            const std::int32_t left = x;
            while (x < image->width && visible(x, y)) ++x;
            // A run continues a rectangle only when both edges match. Runs 2 to 5 in rows 0 and 1
            // become one rectangle with top 0 and bottom 2; a run 2 to 6 in row 2 starts a new
            // one.
            const auto above = std::find_if(open.begin(), open.end(), [&](const platform::Rect& r) {
                return r.left == left && r.right == x;
            });
            if (above != open.end()) {
                // Copied first, since erasing makes the iterator invalid. Erasing also leaves in
                // the open list only those rectangles that this row does not continue.
                platform::Rect grown = *above;
                grown.bottom = y + 1;
                open.erase(above);
                row.push_back(grown);
            } else {
                row.push_back(platform::Rect{left, y, x, y + 1});
            }
        }
        closed.insert(closed.end(), open.begin(), open.end());
        open = std::move(row);
    }
    // Rectangles that reach the last row are still open at this point. An image with no visible
    // pixel gives an empty list.
    closed.insert(closed.end(), open.begin(), open.end());
    return closed;
}
