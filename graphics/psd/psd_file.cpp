/*
 * Reads and writes layered documents in the big-endian 8BPS format. ReadFile parses the header and
 * the layer records and merely notes where pixel data lies; the image methods later seek back into
 * the same file object and decode on demand. Writing runs BeginWrite, AddLayer for each layer,
 * then EndWrite: the head goes out at once, while layer records, channels and the merged image
 * wait in memory, since the layer section starts with its total length. One object holds the state
 * of either use, and Close resets it before a new read or write begins.
 */
#include "graphics/psd/psd_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/file/jvk_records.h"
#include "foundation/image/image_buffer_layout.h"
#include "graphics/psd/packbits.h"

namespace PSD {

// The methods return these texts as their errors, with null for success.
const char* const kMessageNoHeader = "ファイルヘッダを読み込めませんでした。";
const char* const kMessageBadSignature = "ファイルシグネチャが一致しません。";
const char* const kMessageReadFailed = "読み込みに失敗しました。";
const char* const kMessageNoBaseImage = "ベース画像がありません";
const char* const kMessageUnsupportedFormat = "対応していない画像フォーマットです";
const char* const kMessageFileWriteFailed = "ファイルへの書き出しに失敗しました";
const char* const kMessageNoLayerImage = "レイヤー画像がありません";
const char* const kMessageLayerImageNotGiven = "レイヤー画像が指定されていません";
const char* const kMessageNotReady = "書き出しの準備が出来ていません";
const char* const kMessageBadWriteState = "書き出し情報が不正です";
const char* const kMessageWriteFailed = "書き出しに失敗しました";

namespace {

constexpr std::uint32_t kGreyModel = 2;
constexpr std::uint16_t kModeGrayscale = 1;
constexpr std::uint16_t kModeIndexed = 2;
constexpr std::uint16_t kModeRGB = 3;
constexpr std::uint16_t kRaw = 0;
constexpr std::uint16_t kPackBits = 1;
// The one channel id whose data may cover a rectangle other than the layer's.
constexpr std::int16_t kUserMask = -2;
// The layer count is written as a 16-bit word that is read back as signed, so this is the largest
// count that stays positive.
constexpr std::int32_t kMaxLayersWritten = 32767;

std::uint16_t Big16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Big32(const std::uint8_t* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign bit of an int.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
// Keeps the low 16 bits, so a channel id of -1 passed as unsigned is written as FF FF.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}
void PutText(std::vector<std::uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Big-endian reads that check every size against what the file really holds.
class Input {
public:
    // The length is taken once, so the file must not change size while an Input is in use.
    explicit Input(TZKFileObject* file) : file_(file), length_(file->GetLargeLength()) {}
    bool Bytes(void* to, std::uint64_t count) {
        // The count is compared with what remains before anything is read, and a short read also
        // counts as failure.
        return count <= Remaining() && file_->Read(to, static_cast<std::uint32_t>(count)) == count;
    }
    bool U8(std::uint8_t& v) { return Bytes(&v, 1); }
    bool U16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        v = Big16(b);
        return true;
    }
    bool U32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        v = Big32(b);
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool SeekTo(std::uint64_t position) {
        // A position equal to the length is allowed, so an empty section at the very end can be
        // stepped over.
        return position <= length_ &&
               file_->SeekLarge(static_cast<std::int64_t>(position), kSeekBegin) == position;
    }
    std::uint64_t Position() { return file_->GetLargePosition(); }
    std::uint64_t Remaining() {
        const std::uint64_t position = Position();
        // A position past the end gives 0 instead of wrapping round to a huge count.
        return position < length_ ? length_ - position : 0;
    }
    std::uint64_t Length() const { return length_; }

private:
    TZKFileObject* file_;
    std::uint64_t length_;
};

// Where the rows of one channel go in an image: a rectangle of the image, offset from its corner,
// into one byte of each pixel, stored or multiplied into what is there.
struct ChannelTarget {
    ImageBuffer* image;
    std::int32_t rows, columns;  // of the channel
    // Either may be negative or beyond the image; Put clips what falls outside.
    std::int32_t top, left;      // of the channel's corner in the image
    std::uint32_t byteIndex;
    bool multiply;

    void Put(std::int32_t row, const std::uint8_t* bytes) const {
        const std::int32_t y = top + row;
        // A row outside the image is dropped here, after decoding, so the caller's place in the
        // channel data stays right.
        if (y < 0 || y >= image->height) return;
        const std::uint32_t stride = image->bitsPerPixel / 8;
        std::uint8_t* line = ImageRow(image, y);
        // Clips to the image's width. With left -3, 10 columns and an image 5 wide, x runs from 3
        // to 7 and fills pixels 0 to 4.
        const std::int32_t first = std::max(0, -left);
        const std::int32_t last = std::min(columns, image->width - left);
        for (std::int32_t x = first; x < last; ++x) {
            std::uint8_t& byte = line[static_cast<std::size_t>(left + x) * stride + byteIndex];
            // Adding 1 makes 255 leave the byte unchanged and 0 clear it; 200 multiplied by 128
            // gives 200 * 129 >> 8 = 100.
            byte = multiply ? static_cast<std::uint8_t>(byte * (bytes[x] + 1) >> 8) : bytes[x];
        }
    }
};

// Decodes a channel of the given length from where the input stands: its compression word, then
// raw or packed rows.
bool DecodeChannel(Input& in, std::uint64_t length, const ChannelTarget& target) {
    std::uint16_t compression;
    if (length < 2 || !in.U16(compression)) return false;
    // From here the length covers only what follows the compression word, and later sizes are
    // checked against it.
    length -= 2;
    const auto rows = static_cast<std::uint64_t>(target.rows);
    const auto columns = static_cast<std::size_t>(target.columns);
    std::vector<std::uint8_t> line(columns);
    if (compression == kRaw) {
        // A channel too short for its rectangle fails before any row is stored; surplus bytes
        // after the rows are ignored.
        if (rows * columns > length) return false;
        for (std::int32_t r = 0; r < target.rows; ++r) {
            if (!in.Bytes(line.data(), columns)) return false;
            target.Put(r, line.data());
        }
        return true;
    }
    // Packed data starts with a 16-bit byte count for each row, so the table alone needs twice the
    // number of rows.
    if (compression != kPackBits || 2 * rows > length) return false;
    std::vector<std::uint8_t> counts(2 * rows);
    if (!in.Bytes(counts.data(), counts.size())) return false;
    std::uint64_t packedTotal = 0;
    for (std::uint64_t r = 0; r < rows; ++r) packedTotal += Big16(&counts[2 * r]);
    // The sum of the counts must fit in the rest of the channel, which is checked before memory is
    // taken for it.
    if (packedTotal > length - 2 * rows) return false;
    std::vector<std::uint8_t> packed(packedTotal);
    if (!in.Bytes(packed.data(), packed.size())) return false;
    std::size_t at = 0;
    for (std::int32_t r = 0; r < target.rows; ++r) {
        const std::size_t count = Big16(&counts[2 * static_cast<std::size_t>(r)]);
        UnpackBitsRow(packed.data() + at, count, line.data(), columns);
        // Moves on by the stated count, however much of it the row used, so a badly packed row
        // does not shift the rows after it.
        at += count;
        target.Put(r, line.data());
    }
    return true;
}

// Format type and depth of an image of the channel count; false when the file's depth does not
// allow one.
bool ImageFormatFor(std::uint32_t channels, std::uint16_t depth, std::uint32_t* formatType,
                    std::uint32_t* bits) {
    // One or two channels make an 8-bit grey image, three a 32-bit colour image, four or more one
    // with alpha. Other sample depths are refused.
    if (channels == 0 || depth != 8) return false;
    *formatType = channels <= 2   ? kGreyModel
                  : channels == 3 ? kImageFormatRGB
                                  : kImageFormatAlpha | kImageFormatRGB;
    *bits = channels <= 2 ? 8 : 32;
    return true;
}

ImageBuffer* CreateTopDown(VZRImage* image, std::uint32_t formatType, std::int32_t width, std::int32_t height,
                           std::uint32_t bits) {
    // The buffer belongs to `image`; the pointer returned is for filling it and is not released by
    // the callers.
    ImageBuffer* buffer = image->CreateImage(formatType, width, height, bits, 0);
    if (buffer == nullptr) return nullptr;
    ImageFlipVertical(buffer);
    // Pixels no channel reaches are opaque black.
    ImageFill(buffer, bits == 32 ? 0xFF000000u : 0);
    return buffer;
}

// The byte a colour channel id lands in, or -1 for a channel beyond colour.
int ColourByte(std::int16_t id, std::uint32_t bitsPerPixel) {
    // In 32-bit pixels red, green and blue (ids 0, 1, 2) go to bytes 2, 1 and 0; an 8-bit image
    // has just byte 0. Negative ids, such as the mask's, are not colour.
    if (id < 0 || id > 2) return -1;
    return bitsPerPixel == 8 ? 0 : 2 - id;
}

// Packs every row of one byte of the image's pixels (straight alpha for a premultiplied one when
// asked): the row counts go to `counts`, the rows to `data`.
void PackChannel(const ImageBufferInfo& image, std::uint32_t byteIndex, bool unpremultiply,
                 std::vector<std::uint8_t>& counts, std::vector<std::uint8_t>& data) {
    const std::uint32_t stride = image.bitsPerPixel / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width));
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* line = ImageRow(&image, y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* pixel = line + static_cast<std::size_t>(x) * stride;
            std::uint32_t value = pixel[byteIndex];
            // Divides colour by alpha, rounding to nearest: 100 at alpha 128 gives (25500 + 64) /
            // 128 = 199. Alpha 0 gives 0 and avoids the division, values above 255 are capped, and
            // the alpha byte itself is left alone.
            if (unpremultiply && byteIndex < 3)
                value =
                    pixel[3] == 0 ? 0 : std::min<std::uint32_t>(255, (value * 255 + pixel[3] / 2) / pixel[3]);
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
        }
        Put16(counts, static_cast<std::uint32_t>(PackBitsRow(row.data(), row.size(), data)));
    }
}

