/*
 * Codes an image losslessly block by block, or passes it to the lossy routines. Once Initialize
 * has reserved the buffers, a lossless frame writes its header, then loads each block into the
 * planes of samples_, predicts it from neighbouring edges and searches for the op code with the
 * smallest estimated size. The op code, where the image needs one, goes out before the symbols.
 * upper_ and left_ must move exactly as the decoder's lines and carries do, so a change to
 * prediction concerns both sides.
 */
#include "codec/image/encoder.h"

#include <cassert>
#include <cstring>

namespace {

// Colour-transform candidates by search effort.
constexpr std::uint32_t kAllTransforms[] = {5, 6, 7, 9, 10, 11, 13, 14, 15};
constexpr std::uint32_t kFullTransforms[] = {7, 11, 15};

}  // namespace

JVKOPEncoder::~JVKOPEncoder() {
    Release();
}

void JVKOPEncoder::Release() {
    ready_ = false;
    left_.Reserve(0);
    upper_.Reserve(0);
    samples_.Reserve(0);
    second_.Reserve(0);
    ordered_.Reserve(0);
    orderTables_.Reserve(0);
    opTree_.Reserve(0);
    opModel_.Reserve(0);
    area_.Reserve(0);
    blocks_.Reserve(0);
    leftStates_.Reserve(0);
    upperStates_.Reserve(0);
    coefficients_.Reserve(0);
    scales_.Reserve(0);
    quantised_.Reserve(0);
    motionTypes_.Reserve(0);
    motionVectors_.Reserve(0);
    ClearMotion();
}

std::int32_t JVKOPEncoder::Initialize(const JVKImageInfo* info) {
    Release();
    if (info == nullptr) return 1;
    info_ = *info;
    if (info_.transformation == kJVKLossyDCT || info_.transformation == kJVKLossyLapped)
        return InitializeLossy();
    if (!MakeLosslessGeometry(info_, &geometry_)) return 1;
    const LosslessGeometry& g = geometry_;
    // Every version that codes op codes through a tree or a model gets them here, and every
    // buffer is had now rather than found missing in the middle of a frame.
    const bool allocated = left_.Reserve(g.channels * g.side) &&
                           upper_.Reserve(static_cast<std::size_t>(g.blocksPerRow) * g.channels * g.side) &&
                           samples_.Reserve(g.samples) && second_.Reserve(g.samples) &&
                           ordered_.Reserve(g.samples) &&
                           orderTables_.Reserve(4 * static_cast<std::size_t>(g.samples)) &&
                           opTree_.Reserve(1) && opModel_.Reserve(1);
    // Failure gives back what was already reserved, and ready_ is set last, so EncodeImage cannot
    // start a lossless frame on part of the buffers.
    if (!allocated) {
        Release();
        return 1;
    }
    MakeSampleOrderTables(g, orderTables_.Get());
    ready_ = true;
    return 0;
}

std::int32_t JVKOPEncoder::OnEncodedBlock(std::int32_t, std::int32_t) {
    return 0;
}

// Pixels of 16, 24 and 32 bits fill three planes, so fewer channels give null. EncodeLosslessFrame
// asks for the loader before it writes anything, so a refused image leaves no header behind.
JVKOPEncoder::LoadFunction JVKOPEncoder::GetLosslessLoadFunc(std::uint32_t, std::uint32_t bitsPerPixel,
                                                             std::uint32_t) {
    switch (bitsPerPixel) {
        case 8:
            return &JVKOPEncoder::LoadLossless8;
        case 16:
            return geometry_.channels >= 3 ? &JVKOPEncoder::LoadLossless16 : nullptr;
        case 24:
            return geometry_.channels >= 3 ? &JVKOPEncoder::LoadLossless24 : nullptr;
        case 32:
            return geometry_.channels >= 3 ? &JVKOPEncoder::LoadLossless32 : nullptr;
        default:
            return nullptr;
    }
}

JVKOPEncoder::LoadFunction JVKOPEncoder::GetLossyLoadFunc(std::uint32_t formatType,
                                                          std::uint32_t bitsPerPixel, std::uint32_t flags) {
    return GetLosslessLoadFunc(formatType, bitsPerPixel, flags);
}

void JVKOPEncoder::LoadLossless8() {
    for (std::uint32_t y = 0; y < blockHeight_; ++y)
        std::memcpy(samples_.Get() + y * geometry_.side,
                    source_ + static_cast<std::intptr_t>(y) * sourcePitch_, blockWidth_);
}

