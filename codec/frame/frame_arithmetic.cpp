/*
 * Computes on pixels through each record's own pitch and depth, so a block inside a frame is
 * handled like a whole image. The measures run through ForEachColour, or through a byte kernel
 * when both depths agree. SmoothImage splits a flagged picture into runs of blocks, and each run
 * is smoothed through three rolling lines, or copied when it cannot be filtered.
 * SumAbsoluteDifference, CopyImagePixels and AverageImages check sizes and depths themselves; the
 * variance measures and HalveImage leave that to the caller.
 */
#include "codec/frame/frame_arithmetic.h"

#include <cassert>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/frame/absolute_difference.h"
#include "codec/frame/smooth_rows.h"
#include "foundation/system/processor.h"

namespace {

constexpr std::int32_t kSmoothBlockSide = 16;

bool IsCodecDepth(std::uint32_t bits) {
    return bits == 24 || bits == 32;
}

bool SameSize(const ImageBufferInfo* a, const ImageBufferInfo* b) {
    return a->width == b->width && a->height == b->height;
}

// The product is formed in pointer width, so a large row offset does not overflow 32 bits.
std::uint8_t* Row(const ImageBufferInfo* image, std::int32_t y) {
    return image->pixels + static_cast<std::intptr_t>(y) * image->pitch;
}

std::int32_t Step(const ImageBufferInfo* image) {
    return static_cast<std::int32_t>(image->bitsPerPixel / 8);
}

// Calls visit(channel, value) for the three colour bytes of every pixel of the difference
// (or of the block alone without another).
template <typename Visit>
void ForEachColour(const ImageBufferInfo* block, const ImageBufferInfo* other, Visit visit) {
    // Each image has its own step, so a 24-bit block can be measured against a 32-bit one.
    const std::int32_t step = Step(block), otherStep = other != nullptr ? Step(other) : 0;
    for (std::int32_t y = 0; y < block->height; ++y) {
        const std::uint8_t* a = Row(block, y);
        const std::uint8_t* b = other != nullptr ? Row(other, y) : nullptr;
        for (std::int32_t x = 0; x < block->width; ++x)
            for (std::int32_t c = 0; c < 3; ++c) {
                // The range is -255 to 255 with another image and 0 to 255 without.
                const std::int32_t value = a[x * step + c] - (b != nullptr ? b[x * otherStep + c] : 0);
                visit(c, value);
            }
    }
}

std::int64_t SquaredDeviation(const ImageBufferInfo* block, const ImageBufferInfo* other) {
    // One pass: the sum of (v - m)^2 is sum v^2 - 2 m sum v + n m^2, exactly, in integers.
    std::int64_t sums[3] = {}, squares[3] = {};
    ForEachColour(block, other, [&](std::int32_t c, std::int32_t v) {
        sums[c] += v;
        squares[c] += static_cast<std::int64_t>(v) * v;
    });
    const std::int64_t pixels = static_cast<std::int64_t>(block->width) * block->height;
    // An empty block has no deviation, and the division below needs at least one pixel.
    if (pixels <= 0) return 0;
    std::int64_t total = 0;
    for (int c = 0; c < 3; ++c) {
        // The mean is cut to an integer. For the values 1 and 2 it is 1, and the total is 5 - 2 *
        // 1 * 3 + 2 * 1 * 1 = 1, the squared distances from 1.
        const std::int64_t mean = sums[c] / pixels;
        total += squares[c] - 2 * mean * sums[c] + pixels * mean * mean;
    }
    return total;
}

// Smooths one region (destination and source of the same size, 32 bits, at least 2 x 2).
void SmoothRegion(ImageBufferInfo* destination, const ImageBufferInfo* source) {
    // Rows 0 and 1 are read without a further test, hence the minimum height.
    assert(destination->width >= 2 && destination->height >= 2 && SameSize(destination, source));
    const bool vector = (GetProcessorFlags() & kProcessorSSE2) != 0;
    const auto across = vector ? SmoothRowAcrossSSE2 : SmoothRowAcrossPlain;
    const auto down = vector ? SmoothRowDownSSE2 : SmoothRowDownPlain;
    const std::int32_t width = destination->width, height = destination->height, bytes = width * 4;
    // Three horizontally smoothed lines roll through this buffer, so the destination may be the
    // source: a source line is read before the destination line at or above it is written.
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(bytes) * 3);
    // On entry to each pass of the loop, line[0] is the smoothed row above, line[1] the current
    // row, and line[2] is free for the row below.
    std::uint8_t* line[3] = {lines.data(), lines.data() + bytes, lines.data() + 2 * bytes};
    across(line[0], Row(source, 0), width);
    across(line[1], Row(source, 1), width);
    // The first and last rows lack a neighbour on one side, so they are smoothed across only.
    std::memcpy(Row(destination, 0), line[0], static_cast<std::size_t>(bytes));
    for (std::int32_t y = 1; y < height - 1; ++y) {
        across(line[2], Row(source, y + 1), width);
        down(Row(destination, y), line[0], line[1], line[2], bytes);
        // Only the pointers rotate; the oldest line becomes the space for the next row.
        std::uint8_t* oldest = line[0];
        line[0] = line[1];
        line[1] = line[2];
        line[2] = oldest;
    }
    // After the last rotation line[1] holds the bottom row. With a height of 2 the loop does not
    // run and it is still row 1.
    std::memcpy(Row(destination, height - 1), line[1], static_cast<std::size_t>(bytes));
}

