/*
 * Holds pixel buffers of 1 to 32 bits a pixel and draws one bitmap into another with scaling. Rows
 * are stored bottom row first, while the drawing coordinates count from the top, so DrawBitmap
 * turns each row number round. It works on a BitmapView, which borrows a surface's bits and
 * palette, and moves each pixel through ReadPixel and WritePixel, with ToColour between them when
 * the depths differ.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

bool IsPixelDepth(std::uint32_t bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// The caller keeps x inside the row; nothing here checks it. An unknown depth reads as 0.
std::uint32_t ReadPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bpp) {
    switch (bpp) {
        case 32: {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), 4);
            return v;
        }
        case 24: {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
        }
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * static_cast<std::size_t>(x), 2);
            return v;
        }
        case 8:
            return row[x];
        case 4:
            // The even pixel is in the high half of the byte: x = 3 reads the low half of byte 1.
            return (x & 1) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
            return (row[x / 8] >> (7 - (x & 7))) & 1;
        default:
            return 0;
    }
}

// Bits that do not fit the depth are dropped: at 24 bits 0x11223344 is stored as 44 33 22. Below 8
// bits the other pixels in the same byte are kept.
void WritePixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bpp, std::uint32_t value) {
    switch (bpp) {
        case 32:
            std::memcpy(row + 4 * static_cast<std::size_t>(x), &value, 4);
            break;
        case 24: {
            std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            break;
        }
        case 16: {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(row + 2 * static_cast<std::size_t>(x), &v, 2);
            break;
        }
        case 8:
            row[x] = static_cast<std::uint8_t>(value);
            break;
        case 4: {
            std::uint8_t& b = row[x / 2];
            b = (x & 1) == 0 ? static_cast<std::uint8_t>((b & 0x0F) | ((value & 0x0F) << 4))
                             : static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F));
            break;
        }
        case 1: {
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            std::uint8_t& b = row[x / 8];
            b = (value & 1) != 0 ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
            break;
        }
        default:
            break;
    }
}

// Returns a zeroed surface that the caller owns, or null for a bad size or depth or when the
// buffer cannot be had.
Surface* Surface::Create(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0 || !IsPixelDepth(static_cast<std::uint32_t>(bitsPerPixel))) return nullptr;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which gives 16
    // bytes.
    const std::int64_t stride = (static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t bytes = stride * height;
    if (stride > INT32_MAX || bytes > INT32_MAX) return nullptr;
    // aligned_alloc is given a multiple of its alignment, so 20 bytes become 32.
    const std::size_t allocation = (static_cast<std::size_t>(bytes) + 15) / 16 * 16;
    void* bits = std::aligned_alloc(16, allocation);
    if (bits == nullptr) return nullptr;
    std::memset(bits, 0, allocation);
    auto* surface = new Surface;
    surface->bits_ = static_cast<std::uint8_t*>(bits);
    surface->width_ = width;
    surface->height_ = height;
    surface->bitsPerPixel_ = bitsPerPixel;
    surface->stride_ = static_cast<int>(stride);
    return surface;
}

Surface::~Surface() {
    std::free(bits_);
}

// The entries are copied, so the caller may free them; they must number at least count, or 256 if
// count is larger.
void Surface::SetPalette(const std::uint32_t* entries, int count) {
    paletteCount_ = std::clamp(count, 0, 256);
    std::copy(entries, entries + paletteCount_, palette_);
}

// The view borrows the bits and palette and must not outlive the surface.
BitmapView Surface::View() const {
    return BitmapView{bits_, width_, height_, bitsPerPixel_, stride_, palette_, paletteCount_};
}

namespace {

// A source pixel as 0xAARRGGBB.
std::uint32_t ToColour(std::uint32_t value, const BitmapView& source) {
    switch (source.bitsPerPixel) {
        case 32:
        case 24:
            return value;
        case 16: {
            // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255
            // and 16 becomes 132.
            auto expand = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
            return expand((value >> 10) & 31) << 16 | expand((value >> 5) & 31) << 8 | expand(value & 31);
        }
        default:
            // An index beyond the palette gives 0.
            return static_cast<int>(value) < source.paletteCount && source.palette != nullptr
                       ? source.palette[value]
                       : 0;
    }
}

}  // namespace

// Differing depths are drawn only onto a 32-bit target; equal depths copy raw values, so palettes
// are not compared. An empty rectangle counts as success.
bool DrawBitmap(Surface* target, int x, int y, int width, int height, const BitmapView& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight) {
    if (target == nullptr || source.bits == nullptr) return false;
    const int depth = target->BitsPerPixel();
    const bool convert = depth != source.bitsPerPixel;
    if (convert && depth != 32) return false;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return true;
    const BitmapView to = target->View();
    // Clipping to the target first keeps the loops inside its buffer.
    const int top = std::max(y, 0), bottom = std::min<std::int64_t>(std::int64_t{y} + height, to.height);
    const int left = std::max(x, 0), right = std::min<std::int64_t>(std::int64_t{x} + width, to.width);
    for (int ty = top; ty < bottom; ++ty) {
        // Picks the nearest source row at or before the scaled position: 2 rows drawn over 4 give
        // 0, 0, 1, 1. Counting from the unclipped y keeps the picture in place when its top is cut
        // off. Rows outside the source leave the target as it was.
        const std::int64_t sy = sourceY + (std::int64_t{ty} - y) * sourceHeight / height;
        if (sy < 0 || sy >= source.height) continue;
        const std::uint8_t* from = source.bits + (source.height - 1 - sy) * std::int64_t{source.stride};
        std::uint8_t* row = target->Bits() + (to.height - 1 - ty) * std::int64_t{to.stride};
        for (int tx = left; tx < right; ++tx) {
            const std::int64_t sx = sourceX + (std::int64_t{tx} - x) * sourceWidth / width;
            if (sx < 0 || sx >= source.width) continue;
            std::uint32_t value = ReadPixel(from, static_cast<std::uint32_t>(sx), source.bitsPerPixel);
            if (convert) value = ToColour(value, source);
            WritePixel(row, static_cast<std::uint32_t>(tx), depth, value);
        }
    }
    return true;
}

}  // namespace platform
