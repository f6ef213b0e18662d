/*
 * Fills both headers in one array, writes them with a single call, then writes the pixel rows
 * unchanged, one call each. Header numbers are stored byte by byte, so struct padding plays no
 * part. A failed write leaves in the file what was written before it.
 */
#include "script/objects/system/file/bitmap_file.h"

#include <cstdlib>

#include "foundation/core/little_endian.h"
#include "foundation/stream/file_object.h"

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool WriteBitmapFile(TZKFileObject* file, const ImageBufferInfo& image) {
    if (image.bitsPerPixel != 32 || image.width <= 0) return false;
    const auto width = static_cast<std::uint32_t>(image.width);
    // The sign of the height is dropped: the row order follows from the pitch alone.
    const auto height = static_cast<std::uint32_t>(std::abs(image.height));
    const std::uint32_t rowBytes = 4 * width;
    const std::uint32_t pixelBytes = rowBytes * height;
    // The remaining bytes start as zero, so fields not set below, such as the compression, are 0.
    std::uint8_t headers[kBitmapHeadersSize] = {'B', 'M'};
    WriteLittleEndian32(headers + 2, kBitmapHeadersSize + pixelBytes);
    WriteLittleEndian32(headers + 10, kBitmapHeadersSize);
    WriteLittleEndian32(headers + 14, kInfoHeaderSize);
    WriteLittleEndian32(headers + 18, width);
    WriteLittleEndian32(headers + 22, height);
    Put16(headers + 26, 1);
    Put16(headers + 28, 32);
    WriteLittleEndian32(headers + 34, pixelBytes);
    if (file->Write(headers, sizeof headers) != sizeof headers) return false;
    // Row 0 sits at the lowest address when the pitch is positive, the last row when it is negative.
    const std::int32_t pitch = image.pitch;
    // With pitch -400 and 3 rows, the lowest row starts 800 bytes before pixels.
    const std::uint8_t* lowest =
        pitch >= 0 ? image.pixels : image.pixels + static_cast<std::int64_t>(pitch) * (height - 1);
    const std::uint32_t step = static_cast<std::uint32_t>(std::abs(pitch));
    for (std::uint32_t row = 0; row < height; ++row) {
        // Advances by the pitch but writes only rowBytes, which leaves out padding between rows.
        // Rows of 4-byte pixels already meet the format's 4-byte alignment.
        if (file->Write(lowest + static_cast<std::uint64_t>(row) * step, rowBytes) != rowBytes) return false;
    }
    return true;
}
