// The lossy decoding driver: header, quantisation tables, scales and motion data, then the
// coefficients macroblock row by macroblock row through dequantisation, the block transform and
// packing, each completed row handed to the restore routine.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "codec/image/decoder.h"
#include "codec/image/image_records.h"
#include "codec/lossy/block_reconstruction.h"
#include "codec/lossy/lossy_pixels.h"

namespace {

// The room for overlap state per channel, in blocks. Reserving, clearing and stepping through the
// upper state all use it and must agree, or neighbouring macroblocks would share slots.
constexpr std::uint32_t kSlotsPerChannel = 4;

// Adds byte `first` to the three bytes after it, modulo 256.
void UndoDCDifferences(std::int8_t* dc, std::uint32_t first) {
    // Each of the three is relative to the first byte and not to its predecessor: 10, 2, -3, 0
    // becomes 10, 12, 7, 10.
    for (std::uint32_t k = 1; k < 4; ++k)
        dc[first + k] = static_cast<std::int8_t>(static_cast<std::uint8_t>(dc[first + k]) +
                                                 static_cast<std::uint8_t>(dc[first]));
}

}  // namespace

// Must succeed before frames are decoded, as it reserves the buffers that DecodeLossyFrame fills.
// ready_ is set last, so a failed reservation does not set it.
std::int32_t JVKOPDecoder::InitializeLossy() {
    if (!MakeLossyGeometry(info_, &lossy_)) return 1;
    const LossyGeometry& g = lossy_;
    // Sized for the lapped grid, which is the larger: a frame may override the transformation.
    const std::size_t columns = g.imageMacroblocksPerRow + 1, rows = g.imageMacroblockRows + 1;
    // Types, vectors and motion records follow the image's own macroblocks, without the extra row
    // and column of the lapped grid.
    const std::size_t macroblocks =
        static_cast<std::size_t>(g.imageMacroblocksPerRow) * g.imageMacroblockRows;
    // Colour takes four planes even with three channels, which gives alpha a fixed place in the
    // scan lines.
    planes_ = g.channels == 1 ? 1 : 4;
    planeStride_ = static_cast<std::uint32_t>((16 * columns + 15) & ~std::size_t{15});
    // A scan line holds its planes one after another, planeStride_ bytes apart, so the pitch
    // covers all of them.
    scanPitch_ = planeStride_ * planes_;
    if (!blocks_.Reserve(kMaxBlocksPerMacroblock * kBlockArea) ||
        !upperState_.Reserve(columns * kSlotsPerChannel * g.channels * kBlockArea) ||
        !leftState_.Reserve(kSlotsPerChannel * g.channels * kBlockArea) ||
        !scales_.Reserve(2 * columns * rows) ||
        !coefficients_.Reserve(columns * g.blocksPerMacroblock * kBlockArea) ||
        !scanLines_.Reserve(16 * static_cast<std::size_t>(scanPitch_)) || !types_.Reserve(macroblocks) ||
        !vectors_.Reserve(4 * macroblocks) || !records_.Reserve(macroblocks) || !opTree_.Reserve(1))
        return 1;
    std::memset(blocks_.Get(), 0, kMaxBlocksPerMacroblock * kBlockArea * sizeof(std::int16_t));
    // The alpha plane of images without alpha goes to byte 3 of 32-bit pixels: it stays 0.
    std::memset(scanLines_.Get(), 0, 16 * static_cast<std::size_t>(scanPitch_));
    ready_ = true;
    return 0;
}

// The record is kept in a member, so the caller's record may go away, but the pixels it points to
// must last until the frame is smoothed. Null only clears the flag.
void JVKOPDecoder::SetSmoothingTarget(const ImageBufferInfo* target) {
    hasSmoothingTarget_ = target != nullptr;
    if (hasSmoothingTarget_) smoothingTarget_ = *target;
}

// Changes the grid for the current frame and leaves info_ alone, which is how DecodeLossyFrame can
// return to the image's own transformation afterwards.
void JVKOPDecoder::SetLossyGeometry(std::uint32_t transformation) {
    frameTransformation_ = transformation;
    SetLossyGrid(&lossy_, transformation);
}

