/*
 * Handles images purely as memory layouts whose pitch may be negative: a record can be turned to
 * start from its other end, its pitch tested against the row size, and two images compared by the
 * byte ranges they span. Pixel contents are neither read nor written.
 */
#include "codec/image/image_records.h"

#include "codec/image/decoder.h"

namespace {

// The memory span of an image's rows.
void PixelSpan(const ImageBufferInfo& image, const std::uint8_t** low, const std::uint8_t** high) {
    // With a negative pitch the last row lies lowest in memory, so both row starts are compared
    // before one row's bytes are added to the higher.
    const std::intptr_t last = static_cast<std::intptr_t>(image.height - 1) * image.pitch;
    const std::uint8_t* a = image.pixels;
    const std::uint8_t* b = image.pixels + last;
    *low = a < b ? a : b;
    *high = (a < b ? b : a) + static_cast<std::intptr_t>(image.width) * ((image.bitsPerPixel + 7) / 8);
}

}  // namespace

ImageBufferInfo OrientedCopy(const ImageBufferInfo& image, std::int32_t codedHeight, std::uint32_t flags) {
    ImageBufferInfo copy = image;
    if ((codedHeight < 0) != ((flags & kDecodeRowOrder) != 0)) {
        // With height 4 and pitch 16 the pointer moves on 48 bytes and the pitch becomes -16. A
        // second turn would restore the record.
        copy.pixels += static_cast<std::intptr_t>(copy.height - 1) * copy.pitch;
        copy.pitch = -copy.pitch;
    }
    return copy;
}

bool HasRowRoom(const ImageBufferInfo& image) {
    const std::int64_t rowBytes = static_cast<std::int64_t>(image.width) * BytesPerPixel(image);
    // Widening before the negation keeps the lowest 32-bit pitch from overflowing.
    const std::int64_t pitch = image.pitch < 0 ? -static_cast<std::int64_t>(image.pitch) : image.pitch;
    return pitch >= rowBytes;
}

bool Overlap(const ImageBufferInfo& a, const ImageBufferInfo& b) {
    const std::uint8_t *aLow, *aHigh, *bLow, *bHigh;
    PixelSpan(a, &aLow, &aHigh);
    PixelSpan(b, &bLow, &bHigh);
    // The ranges are half open, so images that merely touch do not overlap. Gaps between rows
    // count as occupied, so two images side by side in one buffer do.
    return aLow < bHigh && bLow < aHigh;
}
