// PNG through libpng's simplified interface: every colour type and depth reads as 8-bit BGRA.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/image_codec.h"

namespace platform {
namespace {

// Moves pictures between PNG data in memory and the sink and source interfaces, returning 0 for
// success and 1 for failure. Decoding reads the header, chooses a pixel layout, asks the sink for
// rows and lets libpng write straight into them; the palette is filled in afterwards, just before
// EndPicture. Encoding packs the source rows tightly, asks libpng for the size needed, then writes
// the file after whatever the output vector already holds. The codec has no state of its own, so
// one shared instance serves every caller.
class PngImageCodec final : public ImageCodec {
public:
    bool Recognises(const std::uint8_t* data, std::size_t size) const override {
        // The length test comes first because png_sig_cmp reads eight bytes.
        return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
    }

    int Decode(const std::uint8_t* data, std::size_t size, PictureSink& sink) const override {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data, size)) return 1;
        // Both flags describe the file's own format and must be read before image.format is
        // overwritten with the wanted one. A palette with transparency counts as alpha and so
        // reads as BGRA.
        const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        // Opaque palette pictures stay indexed; everything else reads as BGRA.
        const bool indexed = !alpha && (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        std::uint8_t colourMap[256 * 3] = {};
        // The format passed to the sink points at this array. Its entries are still zero during
        // BeginPicture, hold the colours by EndPicture, and are gone once Decode returns.
        std::uint32_t palette[256] = {};
        image.format = indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_BGRA;
        const PictureFormat format{
            static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
            indexed ? PicturePixels::kIndexed
            : alpha ? PicturePixels::kBgra
                    : PicturePixels::kBgrx,
            palette, indexed ? std::min<std::uint32_t>(image.colormap_entries, 256) : 0};
        const PictureRows rows = sink.BeginPicture(format);
        if (rows.first == nullptr) {
            png_image_free(&image);
            return 1;
        }
        // A negative stride names the lowest row in memory, the last line of a bottom-up picture.
        std::uint8_t* lowest = rows.pitch < 0 ? rows.first + (format.height - 1) * rows.pitch : rows.first;
        const int ok = png_image_finish_read(&image, nullptr, lowest, static_cast<png_int_32>(rows.pitch),
                                             indexed ? colourMap : nullptr);
        png_image_free(&image);
        // A failed read returns without EndPicture, though rows may already have been written.
        if (!ok) return 1;
        // Packs each colour as 0x00RRGGBB: the bytes 18, 52, 86 become 0x123456. Other layouts
        // have a count of 0 and skip the loop.
        for (std::uint32_t i = 0; i < format.paletteCount; ++i)
            palette[i] =
                std::uint32_t{colourMap[3 * i]} << 16 | colourMap[3 * i + 1] << 8 | colourMap[3 * i + 2];
        sink.EndPicture();
        return 0;
    }

    int Encode(const PictureSource& picture, std::vector<std::uint8_t>& out) const override {
        const PictureFormat& format = picture.format;
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(format.width);
        image.height = static_cast<png_uint_32>(format.height);
        // Rows are gathered top-down into one block in the layout libpng takes.
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> colourMap;
        std::size_t bytesPerPixel = 4;
        switch (format.pixels) {
            case PicturePixels::kBgra:
                image.format = PNG_FORMAT_BGRA;
                break;
            case PicturePixels::kBgrx:
                image.format = PNG_FORMAT_BGR;
                bytesPerPixel = 3;
                break;
            case PicturePixels::kIndexed:
                // A pixel is a one-byte index, so more than 256 colours could not be addressed,
                // and an indexed picture needs at least one.
                if (format.paletteCount == 0 || format.paletteCount > 256) return 1;
                image.format = PNG_FORMAT_RGB_COLORMAP;
                image.colormap_entries = format.paletteCount;
                for (std::uint32_t i = 0; i < format.paletteCount; ++i) {
                    const std::uint32_t entry = format.palette[i];
                    colourMap.insert(colourMap.end(), {static_cast<std::uint8_t>(entry >> 16),
                                                       static_cast<std::uint8_t>(entry >> 8),
                                                       static_cast<std::uint8_t>(entry)});
                }
                bytesPerPixel = 1;
                break;
        }
        const std::size_t width = static_cast<std::size_t>(format.width);
        pixels.resize(width * bytesPerPixel * static_cast<std::size_t>(format.height));
        for (std::int32_t y = 0; y < format.height; ++y) {
            // The first pointer is the top row and y times the pitch steps down the picture,
            // whichever way the rows lie in memory.
            const std::uint8_t* row = picture.first + y * picture.pitch;
            std::uint8_t* to = pixels.data() + static_cast<std::size_t>(y) * width * bytesPerPixel;
            if (bytesPerPixel != 3) {
                std::memcpy(to, row, width * bytesPerPixel);
                continue;
            }
            // Drops the fourth byte of each BGRX pixel: two pixels shrink from 8 bytes to 6.
            for (std::size_t x = 0; x < width; ++x) std::memcpy(to + x * 3, row + x * 4, 3);
        }
        png_alloc_size_t size = 0;
        const void* map = colourMap.empty() ? nullptr : colourMap.data();
        // This libpng macro takes the image itself, not its address, and stores the byte count in
        // size without writing any output. The row stride of 0 means tightly packed rows, as
        // gathered above.
        if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, map)) return 1;
        const std::size_t start = out.size();
        out.resize(start + size);
        const int ok = png_image_write_to_memory(&image, out.data() + start, &size, 0, pixels.data(), 0, map);
        // The write updates size to the bytes actually used, so the vector is trimmed to that, or
        // back to its old length on failure.
        out.resize(ok ? start + size : start);
        return ok ? 0 : 1;
    }

    bool CanEncode() const override { return true; }
};

}  // namespace

const ImageCodec& PngCodec() {
    // Built on the first call, which the language makes safe across threads, and kept until the
    // program ends, so callers may hold the reference.
    static const PngImageCodec codec;
    return codec;
}

}  // namespace platform
