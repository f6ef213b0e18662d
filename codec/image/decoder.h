// The image decoder: turns one coded frame of the image frame stream into pixels of a caller's
// image. One decoder serves one image or animation: Initialize with its information record, then
// DecodeImage frame after frame. The decoder owns its buffers and models, never the destination
// or the references.
#pragma once
#include <cstdint>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/image/lossless_geometry.h"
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

    JVKOPDecoder() = default;
    ~JVKOPDecoder() override;

    // 0 ready, 1 for an unsupported record (the lossy layouts included) or missing memory.
    virtual std::int32_t Initialize(const JVKImageInfo* info);
    virtual void Release();
    // 0, 1 for an unsupported or bad frame or destination, or the progress hook's value.
    virtual std::int32_t DecodeImage(const ImageBufferInfo* destination, JVKOPDecodeContext* context,
                                     std::uint32_t flags);
    // After every block: 0 continues, anything else ends the decoding with that value.
    virtual std::int32_t OnDecodedBlock(std::int32_t row, std::int32_t column, void* scratch);
    virtual StoreFunction GetLosslessStoreFunc(std::uint32_t formatType, std::uint32_t bitsPerPixel,
                                               std::uint32_t flags);

    // Either may be null. A lossless difference frame uses the forward reference once.
    void SetReferenceImages(const ImageBufferInfo* forward, const ImageBufferInfo* backward);

    const LosslessGeometry& GetGeometry() const { return geometry_; }

    // The store routines.
    void StoreLossless8();
    void StoreLossless16();
    void StoreLossless24();
    void AddLossless24();
    void StoreLosslessBGRA();
    void AddLosslessBGRA();

private:
    std::int32_t DecodeLosslessFrame(const ImageBufferInfo& destination, JVKOPDecodeContext* context,
                                     std::uint32_t flags);
    // The next block's op code: false when the input ended.
    bool ReadOpCode(JVKOPDecodeContext* context, bool hasTable, std::uint32_t blockIndex,
                    std::uint32_t* opCode);
    void RestoreLosslessBlock(std::uint32_t opCode, std::uint8_t* line);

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
};
