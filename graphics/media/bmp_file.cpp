/*
 * Converts between bitmap files and image buffers. Reading checks the headers and the room for the
 * rows before it makes a buffer, then passes the rows one by one through the DIB helpers. Writing
 * builds the whole file in memory and hands it over in a single call. Both directions use the same
 * file header, with little-endian fields and a reserved field of zero.
 */
#include "graphics/media/bmp_file.h"

#include <vector>

#include "graphics/foreign/dib.h"

namespace {

// Headers above this are of no kind the format defines.
constexpr std::uint32_t kLargestDibHeader = 124;

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

bool ReadExactly(TZKFileObject* file, void* to, std::uint32_t count) {
    return file->Read(to, count) == count;
}

}  // namespace

int ReadBmpFile(TZKFileObject* file, ImageBuffer** image) {
    *image = nullptr;
    // The header's pixel offset counts from here, not from the start of the stream, so a bitmap
    // may lie inside a larger one.
    const std::uint64_t start = file->GetLargePosition();
    const std::uint64_t length = file->GetLargeLength();
    std::uint8_t head[kBmpFileHeaderSize];
    if (!ReadExactly(file, head, sizeof head) || head[0] != 'B' || head[1] != 'M' || Little32(head + 6) != 0)
        return 1;
    const std::uint32_t pixelOffset = Little32(head + 10);
    if (pixelOffset < kBmpFileHeaderSize + kDibHeaderSize) return 1;
    std::uint8_t info[kLargestDibHeader];
    if (!ReadExactly(file, info, kDibHeaderSize)) return 1;
    const std::uint32_t headerSize = Little32(info);
    DibLayout layout;
    // The size is tested before the rest of the header is read, as `info` has room for
    // kLargestDibHeader bytes and no more.
    if (headerSize > kLargestDibHeader || !DescribeDib(info, &layout) ||
        layout.compression != kDibUncompressed)
        return 1;
    if (!ReadExactly(file, info + kDibHeaderSize, headerSize - kDibHeaderSize)) return 1;
    std::vector<std::uint8_t> palette(std::size_t{layout.paletteCount} * 4);
    if (!ReadExactly(file, palette.data(), static_cast<std::uint32_t>(palette.size()))) return 1;
    // Every row must be there before the picture's memory is taken.
    const std::uint64_t pixels = start + pixelOffset;
    // The first test keeps length - pixels from wrapping in the second.
    if (pixels > length ||
        std::uint64_t{layout.rowBytes} * static_cast<std::uint64_t>(layout.height) > length - pixels)
        return 1;
    // There may be a gap between palette and pixels, so the rows are reached by seeking, not by
    // reading on.
    if (file->SeekLarge(static_cast<std::int64_t>(pixels), kSeekBegin) != pixels) return 1;
    ImageBuffer* buffer = CreateDibBuffer(layout, palette.data());
    if (buffer == nullptr) return 1;
    std::vector<std::uint8_t> row(layout.rowBytes);
    for (std::int32_t y = 0; y < layout.height; ++y) {
        if (!ReadExactly(file, row.data(), layout.rowBytes)) {
            // *image is still null, so the caller could not release the half-filled buffer.
            ImageRelease(buffer);
            return 1;
        }
        PutDibRow(buffer, layout, y, row.data());
    }
    FinishDibBuffer(buffer);
    *image = buffer;
    return 0;
}

int WriteBmpFile(TZKFileObject* file, const ImageBufferInfo& image) {
    const std::uint32_t depth = image.bitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 1;
    // Images deeper than 8 bits are written without a palette even if they hold one.
    const bool palette = image.palette != nullptr && depth <= 8;
    const std::uint32_t paletteCount = palette ? image.paletteCount : 0;
    const std::uint64_t size =
        std::uint64_t{kBmpFileHeaderSize} + kDibHeaderSize + 4 * std::uint64_t{paletteCount} +
        std::uint64_t{DibRowBytes(image.width, depth)} * static_cast<std::uint32_t>(image.height);
    // The file header stores the size in 32 bits, and Write is given a 32-bit count.
    if (size > UINT32_MAX) return 1;
    const std::uint32_t pixelOffset = kBmpFileHeaderSize + kDibHeaderSize + 4 * paletteCount;
    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), {'B', 'M'});
    // File size, reserved field and pixel offset, low byte first. A palette of 256 colours moves
    // the pixels 1024 bytes further on.
    for (std::uint32_t v : {static_cast<std::uint32_t>(size), 0u, pixelOffset})
        out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
    WriteDibHeader(image, paletteCount, out);
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
        // Stored low byte first with a zero fourth byte: 0xFF8000 becomes 00 80 FF 00.
        const std::uint32_t entry = image.palette[i] & 0xFFFFFF;
        out.insert(out.end(), {static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry >> 8),
                               static_cast<std::uint8_t>(entry >> 16), 0});
    }
    WriteDibRows(image, out);
    return file->Write(out.data(), static_cast<std::uint32_t>(out.size())) == out.size() ? 0 : 1;
}