// Pixels are read low byte first and split into five-bit values without scaling: 0x7C1F gives 31,
// 0 and 31. The top bit is not kept.
void JVKOPEncoder::LoadLossless16() {
    const std::uint32_t a = geometry_.area;
    for (std::uint32_t y = 0; y < blockHeight_; ++y) {
        const std::uint8_t* row = source_ + static_cast<std::intptr_t>(y) * sourcePitch_;
        for (std::uint32_t x = 0; x < blockWidth_; ++x) {
            const std::uint32_t word = row[2 * x] | (row[2 * x + 1] << 8);
            const std::uint32_t p = y * geometry_.side + x;
            samples_[p] = static_cast<std::uint8_t>(word & 31);
            samples_[a + p] = static_cast<std::uint8_t>((word >> 5) & 31);
            samples_[2 * a + p] = static_cast<std::uint8_t>((word >> 10) & 31);
        }
    }
}

// Interleaved bytes become separate planes: with a side of 8 and an area of 64, pixel 2 of row 1
// goes to samples 10, 74 and 138. Stepping by sourceBytesPerPixel_ lets 32-bit pixels use the same
// loop.
void JVKOPEncoder::LoadLossless24() {
    const std::uint32_t a = geometry_.area;
    for (std::uint32_t y = 0; y < blockHeight_; ++y) {
        const std::uint8_t* row = source_ + static_cast<std::intptr_t>(y) * sourcePitch_;
        for (std::uint32_t x = 0; x < blockWidth_; ++x) {
            const std::uint32_t p = y * geometry_.side + x;
            for (std::uint32_t c = 0; c < 3; ++c) samples_[c * a + p] = row[x * sourceBytesPerPixel_ + c];
        }
    }
}

void JVKOPEncoder::LoadLossless32() {
    LoadLossless24();
    if (info_.formatType != kAlphaImageFormatType || geometry_.channels < 4) return;
    const std::uint32_t a = geometry_.area;
    for (std::uint32_t y = 0; y < blockHeight_; ++y) {
        const std::uint8_t* row = source_ + static_cast<std::intptr_t>(y) * sourcePitch_;
        for (std::uint32_t x = 0; x < blockWidth_; ++x)
            samples_[3 * a + y * geometry_.side + x] = row[4 * x + 3];
    }
}

std::int32_t JVKOPEncoder::EncodeImage(const ImageBufferInfo* image, JVKOPEncodeContext* context,
                                       std::uint32_t flags) {
    if (!ready_ || image == nullptr || context == nullptr || image->pixels == nullptr) return 1;
    // The sign of the height tells the row order alone; the image itself must have exactly the
    // recorded size and depth, from which the blocks were laid out.
    const std::int32_t rows = info_.height < 0 ? -info_.height : info_.height;
    if (image->width != info_.width || image->height != rows || image->bitsPerPixel != info_.bitsPerPixel)
        return 1;
    const ImageBufferInfo copy = InCodedOrder(*image);
    if (info_.transformation == kJVKLossless) return EncodeLosslessFrame(copy, context, flags);
    return EncodeLossyFrame(copy, context, flags);
}

// Turns the view and leaves the pixels alone: for a negative height the last row becomes the
// first. Three rows with a pitch of 100 then start at offset 200 with a pitch of -100, so row
// offsets must be computed as signed values.
ImageBufferInfo JVKOPEncoder::InCodedOrder(const ImageBufferInfo& image) const {
    ImageBufferInfo copy = image;
    if (info_.height < 0) {
        copy.pixels += static_cast<std::intptr_t>(copy.height - 1) * copy.pitch;
        copy.pitch = -copy.pitch;
    }
    return copy;
}

// The gamma length ranks the choices for every architecture; for Huffman and arithmetic frames it
// is a yardstick, not the size they will have.
std::uint64_t JVKOPEncoder::Cost(JVKOPEncodeContext* context, const std::uint8_t* samples) const {
    return context->EstimateGammaBlockLength(samples, geometry_.samples);
}

// Replaces each row by its difference from the row above, modulo 256. Going upward keeps the
// subtracted row original: a column of 10, 12, 15 under a line byte of 7 becomes 3, 2, 3. The last
// row is saved first, as it becomes the line for the block below.
void JVKOPEncoder::PredictVertically(std::uint8_t* upper) {
    const LosslessGeometry& g = geometry_;
    assert(g.side <= (1u << kMaxLosslessBlockingDegree));
    for (std::uint32_t c = 0; c < g.channels; ++c) {
        std::uint8_t* plane = samples_.Get() + c * g.area;
        std::uint8_t* above = upper + c * g.side;
        std::uint8_t last[1u << kMaxLosslessBlockingDegree];
        std::memcpy(last, plane + (g.side - 1) * g.side, g.side);
        for (std::uint32_t y = g.side - 1; y > 0; --y)
            for (std::uint32_t x = 0; x < g.side; ++x)
                plane[y * g.side + x] =
                    static_cast<std::uint8_t>(plane[y * g.side + x] - plane[(y - 1) * g.side + x]);
        for (std::uint32_t x = 0; x < g.side; ++x) plane[x] = static_cast<std::uint8_t>(plane[x] - above[x]);
        std::memcpy(above, last, g.side);
    }
}

