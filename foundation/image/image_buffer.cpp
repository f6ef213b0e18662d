/*
 * Creates, shares, copies and frees picture buffers whose record, row addresses, palette and
 * usually pixels lie in one block of the image heap. A new picture gets its own pixels, inside the
 * block or in a platform surface, while a view borrows those of its source and keeps a reference
 * on it if the source is a buffer. Both start with one reference, and the release that gives up
 * the last one frees the block and then lets go of the source. Conversion to 32 bits goes through
 * a registered function shared by all threads.
 */
#include "foundation/image/image_buffer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/library.h"
#include "platform/surface.h"

namespace {

constexpr std::int64_t Align16(std::int64_t v) {
    return (v + 15) & ~std::int64_t{15};
}
// Offsets from the record: the line table, then the palette and the pixels.
constexpr std::int64_t kLineTableOffset = Align16(sizeof(ImageBuffer));
// The raw block is 32 bytes larger, for the prefix and the alignment.
constexpr std::int64_t kBlockExtra = 32;

std::atomic<ImageFormatConverter> g_converter{nullptr};

// A size of 100 gives 63 (101 rounds down to 64), and 255 and 256 both give 255.
std::int32_t MaskOf(std::int32_t size) {
    return static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint64_t>(size) + 1) - 1);
}

// A zero-filled record of header + extra bytes on the image heap, with its prefix; null when the
// size does not fit or memory is exhausted.
ImageBuffer* AllocateRecord(std::int64_t bytes) {
    if (bytes + kBlockExtra > UINT32_MAX) return nullptr;
    void* block = tzkHeapAllocate(zrmGetImageGlobalHeap(), static_cast<std::uint32_t>(bytes + kBlockExtra),
                                  kHeapZeroFill);
    if (block == nullptr) return nullptr;
    auto* record =
        reinterpret_cast<ImageBuffer*>((reinterpret_cast<std::uintptr_t>(block) + 31) & ~std::uintptr_t{15});
    PrefixOf(record)->block = block;
    // Zero stands for the one reference that the creator holds.
    PrefixOf(record)->references = 0;
    return record;
}

void FreeRecord(ImageBuffer* image) {
    delete image->surface;
    // Read before the block goes, since the field lies in it. Releasing the source may in turn
    // free it and, if it is a view itself, the buffer behind it.
    ImageBuffer* source = image->source;
    tzkHeapFree(zrmGetImageGlobalHeap(), PrefixOf(image)->block, 0);
    if (source != nullptr) ImageRelease(source);
}

std::atomic_ref<std::int32_t> References(ImageBufferInfo* image) {
    return std::atomic_ref<std::int32_t>(PrefixOf(image)->references);
}

// A view of the region of the source, sharing its pixels and palette.
ImageBuffer* CreateView(const ImageBufferInfo* source, const ImageArea& area) {
    // Clipping to the source can only lower the height, so a table of this many rows is large
    // enough for the clipped view.
    const std::int64_t height = std::min<std::int64_t>(area.height, source->height);
    ImageBuffer* view = AllocateRecord(kLineTableOffset + 8 * std::max<std::int64_t>(height, 0));
    if (view == nullptr) return nullptr;
    if (ImageMakeSubImage(view, source, &area) != 0) {
        // Neither a surface nor a source is attached yet, so only the raw block has to go back.
        tzkHeapFree(zrmGetImageGlobalHeap(), PrefixOf(view)->block, 0);
        return nullptr;
    }
    // Without the full record size ImageRelease would refuse the view.
    view->recordSize = kImageBufferSize;
    view->lineTable =
        reinterpret_cast<std::uint8_t**>(reinterpret_cast<std::uint8_t*>(view) + kLineTableOffset);
    ImageBuildLineTable(view);
    auto* held = const_cast<ImageBuffer*>(static_cast<const ImageBuffer*>(source));
    // A source that is a plain description cannot be counted; source then stays null, and the
    // caller must keep the pixels alive as long as the view.
    if (ImageAddRef(held) == 0) view->source = held;
    return view;
}

}  // namespace

// Needs pixels, pitch, width and height to be set, and a table with room for height entries.
void ImageBuildLineTable(ImageBuffer* image) {
    for (std::int32_t y = 0; y < image->height; ++y) image->lineTable[y] = ImageRow(image, y);
    image->widthMask = MaskOf(image->width);
    image->heightMask = MaskOf(image->height);
}

