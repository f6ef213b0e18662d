// The image file formats that third-party libraries decode and encode (PNG, JPEG, GIF), behind one
// interface. A codec reports each picture's size to a sink before any pixel is decoded; the sink
// checks it and hands back where the rows go, so nothing is allocated for a size it refuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Pixel layouts of decoded and encoded rows.
enum class PicturePixels {
    kBgrx,     // 4 bytes: blue, green, red, unused (255 after decoding)
    kBgra,     // 4 bytes: blue, green, red, straight alpha
    kIndexed,  // 1 byte: an index into the palette
};

struct PictureFormat {
    std::int32_t width;
    std::int32_t height;
    PicturePixels pixels;
    const std::uint32_t* palette;  // kIndexed: 0x00RRGGBB entries, complete when the picture ends
    std::uint32_t paletteCount;
};

// Where a picture's rows go: row y (0 the top line) starts at first + y × pitch.
struct PictureRows {
    std::uint8_t* first;
    std::ptrdiff_t pitch;
};

class PictureSink {
public:
    virtual ~PictureSink() = default;
    // The rows for a picture of this format, or a null first row to stop decoding.
    virtual PictureRows BeginPicture(const PictureFormat& format) = 0;
    // The picture's rows are complete.
    virtual void EndPicture() = 0;
};

// A picture to encode: rows of the layout, top line first.
struct PictureSource {
    PictureFormat format;
    const std::uint8_t* first;
    std::ptrdiff_t pitch;
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // True when the leading bytes carry this format's signature.
    virtual bool Recognises(const std::uint8_t* data, std::size_t size) const = 0;
    // Decodes every picture of the file (one for PNG and JPEG, each frame of an animated GIF,
    // composed as the file says): 0 when at least the first picture is complete, else 1.
    virtual int Decode(const std::uint8_t* data, std::size_t size, PictureSink& sink) const = 0;
    // Appends the encoded file: 0, or 1 when the codec cannot encode the picture.
    virtual int Encode(const PictureSource& picture, std::vector<std::uint8_t>& out) const = 0;
    virtual bool CanEncode() const = 0;
};

const ImageCodec& PngCodec();
const ImageCodec& JpegCodec();
const ImageCodec& GifCodec();

}  // namespace platform
