// The image encoder: codes one raster image as one frame of the image frame stream. The lossless
// layout chooses per block a prediction, a colour transform and a sample order that make the
// block cheapest to code; the lossy layouts transform macroblocks in floats and quantise each to
// its contents, and difference frames carry the motion search's types and vectors.
#pragma once
#include <cstdint>

#include "codec/context/encode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/image/encoder_parameter.h"
#include "codec/image/lossless_geometry.h"
#include "codec/image/lossy_layout.h"
#include "codec/image/lossy_quantiser.h"
#include "codec/model/frequency_model.h"
#include "codec/model/huffman_tree.h"
#include "foundation/image/image_buffer.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"

// Encode flags: a lossy difference frame (the image is the halved difference that EstimateMotion
// left), and the lossless search effort (0 all candidates, 0x10 and 0x20 fewer, 0x30 none).
constexpr std::uint32_t kEncodeDifference = 0x02;
constexpr std::uint32_t kEncodeEffortMask = 0x30;
constexpr std::uint32_t kEncodeEffortQuick = 0x10;
constexpr std::uint32_t kEncodeEffortPlanar = 0x20;
constexpr std::uint32_t kEncodeEffortNone = 0x30;

class JVKOPEncoder : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPEncoder, TZKObject)
public:
    using LoadFunction = void (JVKOPEncoder::*)();

    JVKOPEncoder() = default;
    ~JVKOPEncoder() override;

    // 0 ready, 1 for an unsupported record or when any buffer or model cannot be allocated; the
    // encoder is then released.
    virtual std::int32_t Initialize(const JVKImageInfo* info);
    virtual void Release();
    // The image must have the size and depth given to Initialize: 0, 1, or the progress hook's
    // value.
    virtual std::int32_t EncodeImage(const ImageBufferInfo* image, JVKOPEncodeContext* context,
                                     std::uint32_t flags);
    // After every block: 0 continues, anything else ends the encoding with that value.
    virtual std::int32_t OnEncodedBlock(std::int32_t row, std::int32_t column);
    virtual LoadFunction GetLosslessLoadFunc(std::uint32_t formatType, std::uint32_t bitsPerPixel,
                                             std::uint32_t flags);
    virtual LoadFunction GetLossyLoadFunc(std::uint32_t formatType, std::uint32_t bitsPerPixel,
                                          std::uint32_t flags);

    // Before a lossy difference frame: finds each macroblock's prediction from the forward
    // reference (and the backward one, which may be null), keeps the types and vectors for the
    // next frame and rewrites the frame into its halved difference. The measure receives the
    // largest change of that difference, or kAllMacroblocksIntra. 0, or 1 when the frames do not
    // match each other or the lossy image this encoder was initialised for.
    std::int32_t EstimateMotion(ImageBufferInfo* frame, const ImageBufferInfo* forward, std::int32_t* measure,
                                const ImageBufferInfo* backward);
    // The next frame carries no motion data.
    void ClearMotion() { motionCount_ = 0; }
    // The motion data kept for the next frame: types and vector bytes (as coded: differences
    // across and down the macroblock grid), or null without.
    const std::int8_t* GetMotionTypes() const { return motionCount_ != 0 ? motionTypes_.Get() : nullptr; }
    const std::int8_t* GetMotionVectors() const { return motionCount_ != 0 ? motionVectors_.Get() : nullptr; }
    std::uint32_t GetMotionCount() const { return motionCount_; }
    std::uint32_t GetIntraCount() const { return intraCount_; }
    float GetMeanError() const { return meanError_; }
    float GetLargestError() const { return largestError_; }

    void SetParameter(const JVKOPEncoderParameter& parameter) { parameter_ = parameter; }
    const JVKOPEncoderParameter& GetParameter() const { return parameter_; }

    // The block loaders.
    void LoadLossless8();
    void LoadLossless16();
    void LoadLossless24();
    void LoadLossless32();

private:
    // The record with its rows in the order they are coded (reversed for a negative height).
    ImageBufferInfo InCodedOrder(const ImageBufferInfo& image) const;
    std::int32_t InitializeLossy();
    std::int32_t EncodeLossyFrame(const ImageBufferInfo& image, JVKOPEncodeContext* context,
                                  std::uint32_t flags);
    // Loads, converts and transforms the coded macroblock at (row, column) into its float
    // coefficients, zigzag order block after block.
    void TransformMacroblock(const ImageBufferInfo& image, LoadFunction load, bool difference, bool lapped,
                             std::uint32_t row, std::uint32_t column, float* coefficients);
    void LoadMacroblockArea(const ImageBufferInfo& image, LoadFunction load, bool difference, bool lapped,
                            std::int32_t left, std::int32_t top);
    // Whether the macroblock of a frame is quantised as a difference.
    bool CodesDifference(std::size_t macroblock, bool difference) const;
    // Quantises every macroblock of the frame from its kept coefficients.
    void QuantiseFrame(const LossyQuantiser& quantiser, bool difference, std::uint32_t macroblocks);
    std::int32_t WriteLossyFrame(JVKOPEncodeContext* context, bool transformOverride,
                                 std::uint32_t coefficientCount);
    std::int32_t EncodeLosslessFrame(const ImageBufferInfo& image, JVKOPEncodeContext* context,
                                     std::uint32_t flags);
    // Predicts, transforms and orders the loaded block: its op code.
    std::uint32_t ChooseOpCode(JVKOPEncodeContext* context, std::uint32_t flags, std::uint8_t* upper);
    void PredictVertically(std::uint8_t* upper);
    void PredictHorizontally();
    std::uint64_t Cost(JVKOPEncodeContext* context, const std::uint8_t* samples) const;

    JVKImageInfo info_{};
    LosslessGeometry geometry_{};
    bool ready_ = false;
    JVKOPEncoderParameter parameter_{};

    // The source walk.
    const std::uint8_t* source_ = nullptr;
    std::int32_t sourcePitch_ = 0;
    std::uint32_t sourceBytesPerPixel_ = 0;
    std::uint32_t blockWidth_ = 0;
    std::uint32_t blockHeight_ = 0;

    VHeapBlock<std::uint8_t> left_;
    VHeapBlock<std::uint8_t> upper_;
    VHeapBlock<std::uint8_t> samples_;
    VHeapBlock<std::uint8_t> second_;
    VHeapBlock<std::uint8_t> ordered_;
    VHeapBlock<std::uint32_t> orderTables_;
    VHeapBlock<JVKOPHuffmanTree> opTree_;
    VHeapBlock<JVKOPFrequencyModel> opModel_;

    // The lossy path: the layout, the 24 x 24 area of every plane around a macroblock, the
    // macroblock's blocks, the overlap states, and the frame's coefficients, scales and bytes.
    LossyLayout lossy_{};
    LossyQuantisationTables tables_{};
    VHeapBlock<float> area_;
    VHeapBlock<float> blocks_;
    VHeapBlock<float> leftStates_;
    VHeapBlock<float> upperStates_;
    VHeapBlock<float> coefficients_;
    VHeapBlock<std::int8_t> scales_;
    VHeapBlock<std::int8_t> quantised_;

    // Motion data for the next lossy frame.
    std::uint32_t motionCount_ = 0;
    std::uint32_t referenceCount_ = 0;
    std::uint32_t intraCount_ = 0;
    float meanError_ = 0;
    float largestError_ = 0;
    VHeapBlock<std::int8_t> motionTypes_;
    VHeapBlock<std::int8_t> motionVectors_;
};

// The measure of EstimateMotion when no macroblock is predicted.
constexpr std::int32_t kAllMacroblocksIntra = 0x7FFFFFFF;
