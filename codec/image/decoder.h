// The image decoder: turns one coded frame of the image frame stream into pixels of a caller's
// image. One decoder serves one image or animation: Initialize with its information record, then
// DecodeImage frame after frame. The decoder owns its buffers and models, never the destination,
// the references or the smoothing target.
#pragma once
#include <cstdint>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/image/lossless_geometry.h"
#include "codec/image/lossy_geometry.h"
#include "codec/model/frequency_model.h"
#include "codec/model/huffman_tree.h"
#include "foundation/image/image_buffer.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"

// Decode flags.
constexpr std::uint32_t kDecodeRowOrder = 0x0001;
constexpr std::uint32_t kDecodeDifference = 0x0002;
constexpr std::uint32_t kDecodeFastLossy = 0x0100;
constexpr std::uint32_t kDecodeNoFastLossy = 0x0200;
constexpr std::uint32_t kDecodeNoSmoothing = 0x0400;
constexpr std::uint32_t kDecodeSmoothIntoTarget = 0x0800;
constexpr std::uint32_t kDecodeOnePixelPerBlock = 0x1000;

class JVKOPDecoder : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPDecoder, TZKObject)
public:
    using StoreFunction = void (JVKOPDecoder::*)();
    using RestoreFunction = void (JVKOPDecoder::*)();

    JVKOPDecoder() = default;
    ~JVKOPDecoder() override;

    // 0 ready, 1 for an unsupported record or missing memory.
    virtual std::int32_t Initialize(const JVKImageInfo* info);
    virtual void Release();
    // 0, 1 for an unsupported or bad frame or destination, or the progress hook's value.
    virtual std::int32_t DecodeImage(const ImageBufferInfo* destination, JVKOPDecodeContext* context,
                                     std::uint32_t flags);
    // After every block: 0 continues, anything else ends the decoding with that value.
    virtual std::int32_t OnDecodedBlock(std::int32_t row, std::int32_t column, void* scratch);
    virtual StoreFunction GetLosslessStoreFunc(std::uint32_t formatType, std::uint32_t bitsPerPixel,
                                               std::uint32_t flags);
    virtual RestoreFunction GetLossyRestoreFunc(std::uint32_t formatType, std::uint32_t bitsPerPixel,
                                                std::uint32_t flags);

    // Either may be null. A lossless difference frame uses the forward reference once; lossy
    // difference frames use both until they are set again.
    void SetReferenceImages(const ImageBufferInfo* forward, const ImageBufferInfo* backward);
    // The image that receives a smoothed copy of the next lossy frame, or null.
    void SetSmoothingTarget(const ImageBufferInfo* target);
    // After a decode: whether the frame was smoothed into the separate target.
    bool SmoothedIntoTarget() const { return hasSmoothingTarget_; }

    const LosslessGeometry& GetGeometry() const { return geometry_; }
    bool IsLossy() const { return info_.transformation != kJVKLossless; }
    // Blocks (lossless) or coded macroblocks (lossy) across and down: what the progress hook counts.
    std::uint32_t GetBlocksPerRow() const {
        return IsLossy() ? lossy_.macroblocksPerRow : geometry_.blocksPerRow;
    }
    std::uint32_t GetBlockRows() const { return IsLossy() ? lossy_.macroblockRows : geometry_.blockRows; }

    // The store routines.
    void StoreLossless8();
    void StoreLossless16();
    void StoreLossless24();
    void AddLossless24();
    void StoreLosslessBGRA();
    void AddLosslessBGRA();

    // The restore routines of a lossy macroblock row.
    void StoreLossyGrey();
    void AddLossyGrey();
    void RestoreLossyRGB();
    void RestoreLossyRGBA();
    void RestoreLossyRGBDifference();
    void RestoreLossyRGBADifference();