// The order of reading is that of the stream: quantisation bytes by Huffman code, then scales,
// then types and vectors if the frame has them. A short read at any stage gives false and leaves
// the members partly filled.
bool JVKOPDecoder::ReadLossyFrameData(JVKOPDecodeContext* context, std::uint32_t frameFlags,
                                      bool difference) {
    const LossyGeometry& g = lossy_;
    opTree_[0].Initialize();
    if (context->PrepareHuffmanDecoding(0) != 0) return false;
    for (std::uint8_t& q : quantisation_) {
        const std::uint32_t symbol = context->DecodeHuffmanSymbol(opTree_.Get());
        // The symbol is tested before it is narrowed, as a larger one would otherwise pass for a
        // valid quantisation byte.
        if (symbol > 0xFF) return false;
        q = static_cast<std::uint8_t>(symbol);
    }
    // The step tables were made from the previous frame's quantisation. Forgetting their scales
    // forces new ones; otherwise an equal scale would keep the old table in use.
    stepScales_[0] = stepScales_[1] = kNoScale;
    context->ResetGammaDecoder();
    // There are two scales for each macroblock of the coded grid, which is larger for a lapped
    // frame, while the types below are counted on the image grid.
    const std::uint32_t scaleCount = 2 * g.macroblocksPerRow * g.macroblockRows;
    if (context->DecodeGammaBytes(scales_.Get(), scaleCount) < scaleCount) return false;
    const std::uint32_t n = g.imageMacroblocksPerRow * g.imageMacroblockRows;
    if ((frameFlags & kFrameMotionData) != 0) {
        context->ResetGammaDecoder();
        if (context->DecodeGammaBytes(types_.Get(), n) < n) return false;
        context->ResetGammaDecoder();
        return context->DecodeGammaBytes(vectors_.Get(), 4 * n) == 4 * n;
    }
    // Without motion data a difference frame predicts every macroblock from the forward
    // reference in place; a key frame's macroblocks are all of type 0.
    std::memset(types_.Get(), difference ? 1 : 0, n);
    std::memset(vectors_.Get(), 0, 4 * static_cast<std::size_t>(n));
    return true;
}

