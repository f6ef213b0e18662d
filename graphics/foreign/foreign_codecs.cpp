/*
 * Chooses a codec from a fixed table, by content for decoding and by MIME type for encoding, and
 * translates between codec pictures and engine buffers. DecodeForeignFrames hands the codec a
 * FramePictureSink, which makes a buffer at BeginPicture, lets the codec fill it, and passes it to
 * the caller's FrameSink at EndPicture. For encoding, FindForeignEncoder supplies the codec and
 * DescribeForeignPicture the pixels in a form codecs take.
 */
#include "graphics/foreign/foreign_codecs.h"

#include <algorithm>
#include <cstring>

#include "codec/file/jvk_records.h"
#include "foundation/image/image_buffer_layout.h"
#include "graphics/foreign/bmp_rle_codec.h"
#include "graphics/tone/alpha_compose.h"

namespace {

// The codec is held as a function, so listing an entry does not construct it; it is fetched when
// asked for.
struct CodecEntry {
    const char16_t* codecName;
    const char16_t* libraryName;
    const char16_t* formatDescription;
    const char16_t* extensions;
    const char16_t* mimeType;
    const platform::ImageCodec& (*codec)();
};

// Table order is search order: the first entry that recognises the data, or encodes the MIME type,
// is taken.
const CodecEntry kCodecs[] = {
    {u"PNG Codec", u"libpng", u"PNG", u"*.PNG", u"image/png", platform::PngCodec},
    {u"JPEG Codec", u"libjpeg-turbo", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg",
     platform::JpegCodec},
    {u"GIF Codec", u"giflib", u"GIF", u"*.GIF", u"image/gif", platform::GifCodec},
    {u"BMP Codec", u"Qurello", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", BmpRleCodec},
};

// Every frame of a file together stays below this, so that a small file of many frames cannot
// take all memory.
constexpr std::int64_t kMaxDecodedBytes = std::int64_t{1} << 30;

// Only A to Z are folded; other characters must match exactly. The last comparison makes a text
// that is merely the beginning of the other unequal.
bool EqualIgnoringAsciiCase(const char16_t* a, const char16_t* b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

void List(std::vector<ForeignCodecDescription>* list, bool encoders) {
    list->clear();
    for (const CodecEntry& entry : kCodecs) {
        // Decoders are listed without a test, so a codec that cannot encode appears in that list
        // alone.
        if (encoders && !entry.codec().CanEncode()) continue;
        list->push_back({VWideString(entry.codecName), VWideString(entry.libraryName),
                         VWideString(entry.formatDescription), VWideString(entry.extensions),
                         VWideString(entry.mimeType)});
    }
}

// Makes an engine buffer for each picture the codec reports and passes it on when complete.
class FramePictureSink final : public platform::PictureSink {
public:
    explicit FramePictureSink(FrameSink& frames) : frames_(frames) {}
    // Releases a picture that the codec began but never ended, as happens when a file breaks off.
    ~FramePictureSink() override {
        if (pending_ != nullptr) ImageRelease(pending_);
    }
    FramePictureSink(const FramePictureSink&) = delete;
    FramePictureSink& operator=(const FramePictureSink&) = delete;

    platform::PictureRows BeginPicture(const platform::PictureFormat& format) override {
        // A new picture before the last one ended means that the last was abandoned, so its buffer
        // is released here.
        if (pending_ != nullptr) ImageRelease(pending_);
        pending_ = nullptr;
        // A null first row is the refusal; the run-length codec answers it by giving up the file.
        if (stopped_ || !IsImageSizeAllowed(format.width, format.height)) return {nullptr, 0};
        const bool indexed = format.pixels == platform::PicturePixels::kIndexed;
        const std::int64_t bytes = std::int64_t{format.width} * format.height * (indexed ? 1 : 4);
        // Subtracting from the limit avoids adding past it. Frames of 640 x 480 at four bytes a
        // pixel take 1228800 bytes, so 873 fit and the next is refused. The total never goes down,
        // even for an abandoned picture.
        if (bytes > kMaxDecodedBytes - decodedBytes_) return {nullptr, 0};
        alpha_ = format.pixels == platform::PicturePixels::kBgra;
        const std::uint32_t formatType =
            indexed ? kImageFormatPalette | kImageFormatRGB
                    : (alpha_ ? kImageFormatAlpha | kImageFormatRGB : kImageFormatRGB);
        pending_ = ImageCreateBuffer(formatType, format.width, format.height, indexed ? 8 : 32, 0);
        if (pending_ == nullptr) return {nullptr, 0};
        decodedBytes_ += bytes;
        // Just the pointer is kept; the entries are read in EndPicture, so the codec must keep
        // them alive until then.
        palette_ = indexed ? format.palette : nullptr;
        paletteCount_ = format.paletteCount;
        // Flipped before the codec writes, so that row 0 is the top line. The codec must step by
        // the returned pitch, not by the width.
        ImageFlipVertical(pending_);
        return {ImageRow(pending_, 0), pending_->pitch};
    }

    void EndPicture() override {
        if (pending_ == nullptr) return;
        // Codecs deliver straight alpha, and the multiplication needs the finished pixels, so it
        // waits until the picture is complete.
        if (alpha_) ImageComposeAlpha(pending_, nullptr, nullptr, kComposeMultiply, 0, 0);
        if (palette_ != nullptr)
            std::copy(palette_, palette_ + std::min(paletteCount_, pending_->paletteCount),
                      pending_->palette);
        // The frame passes to the receiver here. Clearing the member first keeps the destructor
        // and the next BeginPicture from releasing it again.
        ImageBuffer* frame = pending_;
        pending_ = nullptr;
        ++made_;
        // When the receiver wants no more, later BeginPicture calls are refused. The frame just
        // passed still counts as made.
        if (!frames_.AddFrame(frame, kDefaultFrameTime)) stopped_ = true;
    }

    int made() const { return made_; }

private:
    FrameSink& frames_;
    ImageBuffer* pending_ = nullptr;  // begun, not yet complete
    bool alpha_ = false;
    const std::uint32_t* palette_ = nullptr;  // the codec's, until the picture ends
    std::uint32_t paletteCount_ = 0;
    bool stopped_ = false;
    int made_ = 0;
    std::int64_t decodedBytes_ = 0;
};

}  // namespace

const platform::ImageCodec* FindForeignEncoder(const char16_t* mimeType) {
    if (mimeType == nullptr) return nullptr;
    for (const CodecEntry& entry : kCodecs)
        if (entry.codec().CanEncode() && EqualIgnoringAsciiCase(entry.mimeType, mimeType))
            return &entry.codec();
    return nullptr;
}

const platform::ImageCodec* FindForeignDecoder(const std::uint8_t* data, std::size_t size) {
    for (const CodecEntry& entry : kCodecs)
        if (entry.codec().Recognises(data, size)) return &entry.codec();
    return nullptr;
}

void ListForeignDecoders(std::vector<ForeignCodecDescription>* list) {
    List(list, false);
}

void ListForeignEncoders(std::vector<ForeignCodecDescription>* list) {
    List(list, true);
}

int DecodeForeignFrames(const std::uint8_t* data, std::size_t size, FrameSink& frames) {
    const platform::ImageCodec* codec = FindForeignDecoder(data, size);
    if (codec == nullptr) return 1;
    FramePictureSink sink(frames);
    // The codec's result is not used: a file that fails after its first frames still succeeds with
    // those, and one that yields none fails.
    codec->Decode(data, size, sink);
    return sink.made() > 0 ? 0 : 1;
}

// The picture points into the image or into `scratch`, so both must stay alive and unchanged until
// the encoder is done. Images that are neither 8-bit with a palette nor 32-bit are refused.
bool DescribeForeignPicture(const ImageBufferInfo& image, std::vector<std::uint8_t>& scratch,
                            platform::PictureSource* picture) {
    const bool palette = (image.formatType & kImageFormatPalette) != 0 && image.palette != nullptr;
    if (image.bitsPerPixel == 8 && palette) {
        *picture = {
            {image.width, image.height, platform::PicturePixels::kIndexed, image.palette, image.paletteCount},
            image.pixels,
            image.pitch};
        return true;
    }
    if (image.bitsPerPixel != 32) return false;
    if ((image.formatType & kImageFormatAlpha) == 0) {
        *picture = {{image.width, image.height, platform::PicturePixels::kBgrx, nullptr, 0},
                    image.pixels,
                    image.pitch};
        return true;
    }
    // Codecs take straight alpha; the engine keeps colour multiplied by alpha.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    scratch.resize(rowBytes * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        // The signed offset lets the pitch be negative, as in a buffer whose top line comes last
        // in memory.
        const std::uint8_t* from = image.pixels + static_cast<std::ptrdiff_t>(y) * image.pitch;
        std::uint8_t* to = scratch.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            const std::uint32_t alpha = from[x + 3];
            // Divides the alpha back out, rounding to nearest: colour 64 at alpha 128 gives (16320
            // + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero, and a colour
            // greater than its alpha is held at 255.
            for (int c = 0; c < 3; ++c)
                to[x + c] = alpha == 0 ? 0
                                       : static_cast<std::uint8_t>(std::min<std::uint32_t>(
                                             255, (from[x + c] * 255 + alpha / 2) / alpha));
            to[x + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    *picture = {{image.width, image.height, platform::PicturePixels::kBgra, nullptr, 0},
                scratch.data(),
                static_cast<std::ptrdiff_t>(rowBytes)};
    return true;
}
