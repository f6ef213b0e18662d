// The image encoder's motion search over a whole frame: per macroblock the prediction chosen by
// PredictMacroblock, kept as the types and difference-coded vectors of the next lossy frame.
#include "codec/image/encoder.h"
#include "codec/motion/motion_search.h"

namespace {

// A reference qualifies only with pixels and with the frame's own width, height and depth. Pitch
// is not compared, so the rows of the two may be spaced differently.
bool Matches(const ImageBufferInfo* image, const ImageBufferInfo& frame) {
    return image != nullptr && image->pixels != nullptr && image->width == frame.width &&
           image->height == frame.height && image->bitsPerPixel == frame.bitsPerPixel;
}

// Only the low eight bits are kept: -3 becomes the byte 0xFD, and a component outside -128 to 127
// would come back as another vector.
std::int8_t VectorByte(std::int32_t component) {
    return static_cast<std::int8_t>(component);
}

}  // namespace

// Returns 1 for input it refuses and 0 when done. Each refusal comes before the first write to
// *measure or to the motion members, so a refused call leaves the results of the previous frame
// standing.
std::int32_t JVKOPEncoder::EstimateMotion(ImageBufferInfo* frame, const ImageBufferInfo* forward,
                                          std::int32_t* measure, const ImageBufferInfo* backward) {
    if (!ready_ || info_.transformation == kJVKLossless || frame == nullptr || measure == nullptr) return 1;
    // The sign of the height only tells the row order, so the comparison uses its magnitude: a
    // coded height of -480 accepts a frame 480 rows high.
    const std::int32_t rows = info_.height < 0 ? -info_.height : info_.height;
    if (frame->pixels == nullptr || frame->width != info_.width || frame->height != rows ||
        (frame->bitsPerPixel != 24 && frame->bitsPerPixel != 32))
        return 1;
    if (!Matches(forward, *frame) || (backward != nullptr && !Matches(backward, *frame))) return 1;
    // The frame and its references all pass through InCodedOrder, so that one x, y names the same
    // place in each of them.
    ImageBufferInfo current = InCodedOrder(*frame);
    const ImageBufferInfo forwardCoded = InCodedOrder(*forward);
    ImageBufferInfo backwardCoded{};
    if (backward != nullptr) backwardCoded = InCodedOrder(*backward);

    referenceCount_ = backward != nullptr ? 2 : 1;
    *measure = 0;
    intraCount_ = 0;
    largestError_ = 0;
    double errorSum = 0;
    const std::uint32_t columns = lossy_.geometry.imageMacroblocksPerRow,
                        count = lossy_.geometry.imageMacroblocksPerRow * lossy_.geometry.imageMacroblockRows;
    std::int8_t* types = motionTypes_.Get();
    std::int8_t* vectors = motionVectors_.Get();
    for (std::uint32_t r = 0; r < lossy_.geometry.imageMacroblockRows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::int32_t x = static_cast<std::int32_t>(c) * kMacroblockSide;
            const std::int32_t y = static_cast<std::int32_t>(r) * kMacroblockSide;
            ImageBufferInfo macroblock = MacroblockAt(current, x, y);
            const MacroblockPrediction p = PredictMacroblock(&macroblock, forwardCoded, x, y, measure,
                                                             backward != nullptr ? &backwardCoded : nullptr);
            // Types take one byte per macroblock and vectors four, forward before backward, both
            // in row order; the difference coding below relies on this layout.
            const std::uint32_t index = r * columns + c;
            types[index] = p.type;
            std::int8_t* v = vectors + 4 * index;
            v[0] = VectorByte(p.forward.x);
            v[1] = VectorByte(p.forward.y);
            v[2] = VectorByte(p.backward.x);
            v[3] = VectorByte(p.backward.y);
            errorSum += p.error;
            if (p.error > largestError_) largestError_ = p.error;
            if (p.type == kMacroblockIntra) ++intraCount_;
        }
    // The stream sums the vectors down each column, then along each row: code the inverse, right
    // to left within the rows, then bottom to top.
    const auto subtract = [](std::int8_t* to, const std::int8_t* from) {
        // Unsigned bytes make the difference wrap modulo 256. 100 minus -100 is stored as -56, and
        // adding -100 to that modulo 256 gives 100 again.
        for (int k = 0; k < 4; ++k)
            to[k] = static_cast<std::int8_t>(static_cast<std::uint8_t>(to[k]) -
                                             static_cast<std::uint8_t>(from[k]));
    };
    // Going right to left, the left neighbour still holds its full vector when it is subtracted:
    // 5, 7, 4 becomes 5, 2, -3. The other direction would subtract values already turned into
    // differences. The start at columns - 1 needs at least one column.
    for (std::uint32_t r = 0; r < lossy_.geometry.imageMacroblockRows; ++r)
        for (std::uint32_t c = columns - 1; c > 0; --c)
            subtract(vectors + 4 * (r * columns + c), vectors + 4 * (r * columns + c - 1));
    // By now the rows hold horizontal differences, and from the bottom up each row subtracts the
    // row above before that one changes. Only the very first macroblock keeps its plain vector.
    for (std::uint32_t r = lossy_.geometry.imageMacroblockRows - 1; r > 0; --r)
        for (std::uint32_t c = 0; c < columns; ++c)
            subtract(vectors + 4 * (r * columns + c), vectors + 4 * ((r - 1) * columns + c));
    motionCount_ = count;
    // The added one keeps the divisor above zero when every macroblock is intra. With 300
    // macroblocks and 100 of them intra, the sum is divided by 201.
    meanError_ = static_cast<float>(errorSum / (count - intraCount_ + 1));
    // A frame without a single predicted macroblock reports this marker in place of whatever the
    // predictions left in the measure.
    if (intraCount_ == count) *measure = kAllMacroblocksIntra;
    return 0;
}
