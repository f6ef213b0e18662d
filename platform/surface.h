// Off-screen surfaces: pixel memory that the platform owns and draws with, as the device contexts
// of a windowing system do. Like those, a surface keeps its rows bottom-up: the top row of the
// picture is the last one in memory. Window backends present surfaces; until they exist the
// surfaces live in memory only.
#pragma once
#include <cstdint>

namespace platform {

// A picture in memory with rows bottom-up: bits is the bottom row. Depths 1, 4 and 8 are palette
// indices (leftmost pixel in the high bits), 16 is 5-5-5, 24 is three bytes (blue first), 32 is
// 0xAARRGGBB.
struct BitmapView {
    const std::uint8_t* bits;
    int width;
    int height;
    int bitsPerPixel;
    int stride;  // bytes per row
    const std::uint32_t* palette;
    int paletteCount;
};

class Surface {
public:
    // A zero-filled surface with rows padded to 4 bytes (and 16-byte aligned when the width in
    // bytes allows); null for an unsupported depth or a size the platform cannot hold.
    static Surface* Create(int width, int height, int bitsPerPixel);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    std::uint8_t* Bits() { return bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    int Stride() const { return stride_; }
    // Palette-indexed surfaces: up to 256 entries.
    void SetPalette(const std::uint32_t* entries, int count);
    BitmapView View() const;

private:
    Surface() = default;
    std::uint8_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, bitsPerPixel_ = 0, stride_ = 0;
    std::uint32_t palette_[256] = {};
    int paletteCount_ = 0;
};

// Copies the source rectangle (top-left origin) into the target rectangle of the surface; when the
// sizes differ the nearest source pixel is taken. Pixels are converted to the surface's depth:
// a surface of 32 bits takes every depth, any other surface only its own depth. Parts outside
// either picture are left out. False when the depths cannot be converted.
bool DrawBitmap(Surface* target, int x, int y, int width, int height, const BitmapView& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight);

// The pixel at x of a row, at 1, 4, 8, 16, 24 or 32 bits (0 at other depths), and its store
// (only the value's low bits of the pixel width).
std::uint32_t ReadPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bitsPerPixel);
void WritePixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bitsPerPixel, std::uint32_t value);
bool IsPixelDepth(std::uint32_t bitsPerPixel);

}  // namespace platform