// Decodes one frame into the destination and returns 0, 1 on failure, or the hook's own value if
// that stops the work. Rows are restored as they are completed, so a failure halfway leaves the
// earlier rows already changed.
std::int32_t JVKOPDecoder::DecodeLossyFrame(const ImageBufferInfo& destination, JVKOPDecodeContext* context,
                                            std::uint32_t flags) {
    context->ResetInputBuffer();
    if (context->FillBitBuffer() != 0) return 1;
    const std::uint32_t header = context->ReadBits(32);
    // The kind is in bits 24 to 31, the frame flags in bits 16 to 23 and the transform override in
    // bits 8 to 15.
    const std::uint32_t kind = header >> 24, frameFlags = (header >> 16) & 0xFF;
    // The flag that forbids fast decoding wins when both are given.
    if ((flags & kDecodeNoFastLossy) != 0) flags &= ~kDecodeFastLossy;
    const bool difference = (flags & kDecodeDifference) != 0;
    SetLossyGeometry(((header >> 8) & 0xFF) == kTransformOverrideDCT ? kJVKLossyDCT : info_.transformation);
    const bool lapped = frameTransformation_ == kJVKLossyLapped;
    // The work sits in a lambda so that each early return still passes the call after it that puts
    // the image's own grid back.
    const std::int32_t result = [&]() -> std::int32_t {
        // Prediction follows the image's macroblock grid, which a lapped frame does not have.
        if (difference && lapped) return 1;
        targetPitch_ = destination.pitch;
        targetBytesPerPixel_ = BytesPerPixel(destination);
        lossyFlags_ = flags;
        // The routine is chosen before any frame data is read, so an unsupported destination fails
        // with its pixels untouched.
        const RestoreFunction restore =
            GetLossyRestoreFunc(destination.formatType, destination.bitsPerPixel, flags);
        if (restore == nullptr) return 1;
        if (context->ReadBit() != 0 || kind != kLossyFrameKind) return 1;
        if (!ReadLossyFrameData(context, frameFlags, difference)) return 1;
        // Grey difference frames add to the destination as it is; colour ones are predicted.
        if (difference && planes_ == 4 && !MakeMotionRecords(destination)) return 1;

        const LossyGeometry& g = lossy_;
        // The overlap state from above must start at zero, or the last rows of the previous frame
        // would run into this one. Plain DCT frames do not use it.
        if (lapped)
            std::memset(upperState_.Get(), 0,
                        static_cast<std::size_t>(g.macroblocksPerRow) * kSlotsPerChannel * g.channels *
                            kBlockArea * sizeof(std::int16_t));
        const std::uint32_t rowBytes = g.macroblocksPerRow * g.blocksPerMacroblock * kBlockArea;
        const std::uint32_t macroblockBytes = g.blocksPerMacroblock * kBlockArea;
        for (std::uint32_t i = 0; i < g.macroblockRows; ++i) {
            // The state from the left is cleared for every row, since the first macroblock of a
            // row has no left neighbour.
            if (lapped)
                std::memset(leftState_.Get(), 0,
                            kSlotsPerChannel * g.channels * kBlockArea * sizeof(std::int16_t));
            // The coefficients of a whole macroblock row are decoded at once, and a short count
            // ends the frame before any of that row is transformed.
            if (context->Decode(coefficients_.Get(), rowBytes) < rowBytes) return 1;
            std::int16_t* upper = upperState_.Get();
            for (std::uint32_t j = 0; j < g.macroblocksPerRow; ++j) {
                const std::uint32_t withAC =
                    DequantizeMacroblock(coefficients_.Get() + j * macroblockBytes,
                                         scales_.Get() + 2 * (i * g.macroblocksPerRow + j));
                if (lapped) {
                    InverseLOTMacroblock(upper);
                    // The upper state keeps separate slots for every macroblock column, and they
                    // carry over to the next row; the left state is one set handed along the row.
                    upper += kSlotsPerChannel * g.channels * kBlockArea;
                } else {
                    InverseDCTMacroblock(withAC);
                }
                PackMacroblock(j, i);
                // The hook runs after packing but before the row is restored. A nonzero value ends
                // the frame, and that row does not reach the destination.
                if (const std::int32_t hook =
                        OnDecodedBlock(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), nullptr);
                    hook != 0)
                    return hook;
            }
            // The first coded row of a lapped frame completes no image row. After that, coded row
            // i completes image row i - 1, so coded row 1 delivers the top 16 lines.
            if (lapped && i == 0) continue;
            const std::uint32_t imageRow = lapped ? i - 1 : i;
            // The last row may be cut short: at height 40, row 2 has 40 - 32 = 8 lines.
            lines_ = std::min<std::uint32_t>(g.height - 16 * imageRow, 16);
            // The restore routine takes no arguments and works from these members. It must run
            // before the next row is packed, because the scan lines hold a single macroblock row.
            target_ = destination.pixels + static_cast<std::intptr_t>(16 * imageRow) * destination.pitch;
            recordRow_ = records_.Get() + static_cast<std::size_t>(imageRow) * g.imageMacroblocksPerRow;
            (this->*restore)();
        }
        // Smoothing waits until all rows are in the destination.
        SmoothLossyFrame(destination, frameFlags);
        return 0;
    }();
    // Without this, a DCT override in one frame would still shape the grid after it.
    SetLossyGeometry(info_.transformation);
    return result;
}

// Turns one macroblock's coefficient bytes into blocks_. Bit n of the result tells
// InverseDCTMacroblock whether block n needs the full transform.
std::uint32_t JVKOPDecoder::DequantizeMacroblock(std::int8_t* coefficients, const std::int8_t* scales) {
    const LossyGeometry& g = lossy_;
    // Neighbouring macroblocks mostly share their scales: a table is remade when its scale changes.
    for (std::uint32_t t = 0; t < 2; ++t) {
        if (stepScales_[t] == scales[t]) continue;
        MakeStepTable(quantisation_ + t * kBlockArea, scales[t], steps_[t]);
        stepScales_[t] = scales[t];
    }
    if (frameTransformation_ == kJVKLossyDCT) {
        // The DC values of the coefficient group 0 are differences within each set of four blocks.
        UndoDCDifferences(coefficients, 0);
        // Full chroma has sets of four starting at 4, 8 and, with alpha, 12. With half chroma,
        // blocks 4 and 5 stand alone and hold plain DC values, so only the alpha set starting at 6
        // is left to undo.
        if (!g.halfChroma)
            for (std::uint32_t c = 1; c < g.channels; ++c) UndoDCDifferences(coefficients, 4 * c);
        else if (g.channels == 4)
            UndoDCDifferences(coefficients, 6);
    }
    // Blocks from 4 up to this end use the second step table, all others the first. With half
    // chroma that means 4 and 5, so alpha in blocks 6 to 9 shares the table of blocks 0 to 3.
    // Fewer than three channels make the range empty.
    const std::uint32_t chromaEnd = g.channels < 3 ? 4 : g.halfChroma ? 6 : 12;
    const std::uint16_t* entries[kMaxBlocksPerMacroblock];
    for (std::uint32_t n = 0; n < g.blocksPerMacroblock; ++n)
        entries[n] = steps_[n >= 4 && n < chromaEnd ? 1 : 0];
    return DequantizeBlocks(coefficients, g.blocksPerMacroblock, entries, blocks_.Get());
}