private:
    // Where a macroblock of a difference frame is predicted from: the displaced block's top left
    // pixel in each reference, or none, and the half-pixel mode in each.
    struct MotionRecord {
        std::int32_t forwardX, forwardY, backwardX, backwardY;
        bool hasForward, hasBackward;
        std::uint8_t forwardMode, backwardMode;
    };
    std::int32_t DecodeLosslessFrame(const ImageBufferInfo& destination, JVKOPDecodeContext* context,
                                     std::uint32_t flags);
    // The next block's op code: false when the input ended.
    bool ReadOpCode(JVKOPDecodeContext* context, bool hasTable, std::uint32_t blockIndex,
                    std::uint32_t* opCode);
    void RestoreLosslessBlock(std::uint32_t opCode, std::uint8_t* line);

    std::int32_t InitializeLossy();
    std::int32_t DecodeLossyFrame(const ImageBufferInfo& destination, JVKOPDecodeContext* context,
                                  std::uint32_t flags);
    // Reads the header up to the scales, types and vectors: false for a bad frame.
    bool ReadLossyFrameData(JVKOPDecodeContext* context, std::uint32_t frameFlags, bool difference);
    void SetLossyGeometry(std::uint32_t transformation);
    // Fills the block buffers from the macroblock's coefficient bytes and its two scale bytes:
    // bit n of the result is set when block n has a nonzero coefficient besides its DC value.
    std::uint32_t DequantizeMacroblock(std::int8_t* coefficients, const std::int8_t* scales);
    // Transforms the blocks; bit n of `withAC` marks block n as carrying more than its DC value.
    void InverseDCTMacroblock(std::uint32_t withAC);
    void InverseLOTMacroblock(std::int16_t* upperSlots);
    // Packs the block buffers of coded macroblock (row, column) into the scan lines.
    void PackMacroblock(std::uint32_t column, std::uint32_t row);
    // Addresses the references and builds the prediction records: false for a reference that
    // cannot serve (smaller than the image, not 24 or 32 bits, or overlapping the destination).
    bool MakeMotionRecords(const ImageBufferInfo& destination);
    // Converts the lines of a difference frame's row in place (key frames convert on output).
    void ConvertScanlines();
    void PredictMacroblockRow();
    // The 16 predicted pixels of line `line` of the record's block (32-bit references).
    void PredictBlockLine(const MotionRecord& record, std::uint32_t line, std::uint8_t* out) const;
    void RestoreLossyDifference(std::uint32_t bytes);
    void SmoothLossyFrame(const ImageBufferInfo& destination, std::uint32_t frameFlags);

    JVKImageInfo info_{};
    LosslessGeometry geometry_{};
    bool ready_ = false;

    // The current store target.
    std::uint8_t* target_ = nullptr;
    std::int32_t targetPitch_ = 0;
    std::uint32_t targetBytesPerPixel_ = 0;
    std::uint32_t storeColumns_ = 0;
    std::uint32_t storeRows_ = 0;

    VHeapBlock<std::uint8_t> opCodes_;
    VHeapBlock<std::uint8_t> carry_;
    VHeapBlock<std::uint8_t> line_;
    VHeapBlock<std::uint8_t> work_;
    VHeapBlock<std::uint8_t> symbols_;
    VHeapBlock<std::uint32_t> orderTables_;
    VHeapBlock<JVKOPHuffmanTree> opTree_;
    VHeapBlock<JVKOPFrequencyModel> opModel_;

    ImageBufferInfo forward_{};
    bool hasForward_ = false;
    ImageBufferInfo backward_{};
    bool hasBackward_ = false;
    ImageBufferInfo smoothingTarget_{};
    bool hasSmoothingTarget_ = false;

    // Lossy frames.
    LossyGeometry lossy_{};
    std::uint32_t frameTransformation_ = 0;
    std::uint32_t lossyFlags_ = 0;
    std::uint32_t lines_ = 0;  // of the current macroblock row
    std::uint8_t quantisation_[128] = {};
    std::uint16_t steps_[2][64] = {};
    // The scale bytes the step tables were made for: kNoScale before the first of a frame.
    static constexpr std::int32_t kNoScale = 0x100;
    std::int32_t stepScales_[2] = {kNoScale, kNoScale};
    VHeapBlock<std::int16_t> blocks_;       // kMaxBlocksPerMacroblock buffers of 64 values
    VHeapBlock<std::int16_t> upperState_;   // per coded macroblock column, 4 slots per channel
    VHeapBlock<std::int16_t> leftState_;    // 4 slots per channel
    VHeapBlock<std::int8_t> scales_;        // 2 per coded macroblock
    VHeapBlock<std::int8_t> coefficients_;  // one coded macroblock row
    // The current macroblock row as 16 planar scan lines, packed macroblock after macroblock.
    VHeapBlock<std::uint8_t> scanLines_;
    std::uint32_t planeStride_ = 0;  // a scan line's bytes per plane
    std::uint32_t planes_ = 0;       // 4 (Y, U, V, A) for 3 and 4 channels, 1 for 1
    std::uint32_t scanPitch_ = 0;
    VHeapBlock<std::uint8_t> types_;    // per image macroblock
    VHeapBlock<std::int8_t> vectors_;   // 4 per image macroblock
    VHeapBlock<MotionRecord> records_;  // per image macroblock
    const MotionRecord* recordRow_ = nullptr;
    // The references as a difference frame reads them (row order applied).
    ImageBufferInfo forwardView_{};
    ImageBufferInfo backwardView_{};
    // A copy of the destination when it serves as its own forward reference, so that prediction
    // reads the previous frame and never pixels this frame has already written.
    VHeapBlock<std::uint8_t> ownPrevious_;
};
