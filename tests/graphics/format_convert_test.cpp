/*
 * Checks the conversion of one image's pixels into another image of the same size, where the depth
 * and format bits of both decide the route taken. A case fills a small source, converts it and
 * compares the stored pixels; dithered results are compared by counts over the whole image. The
 * conversion answers 0 for success and 1 for a refusal. Processor flags and the registered
 * converter are global and outlive a call, so the cases that change them set them back at their
 * end.
 */
#include "graphics/convert/format_convert.h"

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/convert/colour_models.h"
#include "tests/graphics/test_images.h"

namespace {

constexpr std::uint32_t kAlphaRGB = kImageFormatAlpha | kImageFormatRGB;
constexpr std::uint32_t kPaletteRGB = kImageFormatPalette | kImageFormatRGB;
// With the key bit set, the flags field of the image info holds the palette index that counts as
// transparent.
constexpr std::uint32_t kKeyedPalette = kImageFormatKeyColour | kPaletteRGB;

// Counts the pixels of an image for which the predicate holds.
template <typename Predicate>
std::int32_t Count(TestImage& image, Predicate predicate) {
    // The predicate gets the pixel as it is stored, which is a 15-bit word or a palette index in
    // the cases below, not a colour.
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < image.Info()->height; ++y)
        for (std::int32_t x = 0; x < image.Info()->width; ++x) n += predicate(image.Pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(ImageConvertFormat, FifteenBitColourWidensEachField) {
    struct Case {
        std::uint32_t word, colour;
    };
    // The expected bytes agree with v << 3 | v >> 2 for each 5-bit field v: 1 gives 8, 16 gives
    // 128 + 4 = 0x84, and 31 gives 255, so full intensity stays full.
    const Case cases[] = {{0x7FFF, 0xFFFFFF}, {0x0421, 0x080808},
                          {0x0000, 0x000000}, {0x801F, 0x0000FF},  // bit 15 ignored
                          {0x03E0, 0x00FF00}, {0x4210, 0x848484}};
    for (std::uint32_t depth : {24u, 32u}) {
        TestImage src(6, 1, 16), dst(6, 1, depth);
        // The 0xCC makes bytes that were left unwritten visible. At 32 bits the expected colours
        // also require the fourth byte to be written as 0.
        dst.FillBytes(0xCC);
        for (std::int32_t x = 0; x < 6; ++x) src.SetPixel(x, 0, cases[x].word);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        for (std::int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(dst.Pixel(x, 0), cases[x].colour) << std::hex << cases[x].word;
    }
}

TEST(ImageConvertFormat, FifteenBitDitherGivesItsExactCounts) {
    // Channels of value 4 round up about half the time; the counts are those of the fixed seed.
    for (std::uint32_t depth : {24u, 32u}) {
        // Both depths must give the same counts, so the dither sequence has to start afresh with
        // each conversion and must not depend on the source's pixel size.
        TestImage src(64, 64, depth), dst(64, 64, 16);
        src.FillBytes(4);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        EXPECT_EQ(Count(dst, [](std::uint32_t w) { return (w & 31) == 1; }), 2035);
        EXPECT_EQ(Count(dst, [](std::uint32_t w) { return (w >> 5 & 31) == 1; }), 2307);
        EXPECT_EQ(Count(dst, [](std::uint32_t w) { return (w >> 10 & 31) == 1; }), 2316);
        // Nothing may spill over: bit 15 stays clear, and a channel of 4 may become 0 or 1 but not
        // 2.
        EXPECT_EQ(Count(dst, [](std::uint32_t w) { return (w & 0xFFFF) > 0x7FFF || (w & 31) > 1; }), 0);
    }
    struct Case {
        std::uint32_t colour, word;
    };
    // Multiples of 8 and the value 255 have no remainder to dither, so the first three colours
    // must give one and the same word for all pixels: 0x08 is 1 in each field, 0x0421.
    const Case exact[] = {{0x000000, 0x0000}, {0xFFFFFF, 0x7FFF}, {0x080808, 0x0421}, {0xFA0007, 0x7C00}};
    for (const Case& c : exact) {
        TestImage src(32, 32, 24), dst(32, 32, 16);
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 32; ++x) src.SetPixel(x, y, c.colour);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        // Blue 7 may dither to 0 or 1, so the whole word is not fixed and only red is compared.
        // Red 250 is 31 × 8 + 2, and without the limit it could round up to 32 and spill into bit
        // 15, which the shift by 10 would show.
        if (c.colour == 0xFA0007) {  // red 250 rounded up is held at 31
            EXPECT_EQ(Count(dst, [](std::uint32_t w) { return (w >> 10) == 31; }), 1024);
            continue;
        }
        EXPECT_EQ(Count(dst, [&](std::uint32_t w) { return w == c.word; }), 1024) << std::hex << c.colour;
    }
}

TEST(ImageConvertFormat, PaletteDitherGivesItsExactCounts) {
    // Grey 128 between black and white: white is nearer, black taken in proportion to its distance.
    TestImage src(64, 64, 24), dst(64, 64, 8, kPaletteRGB);
    src.FillBytes(128);
    dst.SetPalette({0x000000, 0xFFFFFF});
    ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
    EXPECT_EQ(Count(dst, [](std::uint32_t i) { return i == 0; }), 743);
    // Together the two counts make up all 64 × 64 pixels, so no index beyond the two palette
    // entries may appear.
    EXPECT_EQ(Count(dst, [](std::uint32_t i) { return i == 1; }), 4096 - 743);

    // An exact match is always taken; a palette of one entry always gives index 0.
    TestImage black(16, 16, 32), exact(16, 16, 8, kPaletteRGB), single(16, 16, 8, kPaletteRGB);
    // Index 2 differs from black by only one step per channel, so a dither that did not stop at
    // the exact match could pick it at times.
    exact.SetPalette({0xFFFFFF, 0x000000, 0x010101});
    single.SetPalette({0x123456});
    ASSERT_EQ(ImageConvertFormat(exact.Info(), black.Info(), 0), 0);
    ASSERT_EQ(ImageConvertFormat(single.Info(), black.Info(), 0), 0);
    EXPECT_EQ(Count(exact, [](std::uint32_t i) { return i == 1; }), 256);
    EXPECT_EQ(Count(single, [](std::uint32_t i) { return i == 0; }), 256);
}

TEST(ImageConvertFormat, GreyFromTrueColour) {
    struct Case {
        std::uint32_t colour, grey;
    };
    // The figures fit B + 3G + 2R rounded to the nearest whole number. Red gives 510 × 10922 /
    // 65536 = 84.99, so 85. Green gives 765 × 10922 / 65536 = 127.49, so 127, where a true sixth
    // would be 127.5.
    const Case cases[] = {{0x000000, 0},  {0xFFFFFF, 255}, {0xFF0000, 85}, {0x00FF00, 127},
                          {0x0000FF, 42}, {0x010203, 2}};  // × 10922 / 65536, a hair below a sixth
    for (std::uint32_t depth : {24u, 32u}) {
        TestImage src(6, 1, depth), dst(6, 1, 8, kImageModelGrey);
        for (std::int32_t x = 0; x < 6; ++x) src.SetPixel(x, 0, cases[x].colour);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        for (std::int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(dst.Pixel(x, 0), cases[x].grey) << std::hex << cases[x].colour;
    }
}

TEST(ImageConvertFormat, EightBitPaletteIntoTrueColour) {
    TestImage src(4, 1, 8, kKeyedPalette);
    src.SetPalette({0x00102030, 0x80405060, 0x00FFFFFF});
    src.Info()->flags = 1;  // the key index
    for (std::int32_t x = 0; x < 4; ++x) src.SetPixel(x, 0, static_cast<std::uint32_t>(x));
    struct Case {
        std::uint32_t depth, format;
        std::uint32_t pixels[4];
    };
    // For this 8-bit source the key index counts only when the destination has alpha. Without
    // alpha, pixel 1 keeps its palette colour 0x405060, and at 32 bits even the entry's top byte
    // 0x80.
    const Case cases[] = {
        {32, kAlphaRGB, {0xFF102030, 0x00000000, 0xFFFFFFFF, 0}},  // key index 0; index 3 beyond the palette
        {32, kImageFormatRGB, {0x00102030, 0x80405060, 0x00FFFFFF, 0}},  // entries as stored
        {24, kImageFormatRGB, {0x102030, 0x405060, 0xFFFFFF, 0}},
    };
    for (const Case& c : cases) {
        TestImage dst(4, 1, c.depth, c.format);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, 0), c.pixels[x]) << c.depth << " " << x;
    }
    TestImage bare(4, 1, 8), dst(4, 1, 32);
    EXPECT_EQ(ImageConvertFormat(dst.Info(), bare.Info(), 0), 1);  // no palette
}

TEST(ImageConvertFormat, OneAndFourBitSourcesByIndex) {
    TestImage bits(10, 1, 1, kKeyedPalette);
    bits.SetPalette({0x00AA0000, 0x000000BB});
    bits.Info()->flags = 5;  // a key index that 1-bit pixels never have
    bits.Row(0)[0] = 0xA5;   // 1010 0101, leftmost first
    bits.Row(0)[1] = 0x40;   // 01
    const std::uint32_t expectedBits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    // The palette entries have 0 in their top byte, so the 0xFF expected below comes from the
    // conversion, which makes pixels opaque for a destination with alpha.
    TestImage wide(10, 1, 32, kAlphaRGB);
    ASSERT_EQ(ImageConvertFormat(wide.Info(), bits.Info(), 0), 0);
    for (std::int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(wide.Pixel(x, 0), expectedBits[x] != 0 ? 0xFF0000BBu : 0xFFAA0000u) << x;

    TestImage nibbles(3, 1, 4, kKeyedPalette);
    nibbles.SetPalette({0x111111, 0x222222, 0x333333});
    nibbles.Info()->flags = 2;
    // Three 4-bit pixels take one and a half bytes: the indices are 1, 2 and 0, and the last one
    // sits in the high half of the second byte.
    nibbles.Row(0)[0] = 0x12;  // high nibble first
    nibbles.Row(0)[1] = 0x00;
    TestImage indices(3, 1, 8, kPaletteRGB), colours(3, 1, 24);
    ASSERT_EQ(ImageConvertFormat(indices.Info(), nibbles.Info(), 0), 0);
    ASSERT_EQ(ImageConvertFormat(colours.Info(), nibbles.Info(), 0), 0);
    const std::uint32_t expectedIndices[3] = {1, 0, 0};  // the key index 2 becomes 0
    // Here the key pixel becomes 0 even at 24 bits, where there is no alpha, unlike the 8-bit
    // source above, which keeps the colour.
    const std::uint32_t expectedColours[3] = {0x222222, 0, 0x111111};
    for (std::int32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(indices.Pixel(x, 0), expectedIndices[x]) << x;
        EXPECT_EQ(colours.Pixel(x, 0), expectedColours[x]) << x;
    }
    TestImage bare(3, 1, 4);
    EXPECT_EQ(ImageConvertFormat(colours.Info(), bare.Info(), 0), 1);
}

TEST(ImageConvertFormat, TrueColourBetweenDepthsKeepsOrMakesAlpha) {
    struct Case {
        std::uint32_t fromDepth, fromFormat, toDepth, in, out;
    };
    // The source's format decides about alpha: with the alpha bit its top byte 0x40 is copied,
    // without it that byte counts as unused and 0xFF is written. At 24 bits there is no place for
    // it and it is dropped.
    const Case cases[] = {
        {32, kAlphaRGB, 32, 0x40102030, 0x40102030},
        {32, kImageFormatRGB, 32, 0x40102030, 0xFF102030},
        {24, kImageFormatRGB, 32, 0x102030, 0xFF102030},
        {32, kAlphaRGB, 24, 0x40102030, 0x102030},
    };
    for (const Case& c : cases) {
        TestImage src(1, 1, c.fromDepth, c.fromFormat, true), dst(1, 1, c.toDepth);
        src.SetPixel(0, 0, c.in);
        ASSERT_EQ(ImageConvertFormat(dst.Info(), src.Info(), 0), 0);
        EXPECT_EQ(dst.Pixel(0, 0), c.out) << std::hex << c.in;
    }
}

TEST(ImageConvertFormat, OtherPairsGoThroughAColour) {
    // Palette source into the exact grey format: min(255, (B + 3G + 2R) × 43 >> 8).
    TestImage src(3, 1, 8, kPaletteRGB), grey(3, 1, 8, kImageModelGrey);
    src.SetPalette({0xFFFFFF, 0x0000FF});
    for (std::int32_t x = 0; x < 3; ++x) src.SetPixel(x, 0, static_cast<std::uint32_t>(x));
    // This route drops the fraction: blue gives 255 × 43 = 10965, and 10965 >> 8 = 42. White comes
    // to 256, which would wrap to 0 in a byte if it were not held at 255.
    ASSERT_EQ(ImageConvertFormat(grey.Info(), src.Info(), 0), 0);
    EXPECT_EQ(grey.Pixel(0, 0), 255u);  // 1530 × 43 >> 8 = 256, held at 255
    EXPECT_EQ(grey.Pixel(1, 0), 42u);   // blue 255
    EXPECT_EQ(grey.Pixel(2, 0), 0u);    // beyond the palette: 0
    // 16 bits into 8 bits without palettes: the value's low byte.
    TestImage words(2, 1, 16), bytes(2, 1, 8);
    words.SetPixel(0, 0, 0x1234);
    words.SetPixel(1, 0, 0x00FF);
    ASSERT_EQ(ImageConvertFormat(bytes.Info(), words.Info(), 0), 0);
    EXPECT_EQ(bytes.Pixel(0, 0), 0x34u);
    EXPECT_EQ(bytes.Pixel(1, 0), 0xFFu);
}

TEST(ImageConvertFormat, ColourModelsConvertEveryPixel) {
    // The flags choose between the plain and the vector routine, whose results differ slightly, so
    // exact bytes can be compared only after the flags have been set. They are put back at the end
    // for later tests.
    const std::uint32_t saved = GetProcessorFlags();
    g_processorFlags.store(0);  // the plain forward form
    TestImage rgb(2, 1, 24), yuv(2, 1, 32, kImageModelYuv), back(2, 1, 24), hls(2, 1, 32, kImageModelHls);
    rgb.SetPixel(0, 0, 0xFFFFFF);
    rgb.SetPixel(1, 0, 0x0000FF);
    ASSERT_EQ(ImageConvertFormat(yuv.Info(), rgb.Info(), 0), 0);
    // Byte 0 holds Y, then come U and V. White has full brightness, 255, and both colour
    // differences at their neutral value 128.
    EXPECT_EQ(yuv.Pixel(0, 0), 0x008080FFu);  // 24-bit pixels are read with alpha 0
    EXPECT_EQ(yuv.Pixel(1, 0), 0x006BFF1Fu);  // plain form: V 107
    ASSERT_EQ(ImageConvertFormat(back.Info(), yuv.Info(), 0), 0);
    EXPECT_EQ(back.Pixel(0, 0), 0xFFFFFFu);
    ASSERT_EQ(ImageConvertFormat(hls.Info(), rgb.Info(), 0), 0);
    // Hue is scaled to 256 steps for the full circle: blue lies at 240 of 360 degrees, which is
    // 170.67 and rounds to 171, 0xAB.
    EXPECT_EQ(hls.Pixel(1, 0), 0x00ABFF80u);  // blue: L 128, S 255, H 171
    // The two forms are one apart for blue: V is 107 (0x6B) in the plain form and 106 (0x6A) in
    // the vector form.
    DetectProcessorType(0);                   // the vector form, through the SSE2 row
    ASSERT_EQ(ImageConvertFormat(yuv.Info(), rgb.Info(), 0), 0);
    EXPECT_EQ(yuv.Pixel(1, 0), 0x006AFF1Fu);
    // 32 bits into 32 bits: converted in the destination's row, byte 3 kept.
    TestImage rgb32(2, 1, 32, kAlphaRGB);
    rgb32.SetPixel(0, 0, 0x40FFFFFF);
    rgb32.SetPixel(1, 0, 0x800000FF);
    ASSERT_EQ(ImageConvertFormat(yuv.Info(), rgb32.Info(), 0), 0);
    EXPECT_EQ(yuv.Pixel(0, 0), 0x408080FFu);
    EXPECT_EQ(yuv.Pixel(1, 0), 0x806AFF1Fu);
    g_processorFlags.store(saved);
}

TEST(ImageConvertFormat, RefusesWithoutWritingAnything) {
    TestImage rgb(4, 4, 32), narrow(3, 4, 32), yuv(4, 4, 32, kImageModelYuv), hls(4, 4, 32, kImageModelHls),
        yuv16(4, 4, 16, kImageModelYuv), odd(4, 4, 12), zero(4, 4, 32, 0);
    rgb.FillBytes(0x11);
    yuv.FillBytes(0x22);
    EXPECT_EQ(ImageConvertFormat(narrow.Info(), rgb.Info(), 0), 1);
    EXPECT_EQ(ImageConvertFormat(hls.Info(), yuv.Info(), 0), 1);    // model to model
    EXPECT_EQ(ImageConvertFormat(yuv16.Info(), rgb.Info(), 0), 1);  // a model needs 24 or 32 bits
    EXPECT_EQ(ImageConvertFormat(odd.Info(), rgb.Info(), 0), 1);
    // A format word of 0 does not name RGB, and a colour model is refused for such a destination.
    EXPECT_EQ(ImageConvertFormat(zero.Info(), yuv.Info(), 0), 1);
    EXPECT_EQ(ImageConvertFormat(nullptr, rgb.Info(), 0), 1);
    // The image is still zero as it was made, so the refusal came before the first row was
    // written.
    for (std::uint8_t b : hls.Bytes()) ASSERT_EQ(b, 0);
}

TEST(ImageConvertFormat, ImageBuffersOfAnyDepthBecomeThirtyTwoBits) {
    // The converter is registered for the whole process, hence the reset to null after the buffers
    // are released.
    RegisterImageFormatConverter();
    ImageBuffer* words = ImageCreateBuffer(kImageFormatRGB, 3, 2, 16, 0);
    ASSERT_NE(words, nullptr);
    // This is the last pixel of the 3 by 2 image, so it comes out right only if both the row
    // offset and the column are followed at 16 and at 32 bits.
    ImageSetPixel(words, 2, 1, 0x7C00);
    ImageBuffer* wide = ImageCreateBufferFrom(words, nullptr, 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->bitsPerPixel, 32u);
    // The mask leaves the top byte open, and only the colour is compared: red 31 widens to 255.
    EXPECT_EQ(ImageGetPixel(wide, 2, 1) & 0xFFFFFF, 0xFF0000u);
    ImageRelease(wide);
    ImageRelease(words);
    SetImageFormatConverter(nullptr);
}
