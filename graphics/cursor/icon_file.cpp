/*
 * Picks one picture from an icon or cursor file in memory and decodes it. ReadIconFile checks the
 * header, has ReadEntry describe each directory entry and keeps the best by IsBetter; only that
 * one is decoded, by ReadPng or ReadDib. Both fill the same IconPicture and set its width only
 * once the pixels are complete, so a width of 0 means that there is no picture yet. If the chosen
 * entry cannot be decoded the result is null, and no other entry is tried.
 */
#include "graphics/cursor/icon_file.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/foreign/dib.h"
#include "platform/image_codec.h"

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
// The directory's size bytes cannot say more; larger pictures are refused before decoding.
constexpr std::int32_t kLargestSide = 256;
constexpr std::int32_t kPreferredSide = 32;

std::uint32_t Little16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
// The top byte is widened before the shift, because a value of 128 or more shifted by 24 as an int
// would reach the sign bit.
std::uint32_t Little32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The kind of picture is told from its bytes, as the directory is not asked. ReadEntry and
// ReadIconFile both rely on this test, so depth and decoder agree.
bool IsPng(const std::uint8_t* data, std::size_t size) {
    return platform::PngCodec().Recognises(data, size);
}

// The data pointer refers to the caller's file bytes and owns nothing, so an Entry must not
// outlive the call to ReadIconFile.
struct Entry {
    std::int32_t width, height;
    std::int32_t hotX, hotY;
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t depth;  // of the stored picture: PNG counts as 32 bits
};

// The directory entry's picture, checked to lie inside the file.
bool ReadEntry(const std::uint8_t* file, std::size_t fileSize, const std::uint8_t* record, Entry* entry) {
    // Both values are held in 64 bits so that their sum cannot wrap: offset 0xFFFFFFF0 with size
    // 0x20 would give 0x10 in 32 bits and pass the check.
    const std::uint64_t size = Little32(record + 8);
    const std::uint64_t offset = Little32(record + 12);
    if (size == 0 || offset + size > fileSize) return false;
    // A side byte of 0 stands for 256. These sizes serve only to choose an entry; the finished
    // picture takes its size from the decoded data.
    entry->width = record[0] != 0 ? record[0] : kLargestSide;
    entry->height = record[1] != 0 ? record[1] : kLargestSide;
    // The two words are read for every entry, but ReadIconFile uses them as a hot spot only when
    // the file is a cursor.
    entry->hotX = static_cast<std::int32_t>(Little16(record + 4));
    entry->hotY = static_cast<std::int32_t>(Little16(record + 6));
    entry->data = file + offset;
    entry->size = static_cast<std::size_t>(size);
    if (IsPng(entry->data, entry->size)) {
        entry->depth = 32;
    } else {
        // This check must come before the depth is read from bytes 14 and 15, and it also lets
        // ReadDib hand the header to DescribeDib, which is given no length.
        if (entry->size < kDibHeaderSize) return false;
        entry->depth = Little16(entry->data + 14);
    }
    return true;
}

// Nearer to the preferred size wins, then more colours; the earlier entry keeps a tie.
bool IsBetter(const Entry& candidate, const Entry& best) {
    // The distance is the sum over both sides: 48 × 48 and 16 × 16 are both 32 away from the
    // preferred size, so between them the depth decides.
    const int distance =
        std::abs(candidate.width - kPreferredSide) + std::abs(candidate.height - kPreferredSide);
    const int bestDistance = std::abs(best.width - kPreferredSide) + std::abs(best.height - kPreferredSide);
    if (distance != bestDistance) return distance < bestDistance;
    return candidate.depth > best.depth;
}

// Collects decoded rows in a buffer of its own and turns them into 0xAARRGGBB when the picture
// ends. The IconPicture belongs to the caller and must outlive the sink.
class PngPictureSink : public platform::PictureSink {
public:
    explicit PngPictureSink(IconPicture* picture) : picture_(picture) {}

