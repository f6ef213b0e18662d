// The encoder of the system's sound coding, block by block into an encode context: lossless PCM
// with prediction, or the lapped transform with per-band weights derived from the signal,
// optionally with a rotation between the two channels. Side information goes through the
// context's bit writer, the coefficients through its byte or word code.
#pragma once
#include <cstdint>

#include "codec/context/encode_context.h"
#include "codec/file/jvk_records.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"
#include "sound/codec/zub_format.h"
#include "sound/codec/zub_sub_blocks.h"
#include "sound/codec/zub_transform_degree.h"

struct ZUBEncoderParameters {
    // Expected level of the lowest band and the level the tilt falls toward.
    double tiltA = 4.0;
    double tiltB = 3.0;
    // Divisor of the noise level in the choice of the scale: larger is finer.
    double fidelity = 0.5;
    // Bits 30-31 of every weight code: every 16th coefficient weighs (code + 2) / 2 times more.
    std::uint32_t emphasisCode = 1;
    // A 64-sample group this many times rougher than the mean of the groups before it splits
    // the block.
    std::uint32_t transientRatio = 2;
};

constexpr std::int32_t kZUBQualityCount = 9;

class ZUBEncoder : public TZKObject {
    TZK_DECLARE_CLASS(ZUBEncoder, TZKObject)
public:
    ZUBEncoder() = default;
    ~ZUBEncoder() override = default;

    static void SetDefaultParameters(ZUBEncoderParameters* parameters);
    // The parameters and the coding fields of the information for a quality 0 (smallest) to 8
    // (finest); a quality outside that range is taken as the nearest one.
    static void SetQualityPreset(ZUBEncoderParameters* parameters, std::int32_t quality, JVKSoundInfo* info);
    void SetParameter(const ZUBEncoderParameters& parameters) { parameters_ = parameters; }

    // Resets the parameters to their defaults: 0, or 1 for information the coding does not support.
    virtual std::int32_t Initialize(const JVKSoundInfo& info);
    virtual void Release();
    // Codes the block's interleaved samples (header.sampleCount per channel): 0, or 1 when the
    // context took fewer bytes than it was given (the block is then incomplete).
    virtual std::int32_t EncodeSound(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                                     const std::uint8_t* samples);

private:
    std::int32_t EncodeLossless(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                                const std::uint8_t* samples);
    std::int32_t EncodeLossy(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                             const std::uint8_t* samples);
    // Block i of every channel as floats, zeros after the data.
    void LoadBlock(const std::uint8_t* samples, std::uint32_t length, std::uint32_t block);
    bool HasTransient(const float* samples) const;
    // The forward transform of one channel's sub-block (null samples: silence) into its
    // coefficient array.
    void Analyze(ZUBSubBlockKind kind, std::uint32_t channel, const float* samples);
    // Weights and quantises the coefficient arrays of `lanes` channels together.
    void Quantize(ZUBSubBlock* block, std::uint32_t lanes);
    // Appends a quantised lane (only the odd positions for start and end sub-blocks).
    void AppendValues(const ZUBSubBlock& block, std::uint32_t lane);
    // A sub-block of one channel, or of both with their rotation.
    void EncodeSubBlock(ZUBSubBlockKind kind, std::uint32_t channel, const float* samples);
    void EncodeRotationSubBlock(ZUBSubBlockKind kind, const float* samples0, const float* samples1);
    std::int32_t WriteCoefficients(JVKOPEncodeContext* context);

    JVKSoundInfo info_{};
    bool initialized_ = false;
    ZUBEncoderParameters parameters_;
    ZUBTransformDegree degree_;
    ZUBSideInformation side_;
    // Per channel: the block's samples, the overlap and the coefficients of the sub-block.
    VHeapBlock<float> blockSamples_;
    VHeapBlock<float> overlap_;
    VHeapBlock<float> coefficients_;
    VHeapBlock<std::int32_t> quantized_;
    VHeapBlock<float> work_;
    VHeapBlock<std::int16_t> sequence_;
    std::uint32_t sequenceLength_ = 0;
    VHeapBlock<std::uint8_t> planes_;
};
