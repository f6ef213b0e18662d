/*
 * Checks image buffers from creation to release: memory layout, reference counts, views and
 * conversions, clipping, row flipping, pixel access and filling. Most tests run a table of cases
 * against a fresh buffer and compare its fields with values worked out by hand. Rows are reached
 * through `pixels` plus a signed `pitch`, so a flip changes only the description of the rows and
 * views can share their source's memory. The converter hook and the enabled processor type are
 * process-wide state, which the tests that change them put back.
 */
#include "foundation/image/image_buffer.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"

namespace {

// Releases a buffer at the end of a scope.
struct Held {
    ImageBuffer* image;
    explicit Held(ImageBuffer* i) : image(i) {}
    ~Held() {
        // Creation can give null, and a failed assertion still runs this destructor.
        if (image != nullptr) ImageRelease(image);
    }
    // Gives direct field access without handing over the reference.
    ImageBuffer* operator->() const { return image; }
};

bool Aligned16(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

}  // namespace

TEST(ImageCreateBuffer, LayoutFollowsSizeAndDepth) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t bpp;
        std::int32_t pitch, storedWidth, storedHeight;
        std::uint32_t paletteCount;
        std::int32_t widthMask, heightMask;
    };
    // Rows are rounded up to whole bytes and then to 16: 10 pixels of 24 bits take 30 bytes, so
    // the pitch is 32, and 129 pixels of 1 bit take 17 bytes, also giving 32. Each mask is the
    // largest 2^k - 1 that does not exceed the stored size: 10 gives 7, 3 gives 3 and 129 gives
    // 127. Depths up to 8 bits get 2^depth palette entries.
    const Case cases[] = {
        {10, 3, 24, 32, 10, 3, 0, 7, 3},      {100, 50, 8, 112, 100, 50, 256, 63, 31},
        {129, 2, 1, 32, 129, 2, 2, 127, 1},   {3, 1, 4, 16, 3, 1, 16, 3, 1},
        {0, -5, 32, 16, 1, 1, 0, 1, 1},  // sizes below 1 become 1
        {64, 64, 16, 128, 64, 64, 0, 63, 63},
    };
    for (const Case& c : cases) {
        Held image(ImageCreateBuffer(kImageFormatRGB, c.width, c.height, c.bpp, 0));
        ASSERT_NE(image.image, nullptr) << c.width;
        EXPECT_EQ(image->recordSize, kImageBufferSize);
        EXPECT_EQ(image->pitch, c.pitch) << c.width;
        EXPECT_EQ(image->width, c.storedWidth);
        EXPECT_EQ(image->height, c.storedHeight);
        // One spare row is counted in: a height of 3 with pitch 32 gives 128 bytes.
        EXPECT_EQ(image->imageSize, c.pitch * (c.storedHeight + 1));
        EXPECT_EQ(image->paletteCount, c.paletteCount);
        EXPECT_EQ(image->palette != nullptr, c.paletteCount != 0);
        EXPECT_EQ(image->widthMask, c.widthMask) << c.width;
        EXPECT_EQ(image->heightMask, c.heightMask) << c.height;
        EXPECT_TRUE(Aligned16(image.image));
        EXPECT_TRUE(Aligned16(image->pixels));
        for (std::int32_t y = 0; y < image->height; ++y)
            EXPECT_EQ(image->lineTable[y], image->pixels + y * c.pitch);
        // Zero-filled, and every allocated row (height + 1) is there to write.
        for (std::int32_t i = 0; i < image->imageSize; ++i) ASSERT_EQ(image->pixels[i], 0) << i;
        // Writing the whole size lets a memory checker catch an allocation shorter than
        // `imageSize`.
        std::memset(image->pixels, 0xAB, static_cast<std::size_t>(image->imageSize));
    }
}

TEST(ImageCreateBuffer, PaletteIsAGreyRampByStepsOfOne) {
    Held image(ImageCreateBuffer(kImageFormatRGB | kImageFormatPalette, 100, 50, 8, 0));
    EXPECT_EQ(image->palette[0], 0u);
    // Entry i is i × 0x010101, so the three colour bytes are equal and entry 255 reaches white.
    EXPECT_EQ(image->palette[1], 0x010101u);
    EXPECT_EQ(image->palette[255], 0xFFFFFFu);
    EXPECT_EQ(image->formatType, kImageFormatRGB | kImageFormatPalette);
}