bool Write(TZKFileObject* file, const std::vector<std::uint8_t>& bytes) {
    // An empty block succeeds without calling the file.
    return bytes.empty() ||
           file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}

}  // namespace

// One layer's record as parsed from the file. The edges are unchecked file values, with right and
// bottom exclusive, so they must pass a size check before an image is made from them.
struct File::Layer {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::uint32_t channelCount = 0;
    std::array<ChannelEntry, kMaxLayerChannels> channels{};
    // Filled in once all records are read, because the channel data starts only after the last of
    // them.
    std::array<std::uint64_t, kMaxLayerChannels> offsets{};  // of each channel's data in the file
    std::array<char, 4> blendKey{};
    std::uint8_t opacity = 0, clipping = 0, flags = 0;
    // The length stated in the file, which may be larger than the number of bytes kept in `mask`.
    std::uint32_t maskLength = 0;
    std::uint8_t mask[kKeptMaskBytes] = {};
    VString name;

    // Computed in 64 bits, as the difference of two 32-bit edges can overflow 32; a reversed
    // rectangle gives a negative size.
    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    // Four 32-bit edges take 16 bytes; a shorter mask block means the mask has no rectangle of its
    // own.
    bool HasMaskRect() const { return maskLength >= 16; }
    // Edges are numbered in file order: 0 top, 1 left, 2 bottom, 3 right.
    std::int32_t MaskEdge(int i) const { return static_cast<std::int32_t>(Big32(mask + 4 * i)); }

