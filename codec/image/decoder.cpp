/*
 * Turns a coded lossless frame into pixels block by block, and passes lossy frames to their own
 * routines. After Initialize has sized the buffers, DecodeImage checks the destination, and the
 * frame routine reads the header, an optional op code table and the symbols. Each block's op code
 * tells how to undo the sample order, colour transform and predictions before a store routine
 * writes at target_. line_ and carry_ hand edge bytes from block to block, so blocks must be
 * decoded left to right and top to bottom.
 */
#include "codec/image/decoder.h"

#include <cassert>
#include <cstring>

#include "codec/frame/frame_arithmetic.h"
#include "codec/image/byte_lanes.h"
#include "codec/image/image_records.h"
#include "codec/image/lossless_sse2.h"
#include "foundation/system/processor.h"

JVKOPDecoder::~JVKOPDecoder() {
    Release();
}

// Clearing ready_ makes DecodeImage refuse until Initialize succeeds again. References given to
// SetReferenceImages are not touched.
void JVKOPDecoder::Release() {
    ready_ = false;
    opCodes_.Reserve(0);
    carry_.Reserve(0);
    line_.Reserve(0);
    work_.Reserve(0);
    symbols_.Reserve(0);
    orderTables_.Reserve(0);
    opTree_.Reserve(0);
    opModel_.Reserve(0);
}

// Each call starts from nothing, so a decoder can be given another record. On a lossless failure
// ready_ stays false, whatever was already reserved.
std::int32_t JVKOPDecoder::Initialize(const JVKImageInfo* info) {
    Release();
    if (info == nullptr) return 1;
    info_ = *info;
    if (info_.transformation == kJVKLossyDCT || info_.transformation == kJVKLossyLapped)
        return InitializeLossy();
    if (!MakeLosslessGeometry(info_, &geometry_)) return 1;
    const LosslessGeometry& g = geometry_;
    const std::size_t blocks = static_cast<std::size_t>(g.blocksPerRow) * g.blockRows;
    // Both versions get the op-code tree and model: images of either version with three or more
    // channels code op codes through them.
    if (!opCodes_.Reserve(blocks) || !carry_.Reserve(g.channels * g.side) ||
        !line_.Reserve(static_cast<std::size_t>(g.blocksPerRow) * g.channels * g.side) ||
        !work_.Reserve(g.samples) || !symbols_.Reserve(g.samples) ||
        !orderTables_.Reserve(4 * static_cast<std::size_t>(g.samples)) || !opTree_.Reserve(1) ||
        !opModel_.Reserve(1))
        return 1;
    MakeSampleOrderTables(g, orderTables_.Get());
    ready_ = true;
    return 0;
}

// The descriptors are kept, not the pixels, which must stay valid until the frame that uses them
// is decoded. Null drops the earlier reference.
void JVKOPDecoder::SetReferenceImages(const ImageBufferInfo* forward, const ImageBufferInfo* backward) {
    hasForward_ = forward != nullptr;
    if (hasForward_) forward_ = *forward;
    hasBackward_ = backward != nullptr;
    if (hasBackward_) backward_ = *backward;
}

std::int32_t JVKOPDecoder::OnDecodedBlock(std::int32_t, std::int32_t, void*) {
    return 0;
}

// Null marks an unsupported pairing of image and destination and ends the frame before any block
// is decoded. A 32-bit destination gets the four-plane routines only for an alpha record with four
// channels; otherwise it shares the 24-bit ones.
JVKOPDecoder::StoreFunction JVKOPDecoder::GetLosslessStoreFunc(std::uint32_t, std::uint32_t bitsPerPixel,
                                                               std::uint32_t flags) {
    const bool add = (flags & kDecodeDifference) != 0;
    // Stores read the planes the image has: 16-bit and colour stores need three.
    switch (bitsPerPixel) {
        case 8:
            return &JVKOPDecoder::StoreLossless8;
        case 16:
            return geometry_.channels >= 3 ? &JVKOPDecoder::StoreLossless16 : nullptr;
        case 24:
            if (geometry_.channels < 3) return nullptr;
            return add ? &JVKOPDecoder::AddLossless24 : &JVKOPDecoder::StoreLossless24;
        case 32:
            if (geometry_.channels < 3) return nullptr;
            if (info_.formatType == kAlphaImageFormatType && geometry_.channels == 4)
                return add ? &JVKOPDecoder::AddLosslessBGRA : &JVKOPDecoder::StoreLosslessBGRA;
            return add ? &JVKOPDecoder::AddLossless24 : &JVKOPDecoder::StoreLossless24;
        default:
            return nullptr;
    }
}

