// Windows bitmap files: uncompressed 1-, 4-, 8-, 16-, 24- and 32-bit pictures stored bottom-up or
// top-down are read, and any held image of those depths is written.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"
#include "foundation/stream/file_object.h"

constexpr std::uint32_t kBmpFileHeaderSize = 14;

// Reads the bitmap the file stands at into a new buffer in the engine's row order (its only
// reference goes to the caller): 0, or 1 for anything but a complete uncompressed bitmap of an
// allowed size.
int ReadBmpFile(TZKFileObject* file, ImageBuffer** image);
// Writes file header, information header, palette and rows bottom line first: 0, or 1 for an
// image of another depth or a short write.
int WriteBmpFile(TZKFileObject* file, const ImageBufferInfo& image);