    // Walks three parts in order: the mask block and the blending ranges, each behind a 32-bit
    // length, then the name behind a length byte. Data that ends early is no error; the fields not
    // reached keep their defaults.
    void ParseExtra(const std::vector<std::uint8_t>& extra) {
        if (extra.size() < 4) return;
        maskLength = Big32(extra.data());
        // Bounded by the stated length, the room in `mask` and the bytes present.
        const std::size_t kept = std::min<std::size_t>({maskLength, kKeptMaskBytes, extra.size() - 4});
        std::memcpy(mask, extra.data() + 4, kept);
        // Kept in 64 bits so that a stated length near the 32-bit limit cannot wrap and pass the
        // checks below.
        std::uint64_t at = 4 + std::uint64_t{maskLength};
        if (at + 4 > extra.size()) return;
        at += 4 + std::uint64_t{Big32(extra.data() + at)};
        if (at >= extra.size()) return;
        const std::size_t nameLength = extra[at];
        if (at + 1 + nameLength > extra.size()) return;
        // The name in the file has no terminator, so it is copied into a string that supplies one.
        const std::string text(reinterpret_cast<const char*>(extra.data() + at + 1), nameLength);
        name.AssignText(text.c_str());
    }
};

File::File() = default;
File::~File() = default;

TZKError File::ReadFile(TZKFileObject* file) {
    // Clears the layers and offsets of an earlier document, to which the new records would
    // otherwise be appended.
    Close();
    file_ = file;
    Input in(file);
    if (!in.Bytes(header_, sizeof header_)) return kMessageNoHeader;
    if (std::memcmp(header_, "8BPS", 4) != 0) return kMessageBadSignature;
    std::uint32_t length;
    // `length` serves in turn for the colour table, the resources and the layer section. Here it
    // is checked before the buffer is sized by it.
    if (!in.U32(length) || length > in.Remaining()) return kMessageReadFailed;
    colourModeData_.resize(length);
    if (!in.Bytes(colourModeData_.data(), length)) return kMessageReadFailed;
    // The image resources are not kept; a length that leads past the end of the file makes the
    // seek fail.
    if (!in.U32(length) || !in.SeekTo(in.Position() + length)) return kMessageReadFailed;
    if (!in.U32(length) || length > in.Remaining()) return kMessageReadFailed;
    const std::uint64_t sectionEnd = in.Position() + length;
    // The section's own length leads to the merged image, so it can be found without adding up the
    // layers.
    mergedImageStart_ = sectionEnd;
    // An empty section is valid: the document has a merged image and no layers.
    if (length == 0) return nullptr;
    std::uint32_t infoLength;
    std::uint16_t count;
    if (!in.U32(infoLength) || !in.U16(count)) return kMessageReadFailed;
    // The count may be stored negative, and only its size matters here: 0xFFFD reads as -3 and
    // means three layers.
    const std::uint32_t layerCount = static_cast<std::uint32_t>(std::abs(static_cast<std::int16_t>(count)));
    std::vector<std::uint8_t> extra;
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        auto layer = std::make_unique<Layer>();
        std::uint16_t channels;
        if (!in.I32(layer->top) || !in.I32(layer->left) || !in.I32(layer->bottom) || !in.I32(layer->right) ||
            !in.U16(channels) || channels > kMaxLayerChannels)
            return kMessageReadFailed;
        // Within the fixed arrays' size, as a record with more channels has just been refused.
        layer->channelCount = channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::uint16_t id;
            if (!in.U16(id) || !in.U32(layer->channels[c].length)) return kMessageReadFailed;
            layer->channels[c].id = static_cast<std::int16_t>(id);
        }
        char signature[4];
        std::uint8_t filler;
        std::uint32_t extraLength;
        // The conditions are evaluated from left to right, so their order is the order of the
        // fields in the file and must not change.
        if (!in.Bytes(signature, 4) || !in.Bytes(layer->blendKey.data(), 4) || !in.U8(layer->opacity) ||
            !in.U8(layer->clipping) || !in.U8(layer->flags) || !in.U8(filler) || !in.U32(extraLength))
            return kMessageReadFailed;
        extra.resize(extraLength);
        if (!in.Bytes(extra.data(), extraLength)) return kMessageReadFailed;
        layer->ParseExtra(extra);
        layers_.push_back(std::move(layer));
    }
    // Channel data follows the last record in the order of the records, so running sums locate it.
    // From 1000, lengths 102 and 52 give offsets 1000 and 1102, and the next layer starts at 1154.
    channelDataStart_ = in.Position();
    std::uint64_t offset = channelDataStart_;
    for (const auto& layer : layers_) {
        for (std::uint32_t c = 0; c < layer->channelCount; ++c) {
            // Not compared with the file's length here; SeekTo does that when the channel is
            // decoded.
            layer->offsets[c] = offset;
            offset += layer->channels[c].length;
        }
    }
    return nullptr;
}

