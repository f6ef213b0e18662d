/*
 * Expands run-length coded bitmaps into one palette index per byte, in rows that the picture sink
 * provides. Decode checks the header, the palette and the pixel offset before it asks for rows,
 * clears those rows, and lets an RleDecoder made for that one picture fill them. EndPicture then
 * completes the picture. Encoding is refused.
 */
#include "graphics/foreign/bmp_rle_codec.h"

#include <algorithm>
#include <cstring>

#include "graphics/foreign/dib.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Runs and absolute groups into rows counted from the bottom; pixels they do not reach stay 0.
class RleDecoder {
public:
    RleDecoder(const DibLayout& layout, const platform::PictureRows& rows) : layout_(layout), rows_(rows) {}

    // Reads byte pairs: a count above 0 is a run, while a count of 0 makes the second byte a
    // command or the length of a literal group. Data that breaks off ends the decoding quietly,
    // and the pixels drawn so far stay.
    void Run(const std::uint8_t* data, std::size_t size) {
        std::size_t at = 0;
        while (at + 2 <= size && y_ < layout_.height) {
            const std::uint32_t count = data[at];
            const std::uint32_t value = data[at + 1];
            at += 2;
            if (count > 0) {
                for (std::uint32_t i = 0; i < count; ++i) Put(Nibble(value, i));
                continue;
            }
            if (value == 0) {
                x_ = 0;
                ++y_;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                // A jump moves right and up from the current pixel; the pixels it passes over keep
                // index 0.
                if (at + 2 > size) return;
                x_ += data[at];
                y_ += data[at + 1];
                at += 2;
            } else {
                // Literal groups are padded to an even number of bytes. Five 4-bit pixels take 3
                // bytes and one of padding, so `at` moves on by 4.
                const std::size_t bytes = layout_.compression == kRle8 ? value : (value + 1) / 2;
                if (at + bytes > size) return;
                for (std::uint32_t i = 0; i < value; ++i)
                    Put(layout_.compression == kRle8 ? data[at + i] : Nibble(data[at + i / 2], i));
                at += bytes + (bytes & 1);
            }
        }
    }

private:
    // A 4-bit pair alternates its two halves, high half first: a run of 5 with 0x12 gives 1, 2, 1,
    // 2, 1. An 8-bit value is returned whole.
    std::uint8_t Nibble(std::uint32_t pair, std::uint32_t i) const {
        if (layout_.compression == kRle8) return static_cast<std::uint8_t>(pair);
        return static_cast<std::uint8_t>(i % 2 == 0 ? pair >> 4 : pair & 0x0F);
    }

    void Put(std::uint8_t index) {
        if (x_ < layout_.width && y_ < layout_.height)
            rows_.first[(layout_.height - 1 - y_) * rows_.pitch + x_] = index;
        ++x_;
    }

    const DibLayout& layout_;
    const platform::PictureRows& rows_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

class BmpRleImageCodec final : public platform::ImageCodec {
public:
    bool Recognises(const std::uint8_t* data, std::size_t size) const override {
        // The length is tested first, since the compression field is read from inside the
        // information header.
        if (size < kFileHeaderSize + kDibHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
        const std::uint32_t compression = Little32(data + kFileHeaderSize + 16);
        return compression == kRle8 || compression == kRle4;
    }

    int Decode(const std::uint8_t* data, std::size_t size, platform::PictureSink& sink) const override {
        DibLayout layout;
        // DescribeDib reads the header without knowing its length, so Recognises has to come
        // first. It also limits the palette to 256 entries, which the array below relies on.
        if (!Recognises(data, size) || !DescribeDib(data + kFileHeaderSize, &layout) || layout.topDown ||
            layout.depth != (layout.compression == kRle8 ? 8u : 4u))
            return 1;
        // The palette follows the header's own stated size, so headers longer than 40 bytes are
        // stepped over.
        const std::size_t paletteAt = kFileHeaderSize + Little32(data + kFileHeaderSize);
        const std::size_t pixelsAt = Little32(data + 10);
        // The offset is compared before it is subtracted; otherwise size - paletteAt could wrap to
        // a huge value.
        if (paletteAt > size || std::size_t{layout.paletteCount} * 4 > size - paletteAt || pixelsAt > size)
            return 1;
        std::uint32_t palette[256] = {};
        for (std::uint32_t i = 0; i < layout.paletteCount; ++i)
            palette[i] = Little32(data + paletteAt + 4 * i) & 0xFFFFFF;
        // The format points to the local palette, which stays valid until EndPicture because both
        // calls happen in this function.
        const platform::PictureFormat format{layout.width, layout.height, platform::PicturePixels::kIndexed,
                                             palette, layout.paletteCount};
        const platform::PictureRows rows = sink.BeginPicture(format);
        if (rows.first == nullptr) return 1;
        for (std::int32_t y = 0; y < layout.height; ++y)
            std::memset(rows.first + y * rows.pitch, 0, static_cast<std::size_t>(layout.width));
        RleDecoder(layout, rows).Run(data + pixelsAt, size - pixelsAt);
        sink.EndPicture();
        return 0;
    }

    int Encode(const platform::PictureSource&, std::vector<std::uint8_t>&) const override { return 1; }
    bool CanEncode() const override { return false; }
};

}  // namespace

const platform::ImageCodec& BmpRleCodec() {
    static const BmpRleImageCodec codec;
    return codec;
}
