/*
 * Shows an image in a window, either straight from its own rows or by way of a 32-bit surface.
 * DrawImage cuts the source rectangle to the image, works out the destination and then chooses the
 * path; if the image cannot be drawn into the surface, it falls back to the direct one. The lock
 * covers the prepared surface from its choice to the end of the presentation, so
 * PrepareOffscreenSurface and Close cannot release it while it is in use.
 */
#include "graphics/display/draw_image.h"

#include <algorithm>

VZRDrawImage::~VZRDrawImage() {
    Close();
}

int VZRDrawImage::Initialize() {
    return 0;
}

int VZRDrawImage::Close() {
    platform::CriticalSectionGuard guard(m_lock);
    m_pPrepared.reset();
    return 0;
}

std::unique_ptr<platform::Surface> VZRDrawImage::CreateOffscreenSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::unique_ptr<platform::Surface>(platform::Surface::Create(width, height, 32));
}

int VZRDrawImage::PrepareOffscreenSurface(int width, int height) {
    // The new surface is made before the lock is taken, so drawing in other threads is held up
    // only for the exchange. If it cannot be made, the old one is still dropped and later calls
    // without a surface of their own draw directly.
    std::unique_ptr<platform::Surface> surface = CreateOffscreenSurface(width, height);
    platform::CriticalSectionGuard guard(m_lock);
    m_pPrepared = std::move(surface);
    return 0;
}

bool VZRDrawImage::IsMostlyVisible(platform::WindowHandle window) {
    platform::Rect client;
    if (!platform::GetClientRect(window, &client)) return false;
    platform::Point origin{0, 0};
    platform::ClientToScreen(window, &origin);
    const platform::MonitorInfo screen = platform::MonitorFromRect(
        platform::Rect{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()});
    const long long width =
        std::min(origin.x + client.Width(), screen.monitor.right) - std::max(origin.x, screen.monitor.left);
    const long long height =
        std::min(origin.y + client.Height(), screen.monitor.bottom) - std::max(origin.y, screen.monitor.top);
    // Both sides must be positive before they are multiplied, as two negative overlaps would give
    // a positive area.
    const long long visible = width > 0 && height > 0 ? width * height : 0;
    // Exactly half is enough: for a client area of 800 × 600 with 400 columns on the screen, 2 *
    // 240000 >= 480000 holds.
    return 2 * visible >= static_cast<long long>(client.Width()) * client.Height();
}

int VZRDrawImage::DrawImage(platform::WindowHandle window, const ImageBufferInfo* image, int x, int y,
                            const ImageSize* size, const ImageRect* sourceRect, std::uint32_t flags,
                            platform::Surface* surface) {
    if (image == nullptr) return 0;
    ImageRect source{0, 0, image->width - 1, image->height - 1};
    if (sourceRect != nullptr) {
        source.left = std::max(sourceRect->left, 0);
        source.top = std::max(sourceRect->top, 0);
        source.right = std::min(sourceRect->right, image->width - 1);
        source.bottom = std::min(sourceRect->bottom, image->height - 1);
    }
    // The limits above can turn the rectangle inside out when it lies wholly outside the image;
    // that is caught here, before any size is computed from it.
    if (source.right < source.left || source.bottom < source.top) return 1;
    const int sourceWidth = source.right - source.left + 1, sourceHeight = source.bottom - source.top + 1;
    // Without a given size the target is the rectangle after cutting, whose corner still goes to
    // (x, y): a source that starts at -10 is shown from column 0 at x, not at x + 10.
    const ImageSize target = size != nullptr ? *size : ImageSize{sourceWidth, sourceHeight};
    const bool stretched = target.width != sourceWidth || target.height != sourceHeight;
    // The source rectangle includes its last column and row while the platform's ends just after
    // them, hence the + 1: columns 0 to 99 become 0 to 100.
    const platform::Rect shown{source.left, source.top, source.right + 1, source.bottom + 1};
    const platform::Rect destination{x, y, x + target.width, y + target.height};

    platform::CriticalSectionGuard guard(m_lock);
    if (surface == nullptr) surface = m_pPrepared.get();
    // The tests run in this order so that the image is copied into the surface only when that path
    // is wanted and the window is visible enough.
    if (surface != nullptr && (stretched || (flags & kDrawImageWaitVerticalBlank)) &&
        IsMostlyVisible(window) && ImageBlitToDC(surface, image, 0, 0, nullptr, nullptr) == 0) {
        // The surface's rows lie bottom-up.
        platform::Presentation p;
        // The top row is the last one in memory and the pitch is negative: with 100 rows of 400
        // bytes, it starts at byte 39600 and each next row lies 400 bytes lower.
        p.image.topRow =
            surface->Bits() + static_cast<std::ptrdiff_t>(surface->Height() - 1) * surface->Stride();
        p.image.pitch = -static_cast<std::ptrdiff_t>(surface->Stride());
        p.image.width = surface->Width();
        p.image.height = surface->Height();
        p.dirty = shown;
        p.source = shown;
        p.destination = destination;
        return platform::Present(window, p) ? 0 : 1;
    }
    // The image is read as the surface path reads it (a device-independent bitmap): the rows of a
    // record with a positive pitch go up from its first one, so both paths show the same picture.
    platform::Presentation p;
    p.image.topRow = image->pitch > 0
                         ? image->pixels + static_cast<std::ptrdiff_t>(image->height - 1) * image->pitch
                         : image->pixels;
    p.image.pitch = image->pitch > 0 ? -static_cast<std::ptrdiff_t>(image->pitch) : image->pitch;
    p.image.width = image->width;
    p.image.height = image->height;
    p.image.bitsPerPixel = static_cast<int>(image->bitsPerPixel);
    p.image.palette = image->palette;
    p.image.paletteCount = static_cast<int>(image->paletteCount);
    p.dirty = shown;
    p.source = shown;
    p.destination = destination;
    return platform::Present(window, p) ? 0 : 1;
}
