// Device-independent bitmaps: the 40-byte information header that Windows bitmap files and AVI
// video frames share, checked against the engine's maximum image size, and the rows they store
// (bottom-up for a positive height, top-down for a negative one) put into engine buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"

constexpr std::uint32_t kDibHeaderSize = 40;
constexpr std::uint32_t kDibUncompressed = 0;

struct DibLayout {
    std::int32_t width;
    std::int32_t height;  // always positive
    bool topDown;
    std::uint32_t depth;
    std::uint32_t compression;
    std::uint32_t paletteCount;  // entries that follow the header
    std::uint32_t rowBytes;      // a stored row, padded to four bytes
};

// Reads the information header. False for a size field below 40, an image size beyond the
// engine's maximum, a depth other than 1, 4, 8, 16, 24 or 32, or more colours used than the depth
// holds.
bool DescribeDib(const std::uint8_t* header, DibLayout* layout);

// A buffer for the layout (format 0x1000001 with the palette's 0x00RRGGBB entries, or 1), the
// palette taken from `palette` (4 bytes an entry); format 2 for a 256-entry grey ramp. Null when
// memory is exhausted.
ImageBuffer* CreateDibBuffer(const DibLayout& layout, const std::uint8_t* palette);
// Puts stored row `index` (in file order) where it belongs in a buffer from CreateDibBuffer.
void PutDibRow(ImageBuffer* image, const DibLayout& layout, std::int32_t index, const std::uint8_t* row);
// Gives the buffer the engine's row order (bottom-up in memory, row 0 the top line).
void FinishDibBuffer(ImageBuffer* image);

// The information header of an image (size 40, one plane, uncompressed, image size height × row
// bytes, colours used as given).
void WriteDibHeader(const ImageBufferInfo& image, std::uint32_t coloursUsed, std::vector<std::uint8_t>& out);
// The rows of an image bottom line first, each padded to four bytes.
void WriteDibRows(const ImageBufferInfo& image, std::vector<std::uint8_t>& out);
std::uint32_t DibRowBytes(std::int64_t width, std::uint32_t depth);