TEST(ImageCreateBuffer, SizesBeyond32BitsGiveNull) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t bpp;
    };
    // The limit is 2^31 - 1 because sizes are kept in signed 32-bit fields. In the fifth case a
    // row is only 16 bytes, but 16 × (0x8000000 + 1) is 2^31 + 16. In the fourth the row is small
    // too, and the spare row alone takes the row count to 2^31.
    const Case cases[] = {
        {0x7FFFFFFF, 1, 32},           // row bytes
        {0x20000000, 1, 32},           // row bytes exactly 2^31
        {65536, 65536, 32},            // image size
        {16, 0x7FFFFFFF, 8},           // rows + 1
        {1, 0x8000000, 128},           // rows × row bytes
        {0x7FFFFFFF, 0x7FFFFFFF, 32},  // both sides: the product would not fit in 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageCreateBuffer(kImageFormatRGB, c.width, c.height, c.bpp, 0), nullptr)
            << c.width << "x" << c.height;
    }
}

TEST(ImageReferences, CountReleaseAndRejectWhatIsNotABuffer) {
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, 4, 4, 32, 0);
    // Creation gives the first reference and this adds a second, so two releases are needed. The
    // return value is a status, 0 for success and 1 for rejection, not the count.
    EXPECT_EQ(ImageAddRef(image), 0);
    EXPECT_EQ(ImageRelease(image), 0);
    image->pixels[0] = 1;  // still alive after the first of two releases
    // Drops the last reference; the image must not be touched after this.
    EXPECT_EQ(ImageDeleteBuffer(image), 0);

    alignas(16) unsigned char storage[256] = {};
    auto* record = reinterpret_cast<ImageBufferInfo*>(storage);
    // Marks a plain description of pixels, which has no reference count of its own.
    record->recordSize = kImageBufferInfoSize;
    auto* misaligned = reinterpret_cast<ImageBufferInfo*>(storage + 8);
    // Carries the right record size, so only its address, 8 bytes past a 16-byte boundary, can get
    // it rejected.
    misaligned->recordSize = kImageBufferSize;
    for (ImageBufferInfo* invalid : {static_cast<ImageBufferInfo*>(nullptr), record, misaligned}) {
        EXPECT_EQ(ImageAddRef(invalid), 1);
        EXPECT_EQ(ImageRelease(invalid), 1);
    }
    // The rejected calls must leave the record's size mark as it was.
    EXPECT_EQ(misaligned->recordSize, kImageBufferSize);
}

TEST(ImageCreateBufferFrom, ThirtyTwoBitRegionsAreViewsThatKeepTheirSourceAlive) {
    ImageBuffer* source = ImageCreateBuffer(kImageFormatRGB, 8, 6, 32, 0);
    ImageSetPixel(source, 2, 3, 0x11223344);
    struct Case {
        ImageRect rect;
        std::int32_t width, height;
    };
    // Right and bottom are inclusive: 2 to 5 is four columns and 3 to 4 is two rows. The last
    // rectangle reaches past the 8 × 6 source and is cut to columns 6 to 7 and rows 4 to 5.
    const Case cases[] = {{{2, 3, 5, 4}, 4, 2}, {{2, 3, 2, 3}, 1, 1}, {{6, 4, 20, 20}, 2, 2}};
    for (const Case& c : cases) {
        Held view(ImageCreateBufferFrom(source, &c.rect, 0));
        ASSERT_NE(view.image, nullptr);
        EXPECT_EQ(view->recordSize, kImageBufferSize);
        EXPECT_EQ(view->width, c.width);
        EXPECT_EQ(view->height, c.height);
        // For the first case this is 3 × 32 + 2 × 4 = 104 bytes into the source.
        EXPECT_EQ(view->pixels, source->pixels + c.rect.top * source->pitch + c.rect.left * 4);
        EXPECT_EQ(view->pitch, source->pitch);
        EXPECT_EQ(view->lineTable[c.height - 1], view->pixels + (c.height - 1) * source->pitch);
    }
    const ImageRect rect{2, 3, 5, 4};
    ImageBuffer* view = ImageCreateBufferFrom(source, &rect, 0);
    // Gives up the test's own reference; the views made in the loop are already gone, so the
    // remaining view alone keeps the pixels.
    ImageRelease(source);  // the view holds the source
    // The view's origin is the source pixel (2, 3) set above.
    EXPECT_EQ(ImageGetPixel(view, 0, 0), 0x11223344u);
    ImageRelease(view);

    Held whole(ImageCreateBuffer(kImageFormatRGB, 3, 3, 32, 0));
    // The first two have an edge before its opposite one, and the third lies wholly outside the 3
    // × 3 image.
    const ImageRect empty[] = {{2, 0, 1, 2}, {0, 2, 2, 1}, {5, 5, 9, 9}};
    for (const ImageRect& r : empty) EXPECT_EQ(ImageCreateBufferFrom(whole.image, &r, 0), nullptr);
    Held all(ImageCreateBufferFrom(whole.image, nullptr, 0));
    EXPECT_EQ(all->width, 3);
}