// Regions the filter cannot take are copied instead, and left alone when source and destination
// are the same record. Sameness is judged by the record's address, not by its pixels.
void SmoothOrCopy(ImageBufferInfo* destination, const ImageBufferInfo* source) {
    if (destination->bitsPerPixel == 32 && source->bitsPerPixel == 32 && destination->width >= 2 &&
        destination->height >= 2 && SameSize(destination, source)) {
        SmoothRegion(destination, source);
    } else if (source != destination) {
        CopyImagePixels(destination, source);
    }
}

// The part shares the frame's pixels and keeps its pitch, so writing to it changes the frame. The
// rectangle must lie inside the image.
ImageBufferInfo SubRecord(const ImageBufferInfo* image, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
    ImageBufferInfo part = *image;
    part.pixels = Row(image, y) + static_cast<std::intptr_t>(x) * Step(image);
    part.width = width;
    part.height = height;
    return part;
}

}  // namespace

std::int32_t MeasureBlockVariance(const ImageBufferInfo* block) {
    return static_cast<std::int32_t>(SquaredDeviation(block, nullptr));
}

std::uint32_t MeasureBlockDifference(const ImageBufferInfo* block, const ImageBufferInfo* other) {
    return static_cast<std::uint32_t>(SquaredDeviation(block, other));
}

std::uint32_t SumAbsoluteDifference(const ImageBufferInfo* image, const ImageBufferInfo* other) {
    if (!SameSize(image, other) || !IsCodecDepth(image->bitsPerPixel) || !IsCodecDepth(other->bitsPerPixel))
        return kIncomparableImages;
    std::uint64_t sum = 0;
    // The kernels walk both rows with one byte index, so they need equal depths. Mixed depths go
    // pixel by pixel and also count just the three colour bytes.
    if (image->bitsPerPixel == other->bitsPerPixel) {
        const AbsoluteDifferenceBlock block{image->pixels,
                                            image->pitch,
                                            other->pixels,
                                            other->pitch,
                                            image->width * Step(image),
                                            image->height,
                                            image->bitsPerPixel == 32};
        sum = (GetProcessorFlags() & kProcessorSSE2) != 0 ? SumAbsoluteDifferenceSSE2(block)
                                                          : SumAbsoluteDifferencePlain(block);
    } else {
        ForEachColour(image, other,
                      [&](std::int32_t, std::int32_t v) { sum += static_cast<std::uint64_t>(std::abs(v)); });
    }
    // Large sums stop at the 32-bit maximum instead of wrapping round to a small, good-looking
    // score.
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

void HalveImage(ImageBufferInfo* image) {
    const std::int32_t bytes = image->width * Step(image);
    for (std::int32_t y = 0; y < image->height; ++y) {
        std::uint8_t* row = Row(image, y);
        for (std::int32_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] >> 1);
    }
}

