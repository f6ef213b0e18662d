// The media loader's packed DIBs: the held image as one block, and an image copied from one.
#include "foundation/image/image_buffer_layout.h"
#include "graphics/foreign/dib.h"
#include "graphics/media/media_loader.h"

namespace {

constexpr std::uint32_t kGreyModel = 2;

}  // namespace

std::vector<std::uint8_t> VZRMediaLoader::CreateDIB(std::size_t* pixelOffset) const {
    std::vector<std::uint8_t> dib;
    const ImageBuffer* held = GetImage();
    if (held == nullptr) return dib;
    const std::uint32_t depth = held->bitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return dib;
    // The mask drops the flag bits above the low 24, so the colour model alone is compared; a grey
    // image counts as such only at 8 bits.
    const bool grey = (held->formatType & 0xFFFFFF) == kGreyModel && depth == 8;
    const bool palette = (held->formatType & kImageFormatPalette) != 0 && held->palette != nullptr;
    // Grey has no palette of its own here, so it gets a full ramp of 256 entries; a palette flag
    // without palette data gives none.
    const std::uint32_t count = grey ? 256 : palette ? held->paletteCount : 0;
    WriteDibHeader(*held, count, dib);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The ramp repeats the index in three bytes: 0x80 becomes 0x808080. Palette entries lose
        // their top byte, as the fourth byte is written as 0.
        const std::uint32_t entry = grey ? i * 0x010101u : held->palette[i] & 0xFFFFFF;
        dib.insert(dib.end(), {static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry >> 8),
                               static_cast<std::uint8_t>(entry >> 16), 0});
    }
    // Taken between palette and rows, when the block's size is exactly where the rows will start.
    if (pixelOffset != nullptr) *pixelOffset = dib.size();
    WriteDibRows(*held, dib);
    return dib;
}

int VZRMediaLoader::CreateFromDIB(const std::uint8_t* header, const std::uint8_t* bits, std::uint32_t flags) {
    DibLayout layout;
    if (header == nullptr || !DescribeDib(header, &layout) || layout.compression != kDibUncompressed)
        return 1;
    // The header's first four bytes, little-endian, hold its own size, so a 40-byte header puts
    // the palette at offset 40.
    const std::uint8_t* palette = header + (header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24);
    if (bits == nullptr) bits = palette + std::size_t{layout.paletteCount} * 4;
    ImageBuffer* source = CreateDibBuffer(layout, palette);
    if (source == nullptr) return 1;
    for (std::int32_t y = 0; y < layout.height; ++y)
        PutDibRow(source, layout, y, bits + std::size_t{layout.rowBytes} * static_cast<std::size_t>(y));
    FinishDibBuffer(source);
    const ImageBuffer* copy = CopyImage(source, flags);
    // The buffer was only a stage for the copy, so it is released whether or not the copy
    // succeeded.
    ImageRelease(source);
    return copy != nullptr ? 0 : 1;
}