TEST(ImageCreateBufferFrom, OtherDepthsAreViewsOnRequestElseConverted) {
    Held source(ImageCreateBuffer(kImageFormatRGB | kImageFormatKeyColour, 8, 8, 8, 0));
    const ImageRect rect{1, 1, 4, 2};
    // The flag asks for sharing at a depth other than 32, where the default is to convert.
    Held view(ImageCreateBufferFrom(source.image, &rect, kImageCreateView));
    ASSERT_NE(view.image, nullptr);
    // The palette is shared by pointer, so a change to one shows in the other.
    EXPECT_EQ(view->palette, source->palette);
    EXPECT_EQ(view->bitsPerPixel, 8u);

    // Without the graphics subsystem's converter there is no conversion.
    EXPECT_EQ(ImageCreateBufferFrom(source.image, &rect, 0), nullptr);
    // The lambda captures nothing, so it reports through a static local.
    static const ImageBufferInfo* seen = nullptr;
    SetImageFormatConverter([](ImageBuffer*, const ImageBufferInfo* s, std::int32_t) -> std::int32_t {
        seen = s;
        // Zero tells the caller that the conversion succeeded. No pixels are written, so only the
        // new buffer's format and size are checked below.
        return 0;
    });
    Held converted(ImageCreateBufferFrom(source.image, &rect, 0));
    // The hook is global, so it is cleared before the assertions can end the test early.
    SetImageFormatConverter(nullptr);
    ASSERT_NE(converted.image, nullptr);
    EXPECT_EQ(converted->bitsPerPixel, 32u);
    EXPECT_EQ(converted->formatType, kImageFormatAlpha | kImageFormatRGB);
    EXPECT_EQ(converted->width, 4);
    EXPECT_EQ(converted->height, 2);
    EXPECT_NE(seen, nullptr);
}

TEST(ImageDuplicateBuffer, CopiesPixelsPaletteAndRowOrder) {
    Held source(ImageCreateBuffer(kImageFormatRGB | kImageFormatPalette, 5, 4, 4, 0));
    source->palette[3] = 0xABCDEF;
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 5; ++x)
            ImageSetPixel(source.image, x, y, static_cast<std::uint32_t>(x + y));
    }
    // Flipping first makes the source's pitch negative, so the copy has to reproduce the row
    // direction as well as the bytes.
    ImageFlipVertical(source.image);
    Held copy(ImageDuplicateBuffer(source.image, 0));
    ASSERT_NE(copy.image, nullptr);
    EXPECT_LT(copy->pitch, 0);
    // Distinct memory tells a duplicate from a view.
    EXPECT_NE(copy->pixels, source->pixels);
    EXPECT_EQ(copy->palette[3], 0xABCDEFu);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(ImageGetPixel(copy.image, x, y), ImageGetPixel(source.image, x, y));
    }
    EXPECT_EQ(ImageDuplicateBuffer(nullptr, 0), nullptr);
}

