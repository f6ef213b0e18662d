// The layered image document (8 bits per channel): read through a file object, keeping the
// header, the colour-mode data and every layer record, decoding a layer or the merged image on
// request; written from a base image and any number of layer images, all channel data PackBits
// compressed.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/error.h"
#include "foundation/image/image_buffer.h"
#include "foundation/object/object.h"
#include "foundation/stream/file_object.h"
#include "foundation/text/narrow_string.h"
#include "graphics/image/vzr_image.h"

namespace PSD {

extern const char* const kMessageNoHeader;
extern const char* const kMessageBadSignature;
extern const char* const kMessageReadFailed;
extern const char* const kMessageNoBaseImage;
extern const char* const kMessageUnsupportedFormat;
extern const char* const kMessageFileWriteFailed;
extern const char* const kMessageNoLayerImage;
extern const char* const kMessageLayerImageNotGiven;
extern const char* const kMessageNotReady;
extern const char* const kMessageBadWriteState;
extern const char* const kMessageWriteFailed;

constexpr std::uint32_t kMaxLayerChannels = 24;
constexpr std::uint32_t kKeptMaskBytes = 20;

struct Header {
    char signature[4];
    std::uint16_t version;
    std::uint16_t channels;
    std::uint32_t height;
    std::uint32_t width;
    std::uint16_t depth;
    std::uint16_t colourMode;
};

struct ChannelEntry {
    std::int16_t id;
    std::uint32_t length;
};

struct LayerInfo {
    std::int32_t left, top, width, height;
    std::int32_t maskLeft, maskTop, maskWidth, maskHeight;
    std::uint32_t channelCount;
    std::array<ChannelEntry, kMaxLayerChannels> channels;
    std::array<char, 4> blendKey;
    std::uint32_t transparency;  // 0 opaque .. 256 invisible
    std::uint8_t flags;
    VString name;
};

// What AddLayer writes: the image at its position, with its transparency (0..256) and blend key
// (four characters as a native value whose bytes are written big-endian).
struct LayerDescription {
    const ImageBufferInfo* image;
    const char* name;  // null: "Layer n"
    std::int32_t left, top;
    std::uint32_t transparency;
    std::uint32_t blendKey;
};

class File : public TZKObject {
    TZK_DECLARE_CLASS(PSD::File, TZKObject)
public:
    File();
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The file object stays open and unowned while layers are decoded.
    TZKError ReadFile(TZKFileObject* file);
    void GetHeader(Header* header) const;
    void GetColorModeData(std::vector<std::uint8_t>* data) const;
    std::uint32_t GetLayerCount() const { return static_cast<std::uint32_t>(layers_.size()); }
    int GetLayerInfo(LayerInfo* info, std::int32_t index) const;
    // Index -1 is the merged image. 0, or 1.
    int GetLayerImage(VZRImage* image, std::int32_t index);
    int GetMergedImage(VZRImage* image);
    void Close();

    TZKError BeginWrite(TZKFileObject* file, const ImageBufferInfo* base);
    TZKError AddLayer(const LayerDescription& layer);
    TZKError EndWrite();

private:
    struct Layer;
    struct WrittenLayer;

    TZKFileObject* file_ = nullptr;
    std::uint8_t header_[26] = {};
    std::vector<std::uint8_t> colourModeData_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::vector<std::uint8_t> layerRecords_;                // being written
    std::vector<std::vector<std::uint8_t>> layerChannels_;  // being written, one per layer
    std::vector<std::uint8_t> mergedImage_;                 // being written
    std::uint64_t channelDataStart_ = 0;
    std::uint64_t mergedImageStart_ = 0;
    bool writing_ = false;
};

}  // namespace PSD