ImageBuffer* ImageCreateBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                               std::uint32_t bitsPerPixel, std::uint32_t creationFlags) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const std::int64_t pitch = ImagePitchFor(width, bitsPerPixel);
    // The pitch is checked first: with both sides near 2^31 their product would not fit in 64 bits.
    if (pitch > INT32_MAX) return nullptr;
    // One row more than the picture has: a pitch of 304 and 50 rows give 15504 bytes.
    const std::int64_t imageSize = pitch * (std::int64_t{height} + 1);
    if (imageSize > INT32_MAX) return nullptr;
    const std::uint32_t paletteCount = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
    // With 3 rows at 4 bits, the table's 24 bytes put the palette 32 bytes after the table's
    // start, and its 16 entries of 4 bytes put the pixels at 96.
    const std::int64_t paletteOffset = Align16(kLineTableOffset + 8 * std::int64_t{height});
    const std::int64_t pixelOffset = Align16(paletteOffset + 4 * std::int64_t{paletteCount});

    platform::Surface* surface = nullptr;
    if ((creationFlags & kImageCreateSurface) != 0 && platform::IsPixelDepth(bitsPerPixel)) {
        // The surface's width comes from the pitch, so that it covers the row padding too: a pitch
        // of 304 at 8 bits makes it 304 pixels wide.
        surface = platform::Surface::Create(static_cast<int>(pitch * 8 / bitsPerPixel), height + 1,
                                            static_cast<int>(bitsPerPixel));
    }
    // Without a surface the buffer falls back to pixels in its own block, and the flag must not
    // claim otherwise.
    if (surface == nullptr) creationFlags &= ~kImageCreateSurface;

    ImageBuffer* image = AllocateRecord(pixelOffset + (surface != nullptr ? 0 : imageSize));
    if (image == nullptr) {
        // No record owns the surface yet.
        delete surface;
        return nullptr;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(image);
    image->recordSize = kImageBufferSize;
    image->formatType = formatType;
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    image->pitch = static_cast<std::int32_t>(pitch);
    image->imageSize = static_cast<std::int32_t>(imageSize);
    image->creationFlags = creationFlags;
    if (paletteCount != 0) {
        image->palette = reinterpret_cast<std::uint32_t*>(base + paletteOffset);
        image->paletteCount = paletteCount;
        // A grey ramp in steps of one: it reaches 0xFFFFFF at 8 bits, but only 0x0F0F0F at 4 bits.
        for (std::uint32_t i = 0; i < paletteCount; ++i) image->palette[i] = i * 0x010101u;
        if (surface != nullptr) surface->SetPalette(image->palette, static_cast<int>(paletteCount));
    }
    image->surface = surface;
    // In a surface the spare row lies before row 0, otherwise after the last row.
    image->pixels = surface != nullptr ? surface->Bits() + pitch : base + pixelOffset;
    image->lineTable = reinterpret_cast<std::uint8_t**>(base + kLineTableOffset);
    ImageBuildLineTable(image);
    return image;
}

ImageBuffer* ImageCreateBufferFrom(const ImageBufferInfo* source, const ImageRect* rect,
                                   std::uint32_t flags) {
    if (source == nullptr) return nullptr;
    const ImageArea area =
        rect != nullptr ? AreaOfRect(*rect) : ImageArea{0, 0, source->width, source->height};
    if (area.width <= 0 || area.height <= 0) return nullptr;
    // The result shares pixels with the source here, so writing to one changes the other.
    if (source->bitsPerPixel == 32 || (flags & kImageCreateView) != 0) return CreateView(source, area);

    // Loaded once, so that the pointer tested is the one called even if another thread registers a
    // new one meanwhile.
    const ImageFormatConverter converter = g_converter.load();
    ImageBufferInfo region;
    if (converter == nullptr || ImageMakeSubImage(&region, source, &area) != 0) return nullptr;
    // A key colour in the source also turns into an alpha format.
    const std::uint32_t format =
        (source->formatType & (kImageFormatKeyColour | kImageFormatAlpha)) != 0 ? kImageFormatAlpha | 1 : 1;
    ImageBuffer* image = ImageCreateBuffer(format, region.width, region.height, 32, flags);
    if (image != nullptr) converter(image, &region, 0);
    return image;
}

ImageBuffer* ImageDuplicateBuffer(const ImageBufferInfo* source, std::uint32_t creationFlags) {
    if (source == nullptr) return nullptr;
    ImageBuffer* image = ImageCreateBuffer(source->formatType, source->width, source->height,
                                           source->bitsPerPixel, creationFlags);
    if (image == nullptr) return nullptr;
    // A new buffer has a positive pitch; flipping its description first makes the row order match
    // before rows are copied.
    if (source->pitch < 0) ImageFlipVertical(image);
    if (source->palette != nullptr && image->palette != nullptr) {
        const std::uint32_t count = std::min(source->paletteCount, image->paletteCount);
        std::copy(source->palette, source->palette + count, image->palette);
        // The surface received the grey ramp at creation and needs the copied colours as well.
        if (image->surface != nullptr)
            image->surface->SetPalette(image->palette, static_cast<int>(image->paletteCount));
    }
    // A transfer between pictures of one format is a plain copy of each row's pixels.
    const std::int64_t width = std::min(image->width, source->width);
    const std::int32_t height = std::min(image->height, source->height);
    // Rounded up to whole bytes: 10 pixels at 1 bit take 2 bytes. Copying by row leaves the two
    // pitches free to differ.
    const auto rowBytes =
        static_cast<std::size_t>((std::max<std::int64_t>(width, 0) * image->bitsPerPixel + 7) / 8);
    for (std::int32_t y = 0; y < height; ++y) std::memcpy(ImageRow(image, y), ImageRow(source, y), rowBytes);
    return image;
}

std::int32_t ImageAddRef(ImageBufferInfo* image) {
    if (!IsImageBuffer(image)) return 1;
    References(image).fetch_add(1);
    return 0;
}

std::int32_t ImageRelease(ImageBufferInfo* image) {
    if (!IsImageBuffer(image)) return 1;
    // fetch_sub returns the count before the subtraction, so just one caller sees 0 and frees.
    // After one ImageAddRef the count is 1: the first release sees 1, the second 0.
    if (References(image).fetch_sub(1) == 0) FreeRecord(static_cast<ImageBuffer*>(image));
    return 0;
}

void SetImageFormatConverter(ImageFormatConverter converter) {
    g_converter.store(converter);
}