    platform::PictureRows BeginPicture(const platform::PictureFormat& format) override {
        // The size limit keeps the buffer at 256 * 256 * 4 = 262144 bytes at most. A width already
        // set means that a picture has been finished, so a second one is turned away with null
        // rows.
        if (format.width <= 0 || format.height <= 0 || format.width > kLargestSide ||
            format.height > kLargestSide || picture_->width != 0) {
            return {nullptr, 0};
        }
        format_ = format;
        bytesPerPixel_ = format.pixels == platform::PicturePixels::kIndexed ? 1 : 4;
        pitch_ = static_cast<std::ptrdiff_t>(format.width) * bytesPerPixel_;
        rows_.assign(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(format.height), 0);
        return {rows_.data(), pitch_};
    }

    // The palette is complete only now, so the colours are taken here.
    void EndPicture() override {
        const std::size_t count =
            static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
        picture_->pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &rows_[i * bytesPerPixel_];
            std::uint32_t colour;
            switch (format_.pixels) {
                case platform::PicturePixels::kIndexed:
                    // An index beyond the palette becomes a transparent pixel instead of reading
                    // past the palette's entries.
                    colour = p[0] < format_.paletteCount ? 0xFF000000u | format_.palette[p[0]] : 0;
                    break;
                case platform::PicturePixels::kBgra:
                    colour = Little32(p);
                    break;
                default:
                    colour = 0xFF000000u | (Little32(p) & 0xFFFFFFu);
                    break;
            }
            picture_->pixels[i] = colour;
        }
        // The size is set after the pixels, since ReadPng takes a non-zero width as proof that the
        // picture was finished.
        picture_->width = format_.width;
        picture_->height = format_.height;
    }

private:
    IconPicture* picture_;
    platform::PictureFormat format_{};
    std::size_t bytesPerPixel_ = 4;
    std::ptrdiff_t pitch_ = 0;
    std::vector<std::uint8_t> rows_;
};

bool ReadPng(const Entry& entry, IconPicture* picture) {
    PngPictureSink sink(picture);
    return platform::PngCodec().Decode(entry.data, entry.size, sink) == 0 && picture->width != 0;
}

// Pixel x of a stored row as 0xAARRGGBB (alpha as stored for 32 bits, else opaque).
std::uint32_t DibPixel(const std::uint8_t* row, std::int32_t x, std::uint32_t depth,
                       const std::uint8_t* palette, std::uint32_t paletteCount) {
    std::uint32_t index;
    switch (depth) {
        case 32:
            return Little32(row + 4 * x);
        case 24:
            // Four bytes are read for a three-byte pixel and the fourth is dropped. At the end of
            // the last row, if it has no padding, that byte is the first of the mask, which
            // ReadDib requires at this depth.
            return 0xFF000000u | (Little32(row + 3 * x) & 0xFFFFFFu);
        case 8:
            index = row[x];
            break;
        case 4:
            index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
            break;
        default:
            index = (row[x / 8] >> (7 - x % 8)) & 0x01;
            break;
    }
    // Unlike in the PNG path, an index beyond the palette gives opaque black, so that the mask
    // alone decides what is transparent.
    return index < paletteCount ? 0xFF000000u | (Little32(palette + 4 * index) & 0xFFFFFFu) : 0xFF000000u;
}

