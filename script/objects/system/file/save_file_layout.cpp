/*
 * Sizes a 32-bit bitmap thumbnail and writes it front to back at the file's position, header first
 * and then the pixel rows, refusing whatever size the sizing function reports as 0.
 */
#include "script/objects/system/file/save_file_layout.h"

#include "foundation/core/little_endian.h"

std::uint32_t GetThumbnailFileSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    // Summed in 64 bits, so an oversized image is seen by the check below instead of wrapping; 640
    // x 480 gives 54 + 1228800 = 1228854.
    const std::uint64_t size =
        kThumbnailHeaderSize + 4ull * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return size <= 0xFFFFFFFFull ? static_cast<std::uint32_t>(size) : 0;
}

bool WriteThumbnailBitmap(TZKFileObject* file, std::int32_t width, std::int32_t height,
                          const std::uint8_t* pixels) {
    const std::uint32_t size = GetThumbnailFileSize(width, height);
    if (size == 0) return false;
    const std::uint32_t row = 4 * static_cast<std::uint32_t>(width);
    std::uint8_t header[kThumbnailHeaderSize] = {'B', 'M'};
    WriteLittleEndian32(header + 2, size);
    WriteLittleEndian32(header + 10, kThumbnailHeaderSize);
    WriteLittleEndian32(header + 14, 40);
    WriteLittleEndian32(header + 18, static_cast<std::uint32_t>(width));
    WriteLittleEndian32(header + 22, static_cast<std::uint32_t>(height));
    header[26] = 1;   // planes
    header[28] = 32;  // bits per pixel
    WriteLittleEndian32(header + 34, size - kThumbnailHeaderSize);
    if (file->Write(header, sizeof header) != sizeof header) return false;
    // A positive height in the header means bottom-up rows, so the last row in memory goes out
    // first.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        if (file->Write(pixels + static_cast<std::size_t>(y) * row, row) != row) return false;
    }
    return true;
}