// Runs from right to left so that each subtracted byte is still unchanged. With 2 in left_, the
// bytes 5, 7, 4 become 3, 2, 253, and left_ takes the 4 for the next block.
void JVKOPEncoder::PredictHorizontally() {
    const LosslessGeometry& g = geometry_;
    for (std::uint32_t r = 0; r < g.channels * g.side; ++r) {
        std::uint8_t* row = samples_.Get() + r * g.side;
        const std::uint8_t last = row[g.side - 1];
        for (std::uint32_t x = g.side - 1; x > 0; --x)
            row[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
        row[0] = static_cast<std::uint8_t>(row[0] - left_[r]);
        left_[r] = last;
    }
}

// Leaves samples_ predicted and colour-transformed but still in planar order; the caller applies
// the chosen order. Because it moves the prediction edges forward, it must run once per block, in
// coding order.
std::uint32_t JVKOPEncoder::ChooseOpCode(JVKOPEncodeContext* context, std::uint32_t flags,
                                         std::uint8_t* upper) {
    const LosslessGeometry& g = geometry_;
    if (g.channels < 3) {
        // No op code is written for these images; the decoder derives the same one from the
        // format.
        if (info_.formatType != kGreyFormatType) return 0;
        PredictVertically(upper);
        PredictHorizontally();
        return kOpBothPredictions;
    }
    const std::uint32_t effort = flags & kEncodeEffortMask;
    const bool gamma = info_.architecture == kJVKGammaCode;
    std::uint32_t prediction = kOpBothPredictions;
    std::uint64_t best = 0;
    PredictVertically(upper);
    // Gamma frames must take both predictions, because their four-bit op code field cannot say
    // otherwise.
    if ((flags & kEncodeEffortPlanar) != 0 || gamma) {
        PredictHorizontally();
        if (effort != kEncodeEffortNone) best = Cost(context, samples_.Get());
    } else {
        const std::uint64_t vertical = Cost(context, samples_.Get());
        std::memcpy(second_.Get(), samples_.Get(), g.samples);
        PredictHorizontally();
        best = Cost(context, samples_.Get());
        // A tie also drops the horizontal step. left_ keeps its new bytes even then, which is
        // right: the decoder takes its carry from each row before the vertical sum, whether or not
        // it sums across.
        if (best >= vertical) {
            std::memcpy(samples_.Get(), second_.Get(), g.samples);
            prediction = kOpVertical;
            best = vertical;
        }
    }
    // On the gamma or planar path best has not been computed at this effort, so the searches below
    // must not be reached.
    if (effort == kEncodeEffortNone) return prediction;

    std::uint32_t transform = 0;
    const std::uint32_t* candidates = effort == 0 ? kAllTransforms : kFullTransforms;
    const std::size_t candidateCount = effort == 0 ? std::size(kAllTransforms) : std::size(kFullTransforms);
    // Each candidate works on a copy, since the transform changes its input. If the untransformed
    // cost is 890 and 7, 11 and 15 cost 900, 880 and 885, then 11 wins; a tie keeps the earlier
    // choice.
    for (std::size_t i = 0; i < candidateCount; ++i) {
        std::memcpy(second_.Get(), samples_.Get(), g.samples);
        ApplyColourTransform(second_.Get(), g.area, candidates[i]);
        const std::uint64_t cost = Cost(context, second_.Get());
        if (cost < best) {
            best = cost;
            transform = candidates[i];
        }
    }
    ApplyColourTransform(samples_.Get(), g.area, transform);

    std::uint32_t order = 0;
    const auto tryOrder = [&](std::uint32_t candidate) {
        // Position i takes sample table[i], the reverse of the decoder's scatter through its
        // table.
        const std::uint32_t* table = orderTables_.Get() + candidate * g.samples;
        for (std::uint32_t i = 0; i < g.samples; ++i) second_[i] = samples_[table[i]];
        const std::uint64_t cost = Cost(context, second_.Get());
        if (cost >= best) return false;
        best = cost;
        order = candidate;
        return true;
    };
    // The quick search makes two tries: 3 if 2 was an improvement, else 1. Gamma frames stay at
    // order 0, which their op code field has no bits to change.
    if (effort == kEncodeEffortQuick && !gamma) {
        if (tryOrder(2))
            tryOrder(3);
        else
            tryOrder(1);
    } else if (effort == 0 && !gamma) {
        for (std::uint32_t candidate = 1; candidate < 4; ++candidate) tryOrder(candidate);
    }
    return transform | (order << kOpOrderShift) | prediction;
}

std::int32_t JVKOPEncoder::EncodeLosslessFrame(const ImageBufferInfo& image, JVKOPEncodeContext* context,
                                               std::uint32_t flags) {
    const LoadFunction load = GetLosslessLoadFunc(image.formatType, image.bitsPerPixel, flags);
    if (load == nullptr) return 1;
    const LosslessGeometry& g = geometry_;
    std::int32_t prepared = 1;
    // Each header word is one the decoder accepts for that architecture, with the table flag zero
    // because op codes go out block by block. The single zero bit after it is checked there too.
    switch (info_.architecture) {
        case kJVKArithmeticCode:
            context->WriteBits(0x10000008, 32);
            context->WriteBits(0, 1);
            opModel_[0].Initialize();
            prepared = context->PrepareArithmeticEncoding();
            break;
        case kJVKHuffmanCode:
            context->WriteBits(0x08000008, 32);
            context->WriteBits(0, 1);
            opTree_[0].Initialize();
            prepared = context->PrepareHuffmanEncoding(1);
            break;
        default:
            context->WriteBits(0x01000000, 32);
            context->WriteBits(0, 1);
            prepared = context->PrepareGammaEncoding();
            break;
    }
    if (prepared != 0) return 1;

    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    sourcePitch_ = image.pitch;
    sourceBytesPerPixel_ = image.bitsPerPixel / 8;
    // Cleared per frame, and left_ per block row, in step with the decoder; at any other point the
    // predictions could not be undone.
    std::memset(upper_.Get(), 0, static_cast<std::size_t>(g.blocksPerRow) * g.channels * g.side);
    for (std::uint32_t i = 0; i < g.blockRows; ++i) {
        std::memset(left_.Get(), 0, g.channels * g.side);
        const std::uint32_t rowsLeft = height - i * g.side;
        blockHeight_ = rowsLeft < g.side ? rowsLeft : g.side;
        source_ = image.pixels + static_cast<std::intptr_t>(i * g.side) * image.pitch;
        for (std::uint32_t j = 0; j < g.blocksPerRow; ++j) {
            const std::uint32_t columnsLeft = width - j * g.side;
            blockWidth_ = columnsLeft < g.side ? columnsLeft : g.side;
            // A block cut by the image's edge is filled up with zeros, so nothing of the previous
            // block is coded. At a side of 8 and a width of 20, the third block has 4 columns.
            if (blockWidth_ < g.side || blockHeight_ < g.side) std::memset(samples_.Get(), 0, g.samples);
            (this->*load)();
            std::uint8_t* upper = upper_.Get() + static_cast<std::size_t>(j) * g.channels * g.side;
            const std::uint32_t opCode = ChooseOpCode(context, flags, upper);
            const std::uint32_t* table = orderTables_.Get() + ((opCode >> kOpOrderShift) & 3) * g.samples;
            // Order 0 passes through its table as well, which must keep every sample in place: the
            // decoder reads such blocks without a table.
            for (std::uint32_t k = 0; k < g.samples; ++k) ordered_[k] = samples_[table[k]];
            // WriteBits takes its bits from the top of the word, hence the shift by 28 for gamma;
            // four bits are enough for transforms up to 15.
            if (g.channels >= 3) {
                if (info_.architecture == kJVKArithmeticCode)
                    context->EncodeArithmeticValue(opModel_.Get(), static_cast<std::int32_t>(opCode));
                else if (info_.architecture == kJVKHuffmanCode)
                    context->EncodeHuffmanSymbol(opTree_.Get(), opCode);
                else
                    context->WriteBits((opCode & kOpColourMask) << 28, 4);
            }
            if (context->Encode(ordered_.Get(), g.samples) < g.samples) return 1;
            if (const std::int32_t hook =
                    OnEncodedBlock(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
                hook != 0)
                return hook;
            source_ += g.side * sourceBytesPerPixel_;
        }
    }
    // Only a complete frame gets here; an error or a stopping hook returns earlier, with the
    // output unfinished in the context.
    return context->Finish() != 0 ? 1 : 0;
}
