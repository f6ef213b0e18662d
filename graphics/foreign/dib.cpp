/*
 * Reads and writes uncompressed bitmap headers and rows. To read, a caller runs DescribeDib, then
 * CreateDibBuffer, then PutDibRow for each stored row, and FinishDibBuffer once at the end, as the
 * row placement counts on the order before the flip. To write, WriteDibHeader and WriteDibRows
 * append to the same vector; a palette, which neither of them writes, belongs between the two.
 */
#include "graphics/foreign/dib.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "codec/file/jvk_records.h"
#include "foundation/image/image_buffer_layout.h"

namespace {

constexpr std::uint32_t kGreyModel = 2;

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
}

}  // namespace

std::uint32_t DibRowBytes(std::int64_t width, std::uint32_t depth) {
    // Rounds the row's bits up to whole 32-bit groups: 5 pixels of 24 bits give (120 + 31) >> 3 =
    // 18, masked to 16 bytes. The 64-bit width keeps the product from overflowing.
    return static_cast<std::uint32_t>(((width * depth + 31) >> 3) & ~std::int64_t{3});
}

bool DescribeDib(const std::uint8_t* header, DibLayout* layout) {
    // The size field says nothing about the memory behind the pointer: the caller must supply at
    // least 40 readable bytes. The layout is written only on success.
    if (Little32(header) < kDibHeaderSize) return false;
    const auto width = static_cast<std::int32_t>(Little32(header + 4));
    const auto height = static_cast<std::int32_t>(Little32(header + 8));
    const std::uint32_t depth = header[14] | header[15] << 8;
    // Widened before negation: the smallest 32-bit height has no positive counterpart.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (!IsImageSizeAllowed(width, rows)) return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    std::uint32_t palette = depth <= 8 ? 1u << depth : 0;
    const std::uint32_t used = Little32(header + 32);
    // Zero colours used means a full palette: at depth 4, zero gives 16 entries, 10 gives 10, and
    // 17 is refused. Above 8 bits the field is ignored and the count stays 0.
    if (palette != 0 && used != 0) {
        if (used > palette) return false;
        palette = used;
    }
    *layout = {width,   static_cast<std::int32_t>(rows), height < 0, depth, Little32(header + 16),
               palette, DibRowBytes(width, depth)};
    return true;
}

ImageBuffer* CreateDibBuffer(const DibLayout& layout, const std::uint8_t* palette) {
    const bool indexed = layout.paletteCount > 0;
    ImageBuffer* image = ImageCreateBuffer(indexed ? kImageFormatPalette | kImageFormatRGB : kImageFormatRGB,
                                           layout.width, layout.height, layout.depth, 0);
    if (image == nullptr || !indexed) return image;
    const std::uint32_t count = std::min(layout.paletteCount, image->paletteCount);
    // The mask drops the fourth byte of each entry, which holds no colour. Without it the grey
    // test below could miss a ramp.
    for (std::uint32_t i = 0; i < count; ++i) image->palette[i] = Little32(palette + 4 * i) & 0xFFFFFF;
    bool grey = layout.paletteCount == 256;
    // Entry i must be i in all three channels, such as 0x808080 for 128; the first mismatch ends
    // the loop. Shorter or reversed ramps remain ordinary palettes.
    for (std::uint32_t i = 0; grey && i < 256; ++i) grey = image->palette[i] == i * 0x010101u;
    if (grey) image->formatType = kGreyModel;
    return image;
}

void PutDibRow(ImageBuffer* image, const DibLayout& layout, std::int32_t index, const std::uint8_t* row) {
    assert(image->pitch > 0 && index >= 0 && index < layout.height);
    // Memory row 0 is the bottom line until FinishDibBuffer reverses the order.
    const std::int32_t bottomUp = layout.topDown ? layout.height - 1 - index : index;
    // The stored row and the buffer's row may be padded differently; the smaller size keeps the
    // copy inside both.
    const std::size_t bytes = std::min<std::size_t>(layout.rowBytes, static_cast<std::size_t>(image->pitch));
    std::memcpy(ImageRow(image, bottomUp), row, bytes);
}

// Call it once, after the last row; a second flip would undo the first.
void FinishDibBuffer(ImageBuffer* image) {
    ImageFlipVertical(image);
}

void WriteDibHeader(const ImageBufferInfo& image, std::uint32_t coloursUsed, std::vector<std::uint8_t>& out) {
    const std::uint32_t rowBytes = DibRowBytes(image.width, image.bitsPerPixel);
    Put32(out, kDibHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.width));
    // The height is written positive, which announces the bottom-up rows that WriteDibRows
    // produces.
    Put32(out, static_cast<std::uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, image.bitsPerPixel);
    Put32(out, kDibUncompressed);
    Put32(out, rowBytes * static_cast<std::uint32_t>(image.height));
    // The two resolution fields are left at 0, stating no physical size.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, coloursUsed);
    Put32(out, 0);
}

void WriteDibRows(const ImageBufferInfo& image, std::vector<std::uint8_t>& out) {
    const std::uint32_t rowBytes = DibRowBytes(image.width, image.bitsPerPixel);
    // Counts just the bytes that hold pixels, so that the padding is written as zeros and not
    // copied from memory behind the row. Five 24-bit pixels give 15 bytes and one zero.
    const std::size_t pixelBytes =
        std::min<std::size_t>(rowBytes, (static_cast<std::size_t>(image.width) * image.bitsPerPixel + 7) / 8);
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = ImageRow(&image, y);
        out.insert(out.end(), row, row + pixelBytes);
        out.insert(out.end(), rowBytes - pixelBytes, 0);
    }
}
