/*
 * Replaces an image by its bytewise difference from another, adds such a difference back, or
 * stores the difference halved and measures how sharply it changes. The public functions first
 * require matching sizes and depths of 24 or 32 bits, then walk both images row by row. Each image
 * is stepped by its own pitch, so pitches may differ and row padding stays untouched. The first
 * image is overwritten and the second only read.
 */
#include "codec/file/difference_image.h"

#include <cstdlib>

namespace {

bool Compatible(const ImageBufferInfo* a, const ImageBufferInfo* b) {
    return a != nullptr && b != nullptr && a->pixels != nullptr && b->pixels != nullptr &&
           a->width == b->width && a->height == b->height && a->bitsPerPixel == b->bitsPerPixel &&
           (a->bitsPerPixel == 24 || a->bitsPerPixel == 32);
}

template <typename Operation>
void ForEachByte(ImageBufferInfo* image, const ImageBufferInfo* other, Operation operation) {
    const std::int32_t rowBytes = image->width * static_cast<std::int32_t>(image->bitsPerPixel / 8);
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = image->pixels + static_cast<std::intptr_t>(y) * image->pitch;
        const std::uint8_t* otherRow = other->pixels + static_cast<std::intptr_t>(y) * other->pitch;
        for (std::int32_t i = 0; i < rowBytes; ++i) row[i] = operation(row[i], otherRow[i]);
    }
}

}  // namespace

// Differences wrap modulo 256, so AddDifferenceImage restores the bytes exactly: 10 - 250 is
// stored as 16, and 16 + 250 gives 10 again.
std::int32_t SubtractImage(ImageBufferInfo* image, const ImageBufferInfo* other) {
    if (!Compatible(image, other)) return 1;
    ForEachByte(image, other,
                [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a - b); });
    return 0;
}

std::int32_t AddDifferenceImage(ImageBufferInfo* image, const ImageBufferInfo* difference) {
    if (!Compatible(image, difference)) return 1;
    ForEachByte(image, difference,
                [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); });
    return 0;
}

std::int32_t HalveDifferenceImage(ImageBufferInfo* image, const ImageBufferInfo* other) {
    // Differences lie in -255..255, so a real change is at most 510 and cannot be mistaken for
    // 512.
    if (!Compatible(image, other)) return 512;
    const std::int32_t bytes = static_cast<std::int32_t>(image->bitsPerPixel / 8);
    std::int32_t previous[4] = {}, largest[4] = {};
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = image->pixels + static_cast<std::intptr_t>(y) * image->pitch;
        const std::uint8_t* otherRow = other->pixels + static_cast<std::intptr_t>(y) * other->pitch;
        for (std::int32_t x = 0; x < image->width; ++x) {
            for (std::int32_t c = 0; c < bytes; ++c) {
                const std::int32_t d = row[x * bytes + c] - otherRow[x * bytes + c];
                const std::int32_t change = std::abs(d - previous[c]);
                if (change > largest[c]) largest[c] = change;
                // The full difference is kept, not the halved one, and carries over from the end
                // of one row to the start of the next.
                previous[c] = d;
                // Division rounds toward zero and fits a signed byte: -255 becomes -127, and -3
                // becomes -1, stored as 255.
                row[x * bytes + c] = static_cast<std::uint8_t>(static_cast<std::int8_t>(d / 2));
            }
        }
    }
    std::int32_t result = largest[0];
    for (int c = 1; c < 3; ++c)
        if (largest[c] > result) result = largest[c];
    // The fourth channel counts only when the format marks it as alpha.
    if (bytes == 4 && (image->formatType & kImageFormatAlpha) != 0 && largest[3] > result)
        result = largest[3];
    return result;
}