// Decodes the raw header bytes kept by ReadFile, in which height comes before width. After Close
// they are zero, and so is every field.
void File::GetHeader(Header* header) const {
    std::memcpy(header->signature, header_, 4);
    header->version = Big16(header_ + 4);
    header->channels = Big16(header_ + 12);
    header->height = Big32(header_ + 14);
    header->width = Big32(header_ + 18);
    header->depth = Big16(header_ + 22);
    header->colourMode = Big16(header_ + 24);
}

void File::GetColorModeData(std::vector<std::uint8_t>* data) const {
    // Appends to what the caller's vector already holds.
    data->insert(data->end(), colourModeData_.begin(), colourModeData_.end());
}

int File::GetLayerInfo(LayerInfo* info, std::int32_t index) const {
    // On a bad index the caller's structure is left untouched.
    if (index < 0 || static_cast<std::size_t>(index) >= layers_.size()) return 1;
    const Layer& layer = *layers_[static_cast<std::size_t>(index)];
    // Brings a 64-bit difference back into 32 bits without changing its sign, so callers can still
    // recognise an empty or reversed rectangle.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    info->left = layer.left;
    info->top = layer.top;
    info->width = clamp(layer.Width());
    info->height = clamp(layer.Height());
    if (layer.HasMaskRect()) {
        info->maskTop = layer.MaskEdge(0);
        info->maskLeft = layer.MaskEdge(1);
        info->maskHeight = clamp(std::int64_t{layer.MaskEdge(2)} - info->maskTop);
        info->maskWidth = clamp(std::int64_t{layer.MaskEdge(3)} - info->maskLeft);
    } else {
        // Without a rectangle of its own the mask is reported as covering the whole layer.
        info->maskLeft = info->left;
        info->maskTop = info->top;
        info->maskWidth = info->width;
        info->maskHeight = info->height;
    }
    info->channelCount = layer.channelCount;
    info->channels = layer.channels;
    info->blendKey = layer.blendKey;
    const std::uint32_t o = layer.opacity;
    // Turns opacity 0 to 255 into transparency 256 to 0. The shift subtracts 1 more from 128
    // upwards, so 255 gives 256 - 255 - 1 = 0 while 0 gives 256.
    info->transparency = 256 - o - (o >> 7);
    info->flags = layer.flags;
    info->name.Assign(layer.name);
    return 0;
}