std::int32_t JVKOPDecoder::DecodeImage(const ImageBufferInfo* destination, JVKOPDecodeContext* context,
                                       std::uint32_t flags) {
    if (!ready_ || destination == nullptr || context == nullptr || destination->pixels == nullptr ||
        destination->height < 1 || destination->width < 1)
        return 1;
    if (IsLossy()) {
        // The frame fills the image's size; a destination can be larger, never smaller.
        if (static_cast<std::uint32_t>(destination->width) < lossy_.width ||
            static_cast<std::uint32_t>(destination->height) < lossy_.height || !HasRowRoom(*destination))
            return 1;
        return DecodeLossyFrame(OrientedCopy(*destination, info_.height, flags), context, flags);
    }
    // The destination must hold what will be stored: the block counts for one pixel per block,
    // else the whole image.
    const bool reduced = (flags & kDecodeOnePixelPerBlock) != 0;
    const std::uint32_t needWidth =
        reduced ? geometry_.blocksPerRow : static_cast<std::uint32_t>(info_.width);
    // The height is widened to 64 bits before its sign is changed, because the lowest 32-bit value
    // has no positive counterpart.
    const std::uint32_t needHeight =
        reduced ? geometry_.blockRows
                : static_cast<std::uint32_t>(info_.height < 0 ? -static_cast<std::int64_t>(info_.height)
                                                              : info_.height);
    if (static_cast<std::uint32_t>(destination->width) < needWidth ||
        static_cast<std::uint32_t>(destination->height) < needHeight || !HasRowRoom(*destination))
        return 1;
    return DecodeLosslessFrame(OrientedCopy(*destination, info_.height, flags), context, flags);
}

// The op code is implied by the format below three channels, else taken from the table or from the
// stream. In the last case it lies just before the block's symbols, so this must run once per
// block, ahead of Decode.
bool JVKOPDecoder::ReadOpCode(JVKOPDecodeContext* context, bool hasTable, std::uint32_t blockIndex,
                              std::uint32_t* opCode) {
    if (geometry_.channels < 3) {
        *opCode = info_.formatType == kGreyFormatType ? kOpBothPredictions : 0;
        if (info_.architecture == kJVKGammaCode && !hasTable) context->ResetGammaDecoder();
        return true;
    }
    if (hasTable) {
        *opCode = opCodes_[blockIndex];
        return true;
    }
    switch (info_.architecture) {
        case kJVKArithmeticCode: {
            const std::int32_t symbol = context->DecodeArithmeticSymbol(opModel_.Get());
            if (symbol < 0) return false;
            *opCode = static_cast<std::uint32_t>(symbol);
            return true;
        }
        case kJVKHuffmanCode: {
            const std::uint32_t symbol = context->DecodeHuffmanSymbol(opTree_.Get());
            if (symbol > 0xFF) return false;
            *opCode = symbol;
            return true;
        }
        default: {
            // Gamma frames store four bits and the upper ones are fixed: 0101 gives 0xC5. The
            // gamma decoder is reset between these raw bits and the block's symbols.
            if (context->FillBitBuffer() != 0) return false;
            *opCode = 0xC0 | context->ReadBits(4);
            context->ResetGammaDecoder();
            return true;
        }
    }
}

