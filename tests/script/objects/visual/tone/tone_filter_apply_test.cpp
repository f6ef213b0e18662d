// A filter over a small image, pixel by pixel: the tables alone, entry 0 forced to 0, the
// premultiplication of images with alpha, and the tables applied to luma and colour difference.
#include <gtest/gtest.h>

#include <memory>

#include "script/objects/visual/tone/qs_tone_filter.h"

namespace {

struct BufferRelease {
    void operator()(ImageBuffer* image) const { ImageRelease(image); }
};
using Image = std::unique_ptr<ImageBuffer, BufferRelease>;

constexpr std::uint32_t kAlphaFormat = kImageFormatAlpha | kImageFormatRGB;

// One row of 0xAARRGGBB pixels at the depth.
Image MakeRow(std::uint32_t format, std::uint32_t depth, std::initializer_list<std::uint32_t> pixels) {
    Image image(ImageCreateBuffer(format, static_cast<std::int32_t>(pixels.size()), 1, depth, 0));
    std::int32_t x = 0;
    for (std::uint32_t pixel : pixels) ImageSetPixel(image.get(), x++, 0, pixel);
    return image;
}

// Red +10, green inverted, blue halved, alpha kept.
void MakeMixedCurves(VQSToneFilter* filter, std::uint32_t flags) {
    filter->MakeGeneralTone(10, 2, 256, 1, -128, 0, 0, 0, flags);
}

TEST(ToneFilterApply, TablesOnEveryChannel) {
    VQSToneFilter filter;
    MakeMixedCurves(&filter, 0);
    const Image image = MakeRow(kAlphaFormat, 32, {0x80C83264, 0xFFFA00FF});
    EXPECT_EQ(filter.ApplyToImage(image.get()), 0);
    EXPECT_EQ(ImageGetPixel(image.get(), 0, 0), 0x80D2CD32u);
    EXPECT_EQ(ImageGetPixel(image.get(), 1, 0), 0xFFFFFF7Fu);
}

TEST(ToneFilterApply, ZeroFirstEntry) {
    VQSToneFilter filter;
    MakeMixedCurves(&filter, VQSToneFilter::kZeroFirstEntry);
    const Image image = MakeRow(kImageFormatRGB, 24, {0x000000});
    EXPECT_EQ(filter.ApplyToImage(image.get()), 0);
    // Without the flag red 0 would become 10 and green 0 would become 255.
    EXPECT_EQ(ImageGetPixel(image.get(), 0, 0), 0x000000u);
}

TEST(ToneFilterApply, PremultipliesOnlyImagesWithAlpha) {
    VQSToneFilter filter;
    MakeMixedCurves(&filter, VQSToneFilter::kPremultiply);
    // The tables give 0x80D2CD32, then each colour × 128 / 255: 210 → 105, 205 → 103, 50 → 25.
    const Image withAlpha = MakeRow(kAlphaFormat, 32, {0x80C83264, 0xFFFA00FF});
    EXPECT_EQ(filter.ApplyToImage(withAlpha.get()), 0);
    EXPECT_EQ(ImageGetPixel(withAlpha.get(), 0, 0), 0x80696719u);
    EXPECT_EQ(ImageGetPixel(withAlpha.get(), 1, 0), 0xFFFFFF7Fu);

    const Image withoutAlpha = MakeRow(kImageFormatRGB, 32, {0x80C83264});
    EXPECT_EQ(filter.ApplyToImage(withoutAlpha.get()), 0);
    EXPECT_EQ(ImageGetPixel(withoutAlpha.get(), 0, 0), 0x80D2CD32u);
}

TEST(ToneFilterApply, LumaForm) {
    struct Case {
        const char* what;
        std::int32_t redShift, blueShift;  // on colour difference V and on luma
        std::uint32_t depth, pixel, expected;
    };
    const Case cases[] = {
        // Grey 100 has luma 100 and no colour difference: raising luma by 20 lightens every channel.
        {"luma raised", 0, 20, 32, 0x40646464, 0x40787878},
        {"luma raised, 24 bits", 0, 20, 24, 0x646464, 0x787878},
        // V + 2 makes red 3 brighter and green 2 darker; blue stays.
        {"red difference raised", 2, 0, 32, 0xFF646464, 0xFF676264},
        // An 8-bit image has no colour model to change: its one channel takes the blue table.
        {"8 bits", 0, 20, 8, 100, 120},
    };
    for (const Case& c : cases) {
        VQSToneFilter filter;
        filter.MakeGeneralTone(c.redShift, 2, 0, 2, c.blueShift, 2, 0, 2, VQSToneFilter::kLumaForm);
        const std::uint32_t format = c.depth == 32 ? kAlphaFormat : kImageFormatRGB;
        const Image image = MakeRow(format, c.depth, {c.pixel});
        EXPECT_EQ(filter.ApplyToImage(image.get()), 0) << c.what;
        EXPECT_EQ(ImageGetPixel(image.get(), 0, 0), c.expected) << c.what;
        EXPECT_EQ(image->formatType, format) << c.what;
    }
}

TEST(ToneFilterApply, RefusesWhatTheTablesCannotTake) {
    const VQSToneFilter filter;
    EXPECT_EQ(filter.ApplyToImage(nullptr), 1);
    const Image image = MakeRow(kImageFormatRGB, 16, {0x1234});
    EXPECT_EQ(filter.ApplyToImage(image.get()), 1);
}

}  // namespace