TEST(ImageMakeSubImage, ClipsToTheSource) {
    Held source(ImageCreateBuffer(kImageFormatRGB, 10, 8, 24, 0));
    struct Case {
        ImageArea area;
        std::int32_t result, x, y, width, height;
    };
    // Areas hold a position and a size, unlike the inclusive rectangles. An origin of -2 with
    // width 5 keeps columns 0 to 2, so 3 remain. An origin of 8 in a width of 10 leaves 2.
    const Case cases[] = {
        {{2, 1, 3, 4}, 0, 2, 1, 3, 4},
        {{-2, -3, 5, 5}, 0, 0, 0, 3, 2},  // negative origin shortens
        {{8, 6, 10, 10}, 0, 8, 6, 2, 2},  // right and bottom clipped
        {{-5, 0, 5, 2}, 1, 0, 0, 0, 0},   // nothing left
        {{10, 0, 1, 1}, 1, 0, 0, 0, 0},   // beyond the right edge
        {{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, 0, 0, 0, 10, 8},
    };
    for (const Case& c : cases) {
        ImageBufferInfo sub{};
        ASSERT_EQ(ImageMakeSubImage(&sub, source.image, &c.area), c.result) << c.area.x;
        if (c.result != 0) continue;
        EXPECT_EQ(sub.recordSize, kImageBufferInfoSize);
        EXPECT_EQ(sub.pixels, source->pixels + c.y * source->pitch + c.x * 3);
        EXPECT_EQ(sub.width, c.width);
        EXPECT_EQ(sub.height, c.height);
        // The spare row is not counted here, in contrast to a created buffer: 4 rows of 32 bytes
        // give 128.
        EXPECT_EQ(sub.imageSize, c.height * source->pitch);
        EXPECT_EQ(sub.pitch, source->pitch);
    }
    ImageBufferInfo sub{};
    EXPECT_EQ(ImageMakeSubImage(&sub, nullptr, &cases[0].area), 1);
    // No area means the whole image.
    EXPECT_EQ(ImageGetSubImage(&sub, source.image, nullptr), 0);
    EXPECT_EQ(sub.width, 10);
}

TEST(ImageClipRect, KeepsWhatLandsInsideTheClip) {
    const ImageSize size{100, 50};
    const ImageRect clip{10, 10, 59, 39};
    struct Case {
        const ImageRect* clip;
        ImageRect source;
        bool withSource;
        ImagePoint point;
        bool found;
        ImageArea expected;
    };
    // The point is where the source's top left corner lands, and the result is the visible part in
    // source coordinates. With the corner at (5, 8), the clip starting at 10 hides 5 columns and 2
    // rows, so the area starts at (5, 2) and measures 5 × 8. At (55, 35), the inclusive edges 59
    // and 39 leave 5 × 5.
    const Case cases[] = {
        {nullptr, {}, false, {0, 0}, true, {0, 0, 100, 50}},
        {nullptr, {-5, -5, 200, 20}, true, {0, 0}, true, {0, 0, 100, 21}},
        {&clip, {0, 0, 9, 9}, true, {20, 20}, true, {0, 0, 10, 10}},
        {&clip, {0, 0, 9, 9}, true, {55, 35}, true, {0, 0, 5, 5}},  // beyond right and bottom
        {&clip, {0, 0, 9, 9}, true, {5, 8}, true, {5, 2, 5, 8}},    // left of and above the clip
        {&clip, {0, 0, 9, 9}, true, {60, 20}, false, {}},           // wholly to the right
        {nullptr, {5, 5, 4, 9}, true, {0, 0}, false, {}},           // empty source
    };
    for (const Case& c : cases) {
        ImageArea out{};
        ImageArea* result = ImageClipRect(&out, c.clip, c.withSource ? &c.source : nullptr, &c.point, &size);
        ASSERT_EQ(result != nullptr, c.found) << c.point.x << "," << c.point.y;
        if (!c.found) continue;
        EXPECT_EQ(result, &out);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.width, c.expected.width);
        EXPECT_EQ(out.height, c.expected.height);
    }
    ImageArea out{};
    EXPECT_EQ(ImageClipRect(&out, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(ImageFlipVertical, ReversesRowsAndTwiceRestores) {
    Held image(ImageCreateBuffer(kImageFormatRGB, 4, 3, 32, 0));
    for (std::int32_t y = 0; y < 3; ++y) ImageSetPixel(image.image, 0, y, static_cast<std::uint32_t>(y + 1));
    // Kept because flipping moves `pixels` to the other end of the rows.
    std::uint8_t* const pixels = image->pixels;
    ImageFlipVertical(image.image);
    EXPECT_EQ(image->pitch, -16);
    // The size takes the sign of the pitch: -16 × (3 + 1) = -64.
    EXPECT_EQ(image->imageSize, -64);
    // Row 0 is now the last row in memory, two rows of 16 bytes on.
    EXPECT_EQ(image->lineTable[0], pixels + 32);
    for (std::int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(ImageGetPixel(image.image, 0, y), static_cast<std::uint32_t>(3 - y));
    ImageFlipVertical(image.image);
    EXPECT_EQ(image->pixels, pixels);
    EXPECT_EQ(image->lineTable[2], pixels + 32);
}

TEST(ImagePixels, EveryDepthStoresItsOwnBitsOnly) {
    struct Case {
        std::uint32_t bpp;
        std::uint32_t value, expected;
    };
    const Case cases[] = {
        {32, 0xDEADBEEF, 0xDEADBEEF},
        {24, 0xFF123456, 0x123456},
        {16, 0x12345678, 0x5678},
        {8, 0x1FF, 0xFF},
        {4, 0xA, 0xA},
        {1, 3, 1},
    };
    for (const Case& c : cases) {
        // Nine pixels make the 1-bit and 4-bit rows cross a byte boundary.
        Held image(ImageCreateBuffer(kImageFormatRGB, 9, 3, c.bpp, 0));
        // Zeros between the values expose a write that spills into its neighbours, and using the
        // middle row leaves one on either side to check.
        for (std::int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(ImageSetPixel(image.image, x, 1, x % 2 == 0 ? 0 : c.value), 0);
        for (std::int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(ImageGetPixel(image.image, x, 1), x % 2 == 0 ? 0 : c.expected) << c.bpp << " x=" << x;
        }
        EXPECT_EQ(ImageGetPixel(image.image, 1, 0), 0u) << "row above untouched";
        EXPECT_EQ(ImageGetPixel(image.image, 1, 2), 0u) << "row below untouched";
        // Outside: negative coordinates and the edges.
        for (auto [x, y] : {std::pair{-1, 0}, {9, 0}, {0, -1}, {0, 3}}) {
            EXPECT_EQ(ImageGetPixel(image.image, x, y), 0u);
            EXPECT_EQ(ImageSetPixel(image.image, x, y, 1), 1);
        }
    }
    // Bit order within a byte: the leftmost pixel is the most significant.
    Held nibbles(ImageCreateBuffer(kImageFormatRGB, 4, 1, 4, 0));
    ImageSetPixel(nibbles.image, 0, 0, 0x5);
    ImageSetPixel(nibbles.image, 1, 0, 0xA);
    // The first pixel takes the high four bits, so 5 and then A read as 0x5A.
    EXPECT_EQ(nibbles->pixels[0], 0x5A);
    Held bits(ImageCreateBuffer(kImageFormatRGB, 8, 1, 1, 0));
    ImageSetPixel(bits.image, 1, 0, 1);
    // Pixel 1 is the second highest bit, 0x80 >> 1.
    EXPECT_EQ(bits->pixels[0], 0x40);
    Held odd(ImageCreateBuffer(kImageFormatRGB, 4, 1, 2, 0));
    // A buffer of 2 bits per pixel can be created, but pixel access refuses that depth.
    EXPECT_EQ(ImageSetPixel(odd.image, 0, 0, 1), 1);
}

TEST(ImageFill, FillsEveryPixelInEitherFormAndNothingElse) {
    // The enabled processor type is global and selects how filling works, so it is saved here and
    // put back after the loop.
    const std::uint32_t saved = zrmGetEnabledProcessorType();
    for (std::uint32_t flags : {std::uint32_t{kProcessorSSE}, std::uint32_t{kProcessorMMX}}) {
        zrmEnableProcessorType(flags);
        for (std::uint32_t bpp : {8u, 16u, 24u, 32u}) {
            // Thirteen pixels take 13, 26, 39 or 52 bytes, none a multiple of 8 or 16, so each
            // fill has a remainder after its full blocks.
            Held image(ImageCreateBuffer(kImageFormatRGB, 13, 5, bpp, 0));
            ASSERT_EQ(ImageFill(image.image, 0x89ABCDEF), 0);
            // Shifting a 32-bit value by 32 is undefined, so full depth has its own branch. At 16
            // bits the mask is 0xFFFF and the expected pixel 0xCDEF.
            const std::uint32_t mask = bpp == 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
            for (std::int32_t y = 0; y < 5; ++y) {
                for (std::int32_t x = 0; x < 13; ++x) {
                    ASSERT_EQ(ImageGetPixel(image.image, x, y), 0x89ABCDEF & mask)
                        << bpp << " " << x << "," << y;
                }
            }
            // The spare row after the last stays as it was.
            for (std::int32_t i = 0; i < image->pitch; ++i) ASSERT_EQ(image->pixels[5 * image->pitch + i], 0);
        }
        // A view narrower than its source leaves the source's other pixels alone.
        Held source(ImageCreateBuffer(kImageFormatRGB, 16, 4, 32, 0));
        const ImageRect rect{4, 1, 7, 2};
        Held view(ImageCreateBufferFrom(source.image, &rect, 0));
        ImageFill(view.image, 7);
        int filled = 0;
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) filled += ImageGetPixel(source.image, x, y) == 7;
        }
        // Columns 4 to 7 on rows 1 to 2 make 4 × 2 pixels; a higher count would mean the fill
        // followed the source's full pitch.
        EXPECT_EQ(filled, 8) << flags;
    }
    zrmEnableProcessorType(saved);

    Held odd(ImageCreateBuffer(kImageFormatRGB, 4, 4, 4, 0));
    EXPECT_EQ(ImageFill(odd.image, 1), 1);
    ImageBufferInfo sub{};
    ImageMakeSubImage(&sub, odd.image, nullptr);
    // With a depth that filling supports, only the kind of record is left as a reason to refuse.
    sub.bitsPerPixel = 32;
    EXPECT_EQ(ImageFill(&sub, 1), 1);  // a plain record
}