std::int32_t JVKOPDecoder::DecodeLosslessFrame(const ImageBufferInfo& destination,
                                               JVKOPDecodeContext* context, std::uint32_t flags) {
    const LosslessGeometry& g = geometry_;
    context->ResetInputBuffer();
    if (context->FillBitBuffer() != 0) return 1;
    const std::uint32_t header = context->ReadBits(32);
    // From the top, the bytes are the coding, a zero, the table flag and a value tied to the
    // coding. 0x08000108 is a Huffman frame with an op code table; an arithmetic frame with a
    // table is refused.
    const std::uint32_t coding = header >> 24, reserved = (header >> 16) & 0xFF;
    const std::uint32_t tableFlag = (header >> 8) & 0xFF, fourth = header & 0xFF;
    const bool headerAccepted = reserved == 0 && tableFlag <= 1 &&
                                ((coding == 1 && fourth == 0) || (coding == 8 && fourth == 8) ||
                                 (coding == 16 && fourth == 8 && tableFlag == 0));
    // A coding field that disagrees with the architecture has no defined decoding.
    const std::uint32_t expectedCoding = info_.architecture == kJVKGammaCode     ? 1
                                         : info_.architecture == kJVKHuffmanCode ? 8
                                                                                 : 16;
    if (!headerAccepted || coding != expectedCoding) return 1;

    // A difference is added to what the destination holds, so the reference is copied there first.
    // It is dropped after this one use; a later difference frame without a new one builds on the
    // destination's own pixels.
    if ((flags & kDecodeDifference) != 0 && hasForward_) {
        const ImageBufferInfo reference = OrientedCopy(forward_, info_.height, flags);
        hasForward_ = false;
        // A reference that is the destination itself needs no copy; one that overlaps it
        // otherwise would be read while it is written.
        if (reference.pixels != destination.pixels || reference.pitch != destination.pitch) {
            if (reference.pixels != nullptr && Overlap(reference, destination)) return 1;
            ImageBufferInfo target = destination;
            CopyImagePixels(&target, &reference);
        }
    }
    const StoreFunction store = GetLosslessStoreFunc(destination.formatType, destination.bitsPerPixel, flags);
    if (store == nullptr) return 1;
    // The tree or model starts afresh in each frame, as in the encoder; statistics left from the
    // last frame would put the two out of step.
    if (info_.architecture == kJVKHuffmanCode) opTree_[0].Initialize();
    if (info_.architecture == kJVKArithmeticCode) opModel_[0].Initialize();

    const bool hasTable = tableFlag == 1 && g.channels >= 3;
    if (hasTable) {
        const std::uint32_t blocks = g.blocksPerRow * g.blockRows;
        for (std::uint32_t i = 0; i < blocks; ++i) {
            if (info_.architecture == kJVKGammaCode) {
                if (context->FillBitBuffer() != 0) return 1;
                opCodes_[i] = static_cast<std::uint8_t>(0xC0 | context->ReadBits(4));
            } else {
                const std::uint32_t symbol = context->DecodeHuffmanSymbol(opTree_.Get());
                if (symbol > 0xFF) return 1;
                opCodes_[i] = static_cast<std::uint8_t>(symbol);
            }
        }
    }
    if (context->ReadBit() != 0) return 1;
    std::int32_t prepared = 1;
    switch (info_.architecture) {
        case kJVKGammaCode:
            prepared = context->PrepareGammaDecoding();
            // With a table no op codes lie between the blocks, so one reset serves the frame;
            // otherwise ReadOpCode resets before each block.
            if (prepared == 0 && hasTable) context->ResetGammaDecoder();
            break;
        case kJVKHuffmanCode:
            prepared = context->PrepareHuffmanDecoding(1);
            break;
        default:
            prepared = context->PrepareArithmeticDecoding();
            break;
    }
    if (prepared != 0) return 1;

    const bool reduced = (flags & kDecodeOnePixelPerBlock) != 0;
    const std::uint32_t width = static_cast<std::uint32_t>(info_.width);
    const std::uint32_t height = static_cast<std::uint32_t>(
        info_.height < 0 ? -static_cast<std::int64_t>(info_.height) : info_.height);
    // Lines start at zero once per frame but carries once per block row: vertical sums can run
    // down the whole image, horizontal ones across a single row of blocks.
    std::memset(line_.Get(), 0, static_cast<std::size_t>(g.blocksPerRow) * g.channels * g.side);
    targetPitch_ = destination.pitch;
    targetBytesPerPixel_ = BytesPerPixel(destination);
    for (std::uint32_t i = 0; i < g.blockRows; ++i) {
        std::memset(carry_.Get(), 0, g.channels * g.side);
        target_ =
            destination.pixels + static_cast<std::intptr_t>(reduced ? i : i * g.side) * destination.pitch;
        // With a side of 8 and a height of 20, the block rows find 20, 12 and 4 rows left and
        // store 8, 8 and 4. Edge blocks are still decoded whole; only the storing is cut.
        const std::uint32_t rowsLeft = height - i * g.side;
        storeRows_ = reduced ? 1 : (rowsLeft < g.side ? rowsLeft : g.side);
        for (std::uint32_t j = 0; j < g.blocksPerRow; ++j) {
            const std::uint32_t columnsLeft = width - j * g.side;
            storeColumns_ = reduced ? 1 : (columnsLeft < g.side ? columnsLeft : g.side);
            std::uint32_t opCode = 0;
            if (!ReadOpCode(context, hasTable, i * g.blocksPerRow + j, &opCode)) return 1;
            // Symbols in planar-row order are the work block itself: no scatter is needed.
            const bool planar = ((opCode >> kOpOrderShift) & 3) == 0;
            // A short count fails the frame, but the blocks stored before it remain in the
            // destination.
            if (context->Decode(planar ? work_.Get() : symbols_.Get(), g.samples) < g.samples) return 1;
            RestoreLosslessBlock(opCode, line_.Get() + static_cast<std::size_t>(j) * g.channels * g.side);
            (this->*store)();
            // The hook runs after the block is stored, and its value becomes the result, so a hook
            // returning 1 looks like a decoding error.
            if (const std::int32_t hook =
                    OnDecodedBlock(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), nullptr);
                hook != 0)
                return hook;
            target_ += (reduced ? 1 : g.side) * targetBytesPerPixel_;
        }
    }
    return 0;
}

