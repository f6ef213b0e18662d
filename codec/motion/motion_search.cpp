/*
 * Estimates how a 16 x 16 block moved between frames and turns it into a halved residue.
 * PredictMacroblock drives the rest: SearchMotionVector fills local prediction buffers from each
 * reference, the measures against the macroblock pick a type, and only then is the macroblock
 * overwritten. The search scores whole pixels on a coarse grid, then HalfPixelVector leans the
 * winner towards its best neighbour without scoring the half-pixel position. Blocks from
 * MacroblockAt share the frame's memory, so halving one changes the frame itself.
 */
#include "codec/motion/motion_search.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "codec/file/difference_image.h"
#include "codec/frame/frame_arithmetic.h"

namespace {

// The coarse search visits odd displacements up to this far in each direction.
constexpr std::int32_t kCoarseReach = 17;

// The refinement's neighbours of the integer vector, in the order they are tried.
constexpr MotionVector kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                         {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// Difference measures at or below these accept a prediction.
constexpr std::uint32_t kAcceptableDifference = 0x180000;
constexpr std::uint32_t kSmallDifference = 0xC0000;

// The search asks this before scoring a displaced candidate: MacroblockAt narrows a block at the
// right and bottom, but negative coordinates would put its pointer before the pixels.
bool Inside(const ImageBufferInfo& frame, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x + kMacroblockSide <= frame.width && y + kMacroblockSide <= frame.height;
}

// Up to kSmallDifference the variance does not matter; above it the difference must also be below
// the block's own variance. So 0x100000 passes against a variance of 0x120000 and fails against
// 0xF0000. Neither limit scales with the block's size.
bool Acceptable(std::uint32_t difference, std::int32_t variance) {
    return difference <= kAcceptableDifference &&
           (static_cast<std::int64_t>(difference) < variance || difference <= kSmallDifference);
}

}  // namespace

ImageBufferInfo MacroblockAt(const ImageBufferInfo& frame, std::int32_t x, std::int32_t y) {
    ImageBufferInfo block = frame;
    // The copy keeps the frame's pitch, so the block's lines step through the frame. At x = 96 in
    // a frame 100 wide the block is 4 wide.
    block.pixels = frame.pixels + static_cast<std::intptr_t>(y) * frame.pitch +
                   static_cast<std::intptr_t>(x) * static_cast<std::int32_t>(frame.bitsPerPixel / 8);
    block.width = std::min(kMacroblockSide, frame.width - x);
    block.height = std::min(kMacroblockSide, frame.height - y);
    return block;
}

ImageBufferInfo PredictionRecord(const ImageBufferInfo& frame, MacroblockPixels* pixels, std::int32_t width,
                                 std::int32_t height) {
    assert(width <= kMacroblockSide && height <= kMacroblockSide && frame.bitsPerPixel <= 32);
    ImageBufferInfo record{};
    record.recordSize = kImageBufferInfoSize;
    record.formatType = frame.formatType;
    record.pixels = pixels->bytes;
    record.width = width;
    record.height = height;
    record.bitsPerPixel = frame.bitsPerPixel;
    // The pitch is that of a full block even for a narrower one; 16 lines of 32-bit pixels fill
    // exactly the 1024 bytes of MacroblockPixels.
    record.pitch = kMacroblockSide * static_cast<std::int32_t>(frame.bitsPerPixel / 8);
    return record;
}

void PredictFromVector(ImageBufferInfo* prediction, const ImageBufferInfo& reference, std::int32_t x,
                       std::int32_t y, MotionVector vector) {
    const std::int32_t step = static_cast<std::int32_t>(reference.bitsPerPixel / 8);
    // The shift rounds down and the low bit is the remaining half, also for negative components:
    // -3 gives -2 whole pixels and one half, which is -1.5.
    const std::int32_t left = x + (vector.x >> 1), top = y + (vector.y >> 1);
    const std::int32_t right = vector.x & 1, down = vector.y & 1;
    const auto at = [&](std::int32_t column, std::int32_t line) {
        column = std::clamp(column, 0, reference.width - 1);
        line = std::clamp(line, 0, reference.height - 1);
        return reference.pixels + static_cast<std::intptr_t>(line) * reference.pitch +
               static_cast<std::intptr_t>(column) * step;
    };
    for (std::int32_t j = 0; j < prediction->height; ++j) {
        std::uint8_t* out = prediction->pixels + static_cast<std::intptr_t>(j) * prediction->pitch;
        for (std::int32_t i = 0; i < prediction->width; ++i) {
            const std::uint8_t* p = at(left + i, top + j);
            const std::uint8_t* pr = at(left + i + right, top + j);
            const std::uint8_t* q = at(left + i, top + j + down);
            const std::uint8_t* qr = at(left + i + right, top + j + down);
            for (std::int32_t c = 0; c < step; ++c) {
                // Each average drops its fraction, across first and then down: 0, 1 above 1, 2
                // gives 0 and 1, then 0, where dividing the sum by 4 once would give 1.
                const std::int32_t upper = (p[c] + pr[c]) >> 1;
                const std::int32_t lower = (q[c] + qr[c]) >> 1;
                out[i * step + c] = static_cast<std::uint8_t>(down != 0 ? (upper + lower) >> 1 : upper);
            }
        }
    }
}

MotionVector HalfPixelVector(MotionVector whole, std::uint32_t score, const MotionVector* towards,
                             std::uint32_t neighbourScore) {
    MotionVector v{2 * whole.x, 2 * whole.y};
    // A winner at (3, -5) scoring 1000 with neighbour (1, 0) at 1200 becomes (7, -10), as 1200 is
    // below 1250. A winner scoring 0 is never moved. Five times a score may not fit 32 bits, hence
    // the wider product.
    if (towards != nullptr &&
        static_cast<std::uint64_t>(neighbourScore) < (5 * static_cast<std::uint64_t>(score)) / 4) {
        v.x += towards->x;
        v.y += towards->y;
    }
    return {std::clamp(v.x, -kMaxVectorComponent, kMaxVectorComponent),
            std::clamp(v.y, -kMaxVectorComponent, kMaxVectorComponent)};
}

void SearchMotionVector(ImageBufferInfo* prediction, const ImageBufferInfo& macroblock,
                        const ImageBufferInfo& reference, std::int32_t x, std::int32_t y,
                        MotionVector* vector) {
    *vector = {0, 0};
    if (macroblock.width != kMacroblockSide || macroblock.height != kMacroblockSide) {
        PredictFromVector(prediction, reference, x, y, *vector);
        return;
    }
    const auto score = [&](std::int32_t dx, std::int32_t dy) {
        const ImageBufferInfo candidate = MacroblockAt(reference, x + dx, y + dy);
        return SumAbsoluteDifference(&macroblock, &candidate);
    };
    const auto difference = [&](std::int32_t dx, std::int32_t dy) {
        const ImageBufferInfo candidate = MacroblockAt(reference, x + dx, y + dy);
        return MeasureBlockDifference(&macroblock, &candidate);
    };
    const std::uint32_t still = score(0, 0);
    std::uint32_t best = still;
    MotionVector whole{0, 0};
    // Both components are odd, which makes 18 x 18 candidates; standing still is covered by the
    // score above. The strict comparison keeps the earlier candidate on a tie, and (0, 0) before
    // them all.
    for (std::int32_t dy = -kCoarseReach; dy <= kCoarseReach; dy += 2)
        for (std::int32_t dx = -kCoarseReach; dx <= kCoarseReach; dx += 2) {
            if (!Inside(reference, x + dx, y + dy)) continue;
            const std::uint32_t s = score(dx, dy);
            if (s < best) {
                best = s;
                whole = {dx, dy};
            }
        }
    // A winner by absolute differences that deviates more than staying put is dropped.
    if ((whole.x != 0 || whole.y != 0) && difference(whole.x, whole.y) > difference(0, 0)) {
        whole = {0, 0};
        // The score must go back with the vector, since HalfPixelVector weighs the neighbour
        // against it.
        best = still;
    }
    std::uint32_t lowest = 0;
    const MotionVector* towards = nullptr;
    // The best neighbour is recorded even when it scores worse than the winner; the 5/4 limit
    // decides later. With no neighbour inside, `towards` stays null.
    for (const MotionVector& n : kNeighbours) {
        if (!Inside(reference, x + whole.x + n.x, y + whole.y + n.y)) continue;
        const std::uint32_t s = score(whole.x + n.x, whole.y + n.y);
        if (towards == nullptr || s < lowest) {
            lowest = s;
            towards = &n;
        }
    }
    *vector = HalfPixelVector(whole, best, towards, lowest);
    PredictFromVector(prediction, reference, x, y, *vector);
}

MacroblockPrediction PredictMacroblock(ImageBufferInfo* macroblock, const ImageBufferInfo& forward,
                                       std::int32_t x, std::int32_t y, std::int32_t* measure,
                                       const ImageBufferInfo* backward) {
    MacroblockPrediction result{kMacroblockIntra, {0, 0}, {0, 0}, 0.0f};
    const std::int32_t width = macroblock->width, height = macroblock->height;
    MacroblockPixels forwardPixels, backwardPixels, averagePixels;
    ImageBufferInfo p1 = PredictionRecord(*macroblock, &forwardPixels, width, height);
    ImageBufferInfo p2 = PredictionRecord(*macroblock, &backwardPixels, width, height);
    ImageBufferInfo pa = PredictionRecord(*macroblock, &averagePixels, width, height);
    SearchMotionVector(&p1, *macroblock, forward, x, y, &result.forward);
    const std::int32_t variance = MeasureBlockVariance(macroblock);
    const std::uint32_t d1 = MeasureBlockDifference(macroblock, &p1);
    const std::uint64_t s1 = SumAbsoluteDifference(macroblock, &p1);
    const double area = static_cast<double>(width) * height;
    double error = std::sqrt(d1 / area);

    const ImageBufferInfo* chosen = nullptr;
    if (backward != nullptr) {
        // With two references every macroblock is predicted.
        SearchMotionVector(&p2, *macroblock, *backward, x, y, &result.backward);
        const std::uint32_t d2 = MeasureBlockDifference(macroblock, &p2);
        const std::uint64_t s2 = SumAbsoluteDifference(macroblock, &p2);
        error = (error + std::sqrt(d2 / area)) / 2;
        AverageImages(&pa, &p1, &p2);
        const std::uint32_t da = MeasureBlockDifference(macroblock, &pa);
        const std::uint64_t sa = SumAbsoluteDifference(macroblock, &pa);
        // The average must be no worse than either reference, and the two must lie within a factor
        // of three: sums of 1000 and 2900 with an average at 900 can give both, while 1000 and
        // 3000 give forward. Between single references a tie goes to forward, and the unused
        // vector is cleared.
        if (Acceptable(da, variance) && sa <= s1 && sa <= s2 && s2 < 3 * s1 && s1 < 3 * s2) {
            result.type = kMacroblockBoth;
            chosen = &pa;
        } else if (s2 < s1) {
            result.type = kMacroblockBackward;
            result.forward = {0, 0};
            chosen = &p2;
        } else {
            result.type = kMacroblockForward;
            result.backward = {0, 0};
            chosen = &p1;
        }
    } else if (Acceptable(d1, variance)) {
        result.type = kMacroblockForward;
        chosen = &p1;
    }
    result.error = static_cast<float>(error);
    // Only a lone forward reference can leave nothing chosen. The intra result keeps the vector
    // that was tried, so the type tells whether it applies, and `measure` stays untouched.
    if (chosen == nullptr) {
        HalveImage(macroblock);
        return result;
    }
    *measure = std::max(*measure, HalveDifferenceImage(macroblock, chosen));
    return result;
}