// A block whose bit is clear takes the cheaper flat form. The bits must come from dequantising
// this same macroblock, as blocks_ is reused for each one.
void JVKOPDecoder::InverseDCTMacroblock(std::uint32_t withAC) {
    const bool lowOnly = (lossyFlags_ & kDecodeFastLossy) != 0;
    for (std::uint32_t n = 0; n < lossy_.blocksPerMacroblock; ++n) {
        std::int16_t* block = blocks_.Get() + n * kBlockArea;
        if ((withAC >> n & 1) != 0)
            InverseDCTBlock(block, kDCTRowShift, kDCTColumnShift, lowOnly);
        else
            InverseDCTFlatBlock(block, kDCTRowShift, kDCTColumnShift);
    }
}

// Undoes the overlap with the neighbours above and to the left, then transforms each block. It
// takes no AC bits and gives every block the full transform, since the overlap stages work on the
// block after the bits were determined.
void JVKOPDecoder::InverseLOTMacroblock(std::int16_t* upperSlots) {
    const LossyGeometry& g = lossy_;
    const bool lowOnly = (lossyFlags_ & kDecodeFastLossy) != 0;
    for (std::uint32_t n = 0; n < g.blocksPerMacroblock; ++n) {
        // A set of four blocks takes two upper slots (its block columns) and two left slots (its
        // block rows); the single U and V blocks of half chroma take one of each.
        std::uint32_t upper, left;
        if (g.halfChroma && (n == 4 || n == 5)) {
            upper = left = n - 2;
        } else {
            // Block 9 of full chroma has first 4 and m 1, so it takes upper slot 5 and left slot
            // 4. Alpha block 8 of half chroma has first 4 and m 2, so it takes upper slot 4 and
            // left slot 5.
            const std::uint32_t first = g.halfChroma && n > 5 ? 4 : 2 * (n / 4);
            const std::uint32_t m = g.halfChroma && n > 5 ? n - 6 : n % 4;
            upper = first + (m & 1);
            left = first + (m >> 1);
        }
        std::int16_t* block = blocks_.Get() + n * kBlockArea;
        // Blocks 0 and 2 share an upper slot, 0 and 1 a left slot. Ascending order lets each block
        // meet the state left by the one above or before it.
        InverseLappedStages(block, leftState_.Get() + left * kBlockArea, upperSlots + upper * kBlockArea);
        InverseDCTBlock(block, kLappedRowShift, kLappedColumnShift, lowOnly);
    }
}

void JVKOPDecoder::PackMacroblock(std::uint32_t column, std::uint32_t row) {
    if (frameTransformation_ == kJVKLossyLapped) {
        // Coded row 0 and column 0 only prime the overlap state.
        if (row == 0 || column == 0) return;
        // Coded column 1 is image column 0, so its bytes go to the start of the scan lines.
        --column;
    }
    // The layout is built from the current frame's flags, so packing treats difference frames and
    // fast decoding as this frame asked.
    const LossyPackLayout layout = {lossy_.channels, lossy_.halfChroma,
                                    (lossyFlags_ & kDecodeDifference) != 0,
                                    (lossyFlags_ & kDecodeFastLossy) != 0};
    ::PackMacroblock(blocks_.Get(), layout, scanLines_.Get() + column * 16,
                     static_cast<std::int32_t>(scanPitch_), planeStride_);
}