// The source needs a matching size and a valid depth even when it has no pixels, because this test
// comes first.
std::int32_t CopyImagePixels(ImageBufferInfo* destination, const ImageBufferInfo* source) {
    if (!SameSize(destination, source) || !IsCodecDepth(destination->bitsPerPixel) ||
        !IsCodecDepth(source->bitsPerPixel))
        return 1;
    const std::int32_t to = Step(destination), from = Step(source);
    for (std::int32_t y = 0; y < destination->height; ++y) {
        std::uint8_t* d = Row(destination, y);
        // Clearing covers whole pixels, including the fourth byte of a 32-bit destination.
        if (source->pixels == nullptr) {
            std::memset(d, 0, static_cast<std::size_t>(destination->width) * to);
            continue;
        }
        const std::uint8_t* s = Row(source, y);
        if (to == from) {
            std::memmove(d, s, static_cast<std::size_t>(destination->width) * to);
            continue;
        }
        // Three bytes per pixel are moved in either direction, so a fourth byte is neither read
        // nor written.
        for (std::int32_t x = 0; x < destination->width; ++x) std::memmove(d + x * to, s + x * from, 3);
    }
    return 0;
}

std::int32_t AverageImages(ImageBufferInfo* destination, const ImageBufferInfo* first,
                           const ImageBufferInfo* second) {
    if (!SameSize(destination, first) || !SameSize(destination, second) ||
        !IsCodecDepth(destination->bitsPerPixel) || !IsCodecDepth(first->bitsPerPixel) ||
        !IsCodecDepth(second->bitsPerPixel))
        return 1;
    // If one image has 24 bits, only three channels are averaged and a 32-bit destination keeps
    // its fourth byte.
    const bool allFour =
        destination->bitsPerPixel == 32 && first->bitsPerPixel == 32 && second->bitsPerPixel == 32;
    const std::int32_t channels = allFour ? 4 : 3;
    for (std::int32_t y = 0; y < destination->height; ++y) {
        std::uint8_t* d = Row(destination, y);
        const std::uint8_t* a = Row(first, y);
        const std::uint8_t* b = Row(second, y);
        // The sum is formed as an int, so 255 + 254 does not wrap and gives 254.
        for (std::int32_t x = 0; x < destination->width; ++x)
            for (std::int32_t c = 0; c < channels; ++c)
                d[x * Step(destination) + c] =
                    static_cast<std::uint8_t>((a[x * Step(first) + c] + b[x * Step(second) + c]) >> 1);
    }
    return 0;
}

void SmoothImage(ImageBufferInfo* destination, const ImageBufferInfo* source,
                 const std::uint8_t* blockFlags) {
    if (destination == nullptr || destination->pixels == nullptr) return;
    if (source == nullptr) source = destination;
    if (source->pixels == nullptr || !SameSize(destination, source)) return;
    if (blockFlags == nullptr) {
        SmoothOrCopy(destination, source);
        return;
    }
    // Rounded up, so a partial block at the edge has its own flag: a width of 40 gives (40 + 15) /
    // 16 = 3 columns.
    const std::int32_t columns = (destination->width + kSmoothBlockSide - 1) / kSmoothBlockSide;
    const std::int32_t rows = (destination->height + kSmoothBlockSide - 1) / kSmoothBlockSide;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::int32_t top = r * kSmoothBlockSide;
        const std::int32_t lines = std::min(kSmoothBlockSide, destination->height - top);
        for (std::int32_t c = 0; c < columns;) {
            if (blockFlags[r * columns + c] != 0) {
                ++c;
                continue;
            }
            // Joins neighbouring blocks flagged 0, so the filter runs across the borders between
            // them but takes no pixels from outside the run.
            std::int32_t end = c;
            while (end < columns && blockFlags[r * columns + end] == 0) ++end;
            const std::int32_t left = c * kSmoothBlockSide;
            // The last block is cut at the image edge. At a width of 40, a run of columns 1 and 2
            // starts at 16 and is min(48, 40) - 16 = 24 pixels wide.
            const std::int32_t width = std::min(end * kSmoothBlockSide, destination->width) - left;
            ImageBufferInfo to = SubRecord(destination, left, top, width, lines);
            const ImageBufferInfo from = SubRecord(source, left, top, width, lines);
            // For work in place the same record is passed twice, so that SmoothOrCopy recognises
            // it and does not copy a narrow region onto itself.
            SmoothOrCopy(&to, source == destination ? &to : &from);
            c = end;
        }
    }
}