bool ReadDib(const Entry& entry, IconPicture* picture) {
    DibLayout layout;
    if (!DescribeDib(entry.data, &layout)) return false;
    const std::uint32_t depth = layout.depth;
    const bool known = depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
    // The stored height covers colour rows and mask rows together, so it must be even; half of it
    // is the picture's height.
    if (!known || layout.compression != kDibUncompressed || layout.topDown || layout.height % 2 != 0)
        return false;
    const std::int32_t width = layout.width;
    const std::int32_t height = layout.height / 2;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
    const std::uint64_t headerSize = Little32(entry.data);
    // The parts follow one another: header, palette, colour rows, mask. For 32 × 32 at 4 bits with
    // a 40-byte header and 16 colours, the rows start at 40 + 64 = 104, the mask at 104 + 16 * 32
    // = 616, and it ends at 616 + 4 * 32 = 744.
    const std::uint64_t colourStart = headerSize + 4ull * layout.paletteCount;
    const std::uint64_t maskStart = colourStart + std::uint64_t{layout.rowBytes} * height;
    const std::uint32_t maskRowBytes = DibRowBytes(width, 1);
    const std::uint64_t maskEnd = maskStart + std::uint64_t{maskRowBytes} * height;
    // Pictures with their own alpha may leave the mask out; all others need it.
    const bool hasMask = maskEnd <= entry.size;
    // The colour rows must lie inside the entry at every depth, and so must the header and palette
    // before them.
    if (maskStart > entry.size || (!hasMask && depth != 32)) return false;

    const std::uint8_t* palette = entry.data + headerSize;
    picture->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool anyAlpha = false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = entry.data + colourStart + std::uint64_t{layout.rowBytes} * y;
        // Stored rows run from the bottom up, so row 0 goes to the last row of the output; the
        // mask loop flips its rows in the same way.
        std::uint32_t* out = &picture->pixels[static_cast<std::size_t>(height - 1 - y) * width];
        for (std::int32_t x = 0; x < width; ++x) {
            out[x] = DibPixel(row, x, depth, palette, layout.paletteCount);
            anyAlpha = anyAlpha || (depth == 32 && (out[x] >> 24) != 0);
        }
    }
    // A 32-bit picture whose alpha is all zero uses the mask as the others do.
    if (depth == 32 && !anyAlpha) {
        // The pixels are made opaque before the mask is applied; left at alpha 0, the whole
        // picture would be invisible.
        for (std::uint32_t& pixel : picture->pixels) pixel |= 0xFF000000u;
    }
    if (hasMask && !(depth == 32 && anyAlpha)) {
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = entry.data + maskStart + std::uint64_t{maskRowBytes} * y;
            std::uint32_t* out = &picture->pixels[static_cast<std::size_t>(height - 1 - y) * width];
            for (std::int32_t x = 0; x < width; ++x) {
                if ((row[x / 8] >> (7 - x % 8)) & 0x01) out[x] = 0;
            }
        }
    }
    picture->width = width;
    picture->height = height;
    return true;
}

}  // namespace

std::unique_ptr<IconPicture> ReadIconFile(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kHeaderSize || Little16(data) != 0) return nullptr;
    const std::uint32_t type = Little16(data + 2);
    const std::uint32_t count = Little16(data + 4);
    // The whole directory must fit in the data, so the loop can read every record without further
    // checks.
    if ((type != 1 && type != 2) || count == 0 || kHeaderSize + kEntrySize * count > size) return nullptr;
    Entry best{};
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry entry;
        // An entry that points outside the file is skipped, so the others can still be used.
        if (!ReadEntry(data, size, data + kHeaderSize + kEntrySize * i, &entry)) continue;
        if (!found || IsBetter(entry, best)) best = entry;
        found = true;
    }
    if (!found) return nullptr;
    auto picture = std::make_unique<IconPicture>();
    const bool read =
        IsPng(best.data, best.size) ? ReadPng(best, picture.get()) : ReadDib(best, picture.get());
    if (!read) return nullptr;
    picture->cursor = type == 2;
    if (picture->cursor) {
        // A hot spot outside the picture would point past it: it is kept at the nearest edge.
        picture->hotX = std::min(best.hotX, picture->width - 1);
        // No lower limit is needed, as hot spots come from unsigned 16-bit words. In a picture 32
        // high, a stored 40 becomes 31.
        picture->hotY = std::min(best.hotY, picture->height - 1);
    }
    return picture;
}
