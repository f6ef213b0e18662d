// The decoder of the system's sound coding: one block at a time from a decode context into
// interleaved PCM (16-bit samples signed, 8-bit ones as bytes). Blocks are linked only through the
// entropy coder's adaptive state, which a key block starts afresh, so decoding starts at a key
// block and goes on in order.
#pragma once
#include <cstdint>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_records.h"
#include "foundation/object/heap_block.h"
#include "foundation/object/object.h"
#include "sound/codec/zub_format.h"
#include "sound/codec/zub_sub_blocks.h"
#include "sound/codec/zub_transform_degree.h"

class ZUBDecoder : public TZKObject {
    TZK_DECLARE_CLASS(ZUBDecoder, TZKObject)
public:
    ZUBDecoder() = default;
    ~ZUBDecoder() override = default;

    // 0, or 1 for information that the decoder does not support.
    virtual std::int32_t Initialize(const JVKSoundInfo& info);
    virtual void Release();
    // Decodes the block whose coded bytes are the context's input into sampleCount × channels
    // samples: 0, or 1 when the data is corrupt or ends early (the output is then incomplete).
    virtual std::int32_t DecodeSound(JVKOPDecodeContext* context, const ZUBBlockHeader& header,
                                     std::uint8_t* output);

    const JVKSoundInfo& GetSoundInfo() const { return info_; }

private:
    std::int32_t DecodeLossless(JVKOPDecodeContext* context, const ZUBBlockHeader& header,
                                std::uint8_t* output);
    std::int32_t DecodeLossy(JVKOPDecodeContext* context, const ZUBBlockHeader& header, std::uint8_t* output);
    // Reads the P × C coefficients of a lossy block in the order of synthesis.
    bool ReadCoefficients(JVKOPDecodeContext* context, bool key, std::uint32_t count, std::uint32_t rowWidth);
    // Dequantises the sub-block's values for one channel into x (M floats).
    void Dequantize(const ZUBSubBlock& block, const std::int16_t* values, float* x);
    // The inverse transform of one channel's sub-block; writes its output samples, if any.
    void Synthesize(const ZUBSubBlock& block, std::uint32_t channel, std::int16_t* output);

    JVKSoundInfo info_{};
    bool initialized_ = false;
    ZUBTransformDegree degree_;
    ZUBSideInformation side_;
    // Per channel: the overlap (N floats) and the sub-block being synthesised (N floats).
    VHeapBlock<float> overlap_;
    VHeapBlock<float> values_;
    VHeapBlock<float> work_;
    VHeapBlock<std::int16_t> coefficients_;
    VHeapBlock<std::uint8_t> planes_;
    std::uint32_t remaining_[2] = {};
    std::uint32_t written_[2] = {};
};