int File::GetLayerImage(VZRImage* image, std::int32_t index) {
    if (index == -1) return GetMergedImage(image);
    if (file_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= layers_.size()) return 1;
    const Layer& layer = *layers_[static_cast<std::size_t>(index)];
    std::uint32_t formatType, bits;
    // The 64-bit sizes are checked before they are narrowed, so reversed or enormous rectangles do
    // not reach the allocation.
    if (!IsImageSizeAllowed(layer.Width(), layer.Height()) ||
        !ImageFormatFor(layer.channelCount, Big16(header_ + 22), &formatType, &bits))
        return 1;
    const auto width = static_cast<std::int32_t>(layer.Width());
    const auto height = static_cast<std::int32_t>(layer.Height());
    ImageBuffer* buffer = CreateTopDown(image, formatType, width, height, bits);
    if (buffer == nullptr) return 1;
    Input in(file_);
    // Set by the first channel beyond colour. That one replaces the opaque alpha from
    // CreateTopDown, and later ones multiply into it, so alpha and mask combine.
    bool beyondColour = false;
    for (std::uint32_t c = 0; c < layer.channelCount; ++c) {
        const ChannelEntry& entry = layer.channels[c];
        // Starts as the whole layer, stored plainly; the branches below change the byte, the mode
        // or the rectangle.
        ChannelTarget target{buffer, height, width, 0, 0, 0, false};
        const int colour = ColourByte(entry.id, bits);
        if (colour >= 0) {
            target.byteIndex = static_cast<std::uint32_t>(colour);
        } else {
            // A one-byte image keeps its grey; what lies beyond colour needs the fourth byte.
            if (bits == 8) continue;
            target.byteIndex = 3;
            target.multiply = beyondColour;
            beyondColour = true;
        }
        // A mask rectangle is in document coordinates and the image starts at the layer's corner:
        // a mask top of 50 in a layer whose top is 20 starts at row 30. Pixels outside it keep
        // their alpha.
        if (entry.id == kUserMask && layer.HasMaskRect()) {
            const std::int64_t rows = std::int64_t{layer.MaskEdge(2)} - layer.MaskEdge(0);
            const std::int64_t columns = std::int64_t{layer.MaskEdge(3)} - layer.MaskEdge(1);
            if (!IsImageSizeAllowed(columns, rows)) return 1;
            target.rows = static_cast<std::int32_t>(rows);
            target.columns = static_cast<std::int32_t>(columns);
            // Clamped in 64 bits before narrowing, so an extreme offset cannot wrap round into the
            // image.
            target.top = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                std::int64_t{layer.MaskEdge(0)} - layer.top, -kMaxImageSide - 1, kMaxImageSide + 1));
            target.left = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                std::int64_t{layer.MaskEdge(1)} - layer.left, -kMaxImageSide - 1, kMaxImageSide + 1));
        }
        // Each channel is found by its own offset, so skipped channels and unread tails do not
        // disturb the next. A failure leaves the channels decoded so far in the image.
        if (!in.SeekTo(layer.offsets[c]) || !DecodeChannel(in, entry.length, target)) return 1;
    }
    return 0;
}

