// Reading, writing and filling pixels.
#include <cstring>
#include <emmintrin.h>

#include "foundation/image/image_buffer.h"
#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/processor.h"
#include "platform/surface.h"

namespace {

// The casts to unsigned turn a negative coordinate into a huge number (-1 becomes 4294967295), so
// one comparison per axis rejects both sides of the image.
bool Inside(const ImageBufferInfo* image, std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(image->width) &&
           static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(image->height);
}

// 48 bytes of the fill value: a whole number of pixels at every depth and of 16-byte stores.
void MakePattern(std::uint8_t (&pattern)[48], std::uint32_t bitsPerPixel, std::uint32_t value) {
    const std::uint32_t bytes = bitsPerPixel / 8;
    // The low byte of the value comes first, and the sequence repeats every pixel: 0x00112233 at
    // 24 bits gives 33 22 11 33 22 11 and so on. The byte count is a divisor here, so the depth
    // must be at least 8; ImageFill checks this before calling.
    for (std::uint32_t i = 0; i < 48; ++i) pattern[i] = static_cast<std::uint8_t>(value >> (8 * (i % bytes)));
}

// Whole rows, padding included, with non-temporal stores.
void FillRowsStreaming(const ImageBufferInfo* image, const std::uint8_t (&pattern)[48]) {
    const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 32))};
    // A negative pitch only makes the rows step towards lower addresses. Within a row the bytes
    // still run upwards, so the length needs the absolute value.
    const std::int64_t rowBytes = image->pitch < 0 ? -std::int64_t{image->pitch} : image->pitch;
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = ImageRow(image, y);
        for (std::int64_t i = 0; i < rowBytes; i += 16) {
            // The store needs a 16-byte aligned address, which ImageFill checks through the pixels
            // and the pitch. At 24 bits 16 bytes hold five and a third pixels, so the three parts
            // must follow in turn; the index restarts with each row, which puts a whole pixel at
            // its start.
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + i), parts[(i / 16) % 3]);
        }
    }
    // Non-temporal stores are weakly ordered; the fence completes them before any store that
    // follows the fill.
    _mm_sfence();
}

void FillRowsScalar(const ImageBufferInfo* image, const std::uint8_t (&pattern)[48]) {
    // Counts pixel bytes only, so the padding, or a neighbour's pixels in a shared row, stays
    // untouched. A row of 20 pixels at 24 bits is 60 bytes, copied as 48 and then 12.
    const std::size_t bytes = static_cast<std::size_t>(image->width) * (image->bitsPerPixel / 8);
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = ImageRow(image, y);
        for (std::size_t i = 0; i < bytes; i += 48)
            std::memcpy(row + i, pattern, bytes - i < 48 ? bytes - i : 48);
    }
}

}  // namespace

std::uint32_t ImageGetPixel(const ImageBufferInfo* image, std::int32_t x, std::int32_t y) {
    // An outside position gives 0, which a caller cannot tell from a pixel whose value is 0.
    if (!Inside(image, x, y)) return 0;
    return platform::ReadPixel(ImageRow(image, y), static_cast<std::uint32_t>(x), image->bitsPerPixel);
}

std::int32_t ImageSetPixel(ImageBufferInfo* image, std::int32_t x, std::int32_t y, std::uint32_t value) {
    if (!Inside(image, x, y) || !platform::IsPixelDepth(image->bitsPerPixel)) return 1;
    platform::WritePixel(ImageRow(image, y), static_cast<std::uint32_t>(x), image->bitsPerPixel, value);
    return 0;
}

std::int32_t ImageFill(ImageBufferInfo* image, std::uint32_t value) {
    const std::uint32_t bpp = image->bitsPerPixel;
    if (image->recordSize < kImageBufferSize || (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return 1;
    std::uint8_t pattern[48];
    MakePattern(pattern, bpp, value);
    // Whole rows only when their padding is this image's own: a view narrower than its source
    // shares its rows with pixels that are not its own.
    const bool ownRows =
        (image->pitch < 0 ? -std::int64_t{image->pitch} : image->pitch) == ImagePitchFor(image->width, bpp);
    // An image 10 pixels wide at 24 bits has an own pitch of (240 + 127) / 128 * 16 = 32 bytes, so
    // with pitch 32 or -32 its rows may be written whole.
    if (ownRows && (reinterpret_cast<std::uintptr_t>(image->pixels) & 15) == 0 && (image->pitch & 15) == 0 &&
        (GetProcessorFlags() & kProcessorSSE) != 0) {
        FillRowsStreaming(image, pattern);
    } else {
        FillRowsScalar(image, pattern);
    }
    return 0;
}
