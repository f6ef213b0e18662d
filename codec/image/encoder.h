// The image encoder: codes one raster image as one frame of the image frame stream. The lossless
// layout chooses per block a prediction, a colour transform and a sample order that make the
// block cheapest to code.
#pragma once
#include <cstdint>

#include "codec/context/encode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/image/lossless_geometry.h"
#include "codec/model/frequency_model.h"
#include "codec/model/huffman_tree.h"
#include "foundation/image/image_buffer.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"

// Encode flags: the lossless search effort (0 all candidates, 0x10 and 0x20 fewer, 0x30 none).
constexpr std::uint32_t kEncodeEffortMask = 0x30;
constexpr std::uint32_t kEncodeEffortQuick = 0x10;
constexpr std::uint32_t kEncodeEffortPlanar = 0x20;
constexpr std::uint32_t kEncodeEffortNone = 0x30;

struct JVKOPEncoderParameter {
    std::uint32_t smoothingFlags = 0;
    float luminanceLow = 0.5f;
    float chrominanceLow = 0.3f;
    float luminanceMiddle = 0.25f;
    float chrominanceMiddle = 0.2f;
    float luminanceHigh = 0.25f;
    float chrominanceHigh = 0.2f;
    std::int32_t luminanceDeadZone = 0;
    std::int32_t chrominanceDeadZone = 0;
    std::int32_t luminanceLimit = 64;
    std::int32_t chrominanceLimit = 64;
    std::int32_t keyFrameThreshold = 288;
    float differenceFactor = 1.0f;
    float heldFrameFactor = 0.9f;
    std::int32_t maximumFrameSize = 0;
    std::int32_t minimumFrameSize = 0;
};

class JVKOPEncoder : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPEncoder, TZKObject)
public:
    using LoadFunction = void (JVKOPEncoder::*)();

    JVKOPEncoder() = default;
    ~JVKOPEncoder() override;

    // 0 ready, 1 for an unsupported record (the lossy layouts included) or when any buffer or
    // model cannot be allocated; the encoder is then released.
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

    void SetParameter(const JVKOPEncoderParameter& parameter) { parameter_ = parameter; }
    const JVKOPEncoderParameter& GetParameter() const { return parameter_; }

    // The block loaders.
    void LoadLossless8();
    void LoadLossless16();
    void LoadLossless24();
    void LoadLossless32();

private:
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
};