int File::GetMergedImage(VZRImage* image) {
    if (file_ == nullptr) return 1;
    Header header;
    GetHeader(&header);
    std::uint32_t formatType, bits;
    if (!IsImageSizeAllowed(header.width, header.height) ||
        !ImageFormatFor(header.channels, header.depth, &formatType, &bits))
        return 1;
    const auto width = static_cast<std::int32_t>(header.width);
    const auto height = static_cast<std::int32_t>(header.height);
    Input in(file_);
    std::uint16_t compression;
    // Unlike a layer, the merged image has a single compression word for all its channels.
    if (!in.SeekTo(mergedImageStart_) || !in.U16(compression) || compression > kPackBits) return 1;
    // All channels' row counts stand together before the data: 3 channels of 100 rows have 300
    // counts in 600 bytes.
    const std::uint64_t rows = std::uint64_t{header.channels} * header.height;
    std::vector<std::uint8_t> counts;
    if (compression == kPackBits) {
        if (2 * rows > in.Remaining()) return 1;
        counts.resize(2 * rows);
        if (!in.Bytes(counts.data(), counts.size())) return 1;
    } else if (rows * header.width > in.Remaining()) {
        return 1;
    }
    // Made after the checks above, so a document that fails them leaves the caller's image as it
    // was.
    ImageBuffer* buffer = CreateTopDown(image, formatType, width, height, bits);
    if (buffer == nullptr) return 1;
    // A grey image takes the first channel alone; a second one is left unread.
    const std::uint32_t used = bits == 8 ? 1 : header.channels;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> line(header.width);
    for (std::uint32_t c = 0; c < used; ++c) {
        // Channels 0 to 2 go to bytes 2 to 0 and channel 3 is stored as alpha; any further channel
        // is multiplied into that alpha. For grey the byte is 0.
        const ChannelTarget target{
            buffer, height, width, 0, 0, c <= 2 && bits == 32 ? 2 - c : std::min(c, 3u), c > 3 && bits == 32};
        for (std::int32_t r = 0; r < height; ++r) {
            if (compression == kRaw) {
                if (!in.Bytes(line.data(), line.size())) return 1;
            } else {
                // Counts are ordered by channel, then row: with height 100, row 5 of channel 1 is
                // entry 105, at byte 210.
                packed.resize(
                    Big16(&counts[2 * (std::uint64_t{c} * header.height + static_cast<std::uint64_t>(r))]));
                if (!in.Bytes(packed.data(), packed.size())) return 1;
                UnpackBitsRow(packed.data(), packed.size(), line.data(), line.size());
            }
            target.Put(r, line.data());
        }
    }
    return 0;
}

// Returns the object to its starting state. A document still being written is dropped, with its
// collected layers and without a closing section.
void File::Close() {
    file_ = nullptr;
    std::memset(header_, 0, sizeof header_);
    colourModeData_.clear();
    layers_.clear();
    layerRecords_.clear();
    layerChannels_.clear();
    mergedImage_.clear();
    channelDataStart_ = 0;
    mergedImageStart_ = 0;
    writing_ = false;
}