// Undoes the encoder's steps in reverse: sample order, colour transform, then predictions. The
// line belongs to this block's column, while the carry is shared along the block row.
void JVKOPDecoder::RestoreLosslessBlock(std::uint32_t opCode, std::uint8_t* line) {
    const LosslessGeometry& g = geometry_;
    assert(ready_ && opCode <= 0xFF);
    assert(line >= line_.Get() && line + g.channels * g.side <= line_.Get() + line_.GetCount());
    std::uint8_t* work = work_.Get();
    const std::uint8_t* symbols = symbols_.Get();
    // Order 0 needs no work here because DecodeLosslessFrame has read those symbols straight into
    // work_. Otherwise table[i] is where symbol i belongs: if table[1] is 8, the second symbol
    // goes to work[8].
    if (const std::uint32_t order = (opCode >> kOpOrderShift) & 3; order != 0) {
        const std::uint32_t* table = orderTables_.Get() + order * g.samples;
        for (std::uint32_t i = 0; i < g.samples; ++i) work[table[i]] = symbols[i];
    }
    if (g.channels >= 3) UndoColourTransform(work, g.area, opCode & kOpColourMask);
    std::uint8_t* carry = carry_.Get();
    const bool horizontal = (opCode & kOpHorizontal) != 0, vertical = (opCode & kOpVertical) != 0;
    // The vector form handles one fixed block side, so other sides take the general form even
    // where SSE2 is present.
    const bool vector = g.side == kLosslessVectorSide && (GetProcessorFlags() & kProcessorSSE2) != 0;
    for (std::uint32_t c = 0; c < g.channels; ++c) {
        std::uint8_t* plane = work + c * g.area;
        if (vector)
            RestorePlane8SSE2(plane, carry + c * g.side, line + c * g.side, horizontal, vertical);
        else
            RestorePlane(plane, g.side, carry + c * g.side, line + c * g.side, horizontal, vertical);
    }
}