TZKError File::BeginWrite(TZKFileObject* file, const ImageBufferInfo* base) {
    // These refusals come before Close, so a bad base image leaves the current state alone.
    if (base == nullptr || base->pixels == nullptr) return kMessageNoBaseImage;
    const std::uint32_t bits = base->bitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32) return kMessageUnsupportedFormat;
    Close();
    const bool alpha = bits == 32 && (base->formatType & kImageFormatAlpha) != 0;
    // A 32-bit image without the alpha flag is written as three channels and its fourth byte is
    // left out.
    const std::uint32_t channels = bits == 8 ? 1 : alpha ? 4 : 3;
    const std::uint16_t mode = bits != 8                                     ? kModeRGB
                               : (base->formatType & 0xFFFFFF) == kGreyModel ? kModeGrayscale
                                                                             : kModeIndexed;
    std::vector<std::uint8_t> head;
    PutText(head, "8BPS");
    Put16(head, 1);
    head.insert(head.end(), 6, 0);
    Put16(head, channels);
    // Height is written before width, as GetHeader reads them.
    Put32(head, static_cast<std::uint32_t>(base->height));
    Put32(head, static_cast<std::uint32_t>(base->width));
    Put16(head, 8);
    Put16(head, mode);
    // An indexed document is unreadable without its colour table: 256 reds, greens, then blues.
    if (mode == kModeIndexed) {
        Put32(head, 768);
        // The shifts pick red, green and blue out of a palette entry in turn; entries beyond the
        // palette's count are written as 0.
        for (int shift : {16, 8, 0})
            for (std::uint32_t i = 0; i < 256; ++i)
                head.push_back(base->palette != nullptr && i < base->paletteCount
                                   ? static_cast<std::uint8_t>(base->palette[i] >> shift)
                                   : 0);
    } else {
        Put32(head, 0);
    }
    // Length of the single resource that follows: 4 for its signature, 2 and 2 for the next words,
    // 4 for its size and 16 of data.
    Put32(head, 28);
    PutText(head, "8BIM");
    Put16(head, 0x03ED);
    Put16(head, 0);
    // Two axes of 4 + 2 + 2 bytes each.
    Put32(head, 16);
    for (int axis = 0; axis < 2; ++axis) {
        Put32(head, 0x00480000);
        Put16(head, 1);
        Put16(head, 2);
    }
    // Counts and rows are gathered apart because the counts of all channels must precede the first
    // row.
    std::vector<std::uint8_t> counts;
    std::vector<std::uint8_t> data;
    for (std::uint32_t c = 0; c < channels; ++c) {
        // Pixels hold blue first and the file wants red first, so channels 0, 1 and 2 come from
        // bytes 2, 1 and 0; alpha stays at byte 3.
        const std::uint32_t byte = channels >= 3 ? (c <= 2 ? 2 - c : 3) : c;
        PackChannel(*base, byte, false, counts, data);
    }
    // Packed now but written by EndWrite, since it follows the layer section; the base image is
    // not needed after this call.
    Put16(mergedImage_, kPackBits);
    mergedImage_.insert(mergedImage_.end(), counts.begin(), counts.end());
    mergedImage_.insert(mergedImage_.end(), data.begin(), data.end());
    if (!Write(file, head)) {
        mergedImage_.clear();
        return kMessageFileWriteFailed;
    }
    // Set only after the head is out, so after a failure AddLayer and EndWrite report that nothing
    // was begun.
    file_ = file;
    writing_ = true;
    return nullptr;
}

// Packs the layer into memory and writes nothing to the file, so the image is needed only during
// the call.
TZKError File::AddLayer(const LayerDescription& layer) {
    if (!writing_) return kMessageNotReady;
    const ImageBufferInfo* image = layer.image;
    if (image == nullptr) return kMessageLayerImageNotGiven;
    const std::uint32_t bits = image->bitsPerPixel;
    if (image->pixels == nullptr || (bits != 8 && bits != 24 && bits != 32)) return kMessageNoLayerImage;
    if (layerChannels_.size() >= kMaxLayersWritten) return kMessageBadWriteState;
    const std::uint32_t n = bits / 8;
    const bool alpha = bits == 32 && (image->formatType & kImageFormatAlpha) != 0;
    std::vector<std::uint8_t> record;
    Put32(record, static_cast<std::uint32_t>(layer.top));
    Put32(record, static_cast<std::uint32_t>(layer.left));
    // Unsigned sums give the right bits for negative positions too: top -10 with height 50 is
    // written as 40.
    Put32(record, static_cast<std::uint32_t>(layer.top) + static_cast<std::uint32_t>(image->height));
    Put32(record, static_cast<std::uint32_t>(layer.left) + static_cast<std::uint32_t>(image->width));
    Put16(record, n);
    std::vector<std::uint8_t> channels;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int32_t id;
        std::uint32_t byte;
        // With alpha the order is alpha first, then red, green and blue: ids -1, 0, 1, 2 from
        // bytes 3, 2, 1, 0.
        if (alpha) {
            id = i == 0 ? -1 : static_cast<std::int32_t>(i) - 1;
            byte = 3 - i;
        } else {
            id = static_cast<std::int32_t>(i);
            byte = n >= 3 && i <= 2 ? 2 - i : i;
        }
        std::vector<std::uint8_t> counts;
        std::vector<std::uint8_t> data;
        // Documents keep layer colour straight; the engine keeps it multiplied by alpha.
        PackChannel(*image, byte, alpha, counts, data);
        // Every layer channel starts with its own compression word, which DecodeChannel expects.
        Put16(channels, kPackBits);
        channels.insert(channels.end(), counts.begin(), counts.end());
        channels.insert(channels.end(), data.begin(), data.end());
        Put16(record, static_cast<std::uint32_t>(id));
        // The length includes the compression word: ten rows packed to 4 bytes each give 2 + 20 +
        // 40 = 62.
        Put32(record, static_cast<std::uint32_t>(2 + counts.size() + data.size()));
    }
    PutText(record, "8BIM");
    Put32(record, layer.blendKey);
    const std::uint32_t t = layer.transparency;
    // Turns transparency back into opacity by keeping the low byte of a wrapped difference: 0
    // gives 255, 127 gives 128 and 129 gives 127.
    record.push_back(static_cast<std::uint8_t>((t >> 7) - t - 1));
    // Zeros for the clipping, flags and filler bytes that ReadFile reads after the opacity.
    record.insert(record.end(), 3, 0);
    std::string name =
        layer.name != nullptr ? layer.name : "Layer " + std::to_string(layerChannels_.size() + 1);
    // The name's length is stored in one byte.
    if (name.size() > 255) name.resize(255);
    // The 50 bytes are two lengths of 4, the 40 bytes of ranges, the name's length byte and a
    // closing zero, so "Layer 1" gives 57.
    Put32(record, static_cast<std::uint32_t>(name.size() + 50));
    // A mask length of 0: the layer has no mask rectangle.
    Put32(record, 0);
    Put32(record, 40);
    // Ten ranges of 4 bytes fill the 40 announced above.
    for (int range = 0; range < 10; ++range) record.insert(record.end(), {0x00, 0x00, 0xFF, 0xFF});
    record.push_back(static_cast<std::uint8_t>(name.size()));
    PutText(record, name.c_str());
    record.push_back(0);
    // Record and channels are added together at the very end, so a refused layer leaves neither
    // and both lists keep the same order.
    layerRecords_.insert(layerRecords_.end(), record.begin(), record.end());
    layerChannels_.push_back(std::move(channels));
    return nullptr;
}

TZKError File::EndWrite() {
    if (!writing_ || file_ == nullptr) return kMessageNotReady;
    // Records and channel data must be both present or both absent, or the section would not match
    // its contents.
    if (layerChannels_.empty() != layerRecords_.empty()) return kMessageBadWriteState;
    std::vector<std::uint8_t> section;
    if (layerChannels_.empty()) {
        // A zero length is the whole section when there are no layers.
        Put32(section, 0);
    } else {
        // Counts the inner length field (4), the layer count (2), the records and the channels.
        // Records of 100 bytes and channels of 500 give an outer length of 606 and an inner one of
        // 602.
        std::uint64_t total = 4 + 2 + layerRecords_.size();
        for (const auto& channels : layerChannels_) total += channels.size();
        // The length field has 32 bits, so a larger section is refused before any of it is
        // written.
        if (total > UINT32_MAX) return kMessageBadWriteState;
        Put32(section, static_cast<std::uint32_t>(total));
        Put32(section, static_cast<std::uint32_t>(total - 4));
        Put16(section, static_cast<std::uint32_t>(layerChannels_.size()));
        section.insert(section.end(), layerRecords_.begin(), layerRecords_.end());
    }
    bool written = Write(file_, section);
    // Channels go out in the order of their records, which is how readers locate them; after a
    // failed write the rest is not attempted.
    for (const auto& channels : layerChannels_) written = written && Write(file_, channels);
    written = written && Write(file_, mergedImage_);
    // Cleared after a failed write as well, so a new attempt has to start again from BeginWrite.
    layerChannels_.clear();
    layerRecords_.clear();
    mergedImage_.clear();
    writing_ = false;
    return written ? nullptr : kMessageWriteFailed;
}

}  // namespace PSD
