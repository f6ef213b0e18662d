/*
 * Checks how colour is multiplied by an 8-bit alpha mask and stored as premultiplied 32-bit
 * pixels. The expected values pin down two roundings, a plain and a vector one, which can differ
 * by one for the same input. Some tests name the form and the scalar or SSE2 rows through
 * ImageComposeAlphaAs; others call ImageComposeAlpha, which chooses for itself. Pixels go into
 * small TestImage buffers, through the compose call, and are read back for comparison. The last
 * test changes process-wide processor flags, so it has to put them back.
 */
#include "graphics/tone/alpha_compose.h"

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/tone/alpha_compose_forms.h"
#include "tests/graphics/test_images.h"

namespace {

constexpr std::uint32_t kPremultiplied = kImageFormatAlpha | kImageFormatRGB;

// The members follow the packed pixel from its lowest byte up, so {200, 100, 3, 180} reads blue,
// green, red, alpha. The defaulted equality lets one expectation compare all four channels.
struct Bgra {
    std::uint8_t b, g, r, a;
    bool operator==(const Bgra&) const = default;
};

std::uint32_t Word(Bgra p) {
    // Alpha is widened first because a byte promotes to signed int, which cannot hold 180 << 24.
    // The pixel {200, 100, 3, 180} packs to 0xB40364C8.
    return p.b | p.g << 8 | p.r << 16 | static_cast<std::uint32_t>(p.a) << 24;
}
Bgra Split(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
}

}  // namespace

// One pixel (blue 200, green 100, red 3, alpha 180) with one alpha byte, composed in both forms.
TEST(ImageComposeAlpha, EachCaseRoundsByItsForm) {
    // The mode is a set of bits: 1 multiplies by the mask byte as it is, 2 adds the offset, 4
    // scales the mask byte in sixteenths. Scaling comes before the offset: 100 * 32 / 16 - 20 =
    // 180. The result is held to 0..255, so 200 * 32 / 16 = 400 becomes 255 and 10 - 20 becomes 0.
    struct Case {
        const char* what;
        bool sourceAlpha;
        std::uint32_t mode;
        std::int32_t offset, scale;
        std::uint8_t a;
        Bgra plain, vector;
    };
    // Outside mode 1 the plain bytes fit (v * a + 128) / 256, with a = 255 leaving v unchanged,
    // and the vector bytes fit (v * a + 255) / 256: green 100 at 254 gives 99 and 100. In mode 1
    // the vector bytes fit v * (a + 1) / 256, so red 3 at 128 gives 387 / 256 = 1 where plain
    // gives 2.
    const Case cases[] = {
        {"source alpha 0", true, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"source alpha 1", true, 0, 0, 0, 1, {1, 0, 0, 1}, {1, 1, 1, 1}},
        {"source alpha 128", true, 0, 0, 0, 128, {100, 50, 2, 90}, {100, 50, 2, 90}},
        {"source alpha 254", true, 0, 0, 0, 254, {198, 99, 3, 179}, {199, 100, 3, 179}},
        {"source alpha 255", true, 0, 0, 0, 255, {200, 100, 3, 180}, {200, 100, 3, 180}},
        {"source alpha, offset", true, 2, 127, 0, 128, {200, 100, 3, 180}, {200, 100, 3, 180}},
        {"offset", false, 2, 10, 0, 100, {86, 43, 1, 110}, {86, 43, 2, 110}},
        {"half scale", false, 4, 0, 8, 100, {39, 20, 1, 50}, {40, 20, 1, 50}},
        {"double scale less 20", false, 6, -20, 32, 100, {141, 70, 2, 180}, {141, 71, 3, 180}},
        {"scale past 255", false, 4, 0, 32, 200, {200, 100, 3, 255}, {200, 100, 3, 255}},
        {"offset below 0", false, 2, -20, 0, 10, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"scale ignored without its flag", false, 2, 0, 1000, 100, {78, 39, 1, 100}, {79, 40, 2, 100}},
        {"multiply 0", false, 1, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"multiply 100", false, 1, 0, 0, 100, {78, 39, 1, 100}, {78, 39, 1, 100}},
        {"multiply 128", false, 1, 0, 0, 128, {100, 50, 2, 128}, {100, 50, 1, 128}},
        {"multiply 255", false, 1, 0, 0, 255, {200, 100, 3, 255}, {200, 100, 3, 255}},
        {"no flag keeps the colour", false, 0, 0, 0, 0, {200, 100, 3, 0}, {200, 100, 3, 0}},
        {"no flag, offset ignored", false, 0, 50, 0, 77, {200, 100, 3, 77}, {200, 100, 3, 77}},
    };
    for (const Case& c : cases) {
        for (AlphaForm form : {AlphaForm::kPlain, AlphaForm::kVector}) {
            for (bool simd : {false, true}) {
                // The SSE2 switch is paired with the vector form only, so the plain form runs once
                // per case.
                if (form == AlphaForm::kPlain && simd) continue;
                // The source format decides whether the source's own alpha takes part. A
                // premultiplied source has all four channels scaled, so alpha 180 at mask 128
                // becomes 90; an RGB source gets its alpha from the mask alone.
                TestImage src(1, 1, 32, c.sourceAlpha ? kPremultiplied : kImageFormatRGB), alpha(1, 1, 8),
                    dst(1, 1, 32);
                src.SetPixel(0, 0, Word({200, 100, 3, 180}));
                alpha.SetPixel(0, 0, c.a);
                ASSERT_EQ(ImageComposeAlphaAs(dst.Info(), src.Info(), alpha.Info(), c.mode, c.offset, c.scale,
                                              form, simd),
                          0);
                const Bgra expected = form == AlphaForm::kPlain ? c.plain : c.vector;
                EXPECT_EQ(Split(dst.Pixel(0, 0)), expected) << c.what << (simd ? " sse2" : " scalar");
                // The destination must come out marked premultiplied, even in mode 0, where an RGB
                // source keeps its colours unmultiplied.
                EXPECT_EQ(dst.Info()->formatType, kPremultiplied);
            }
        }
    }
}

// Both forms share one expected value here, so asking for the vector form must not change the
// rounding: blue 200 at 254 gives (50800 + 128) / 256 = 198, where a 32-bit source in the vector
// form gives 199.
TEST(ImageComposeAlpha, TwentyFourBitSourcesRoundPlainlyInEitherForm) {
    struct Case {
        bool sourceAlpha;
        std::uint32_t mode;
        std::uint8_t a;
        Bgra expected;
    };
    // 24-bit source: blue 200, green 100, red 3 (alpha taken as 255).
    const Case cases[] = {
        {true, 0, 255, {200, 100, 3, 255}},
        {true, 0, 254, {198, 99, 3, 254}},  // alpha := a' for a 24-bit source
        {true, 0, 0, {0, 0, 0, 0}},
        {false, 1, 128, {100, 50, 2, 128}},
        {false, 4, 100, {78, 39, 1, 100}},
    };
    for (const Case& c : cases)
        for (AlphaForm form : {AlphaForm::kPlain, AlphaForm::kVector}) {
            TestImage src(1, 1, 24, c.sourceAlpha ? kPremultiplied : kImageFormatRGB), alpha(1, 1, 8),
                dst(1, 1, 32);
            src.SetPixel(0, 0, 0x0364C8);
            alpha.SetPixel(0, 0, c.a);
            // Scale 16 is a factor of one, so the mode 4 case keeps its mask byte: 100 * 16 / 16 =
            // 100.
            ASSERT_EQ(ImageComposeAlphaAs(dst.Info(), src.Info(), alpha.Info(), c.mode, 0, 16, form, true),
                      0);
            EXPECT_EQ(Split(dst.Pixel(0, 0)), c.expected) << c.mode << " " << int{c.a};
        }
}

// With neither source nor mask, the image's own alpha multiplies its colours and stays as it was.
// Green 1 at alpha 200 separates the forms: 200 / 255 rounds to 1, while 1 * 201 / 256 is cut to
// 0.
TEST(ImageComposeAlpha, PremultipliesInPlaceWithoutSourceOrAlpha) {
    struct Case {
        Bgra in, plain, vector;
    };
    const Case cases[] = {
        {{3, 200, 255, 128}, {2, 100, 128, 128}, {1, 100, 128, 128}},
        {{255, 0, 10, 255}, {255, 0, 10, 255}, {255, 0, 10, 255}},
        {{255, 128, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{100, 1, 200, 200}, {78, 1, 157, 200}, {78, 0, 157, 200}},
    };
    for (const Case& c : cases)
        for (int variant = 0; variant < 3; ++variant) {
            // Variant 0 is plain, 1 is vector with scalar rows, 2 is vector with SSE2 rows.
            const AlphaForm form = variant == 0 ? AlphaForm::kPlain : AlphaForm::kVector;
            TestImage img(5, 1, 32, kPremultiplied);  // five pixels: the SSE2 rows' tail too
            for (std::int32_t x = 0; x < 5; ++x) img.SetPixel(x, 0, Word(c.in));
            ASSERT_EQ(ImageComposeAlphaAs(img.Info(), nullptr, nullptr, 0, 0, 0, form, variant == 2), 0);
            for (std::int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(Split(img.Pixel(x, 0)), variant == 0 ? c.plain : c.vector) << variant << " " << x;
        }
}

TEST(ImageComposeAlpha, RefusesImagesOfTheWrongDepthOrFormat) {
    TestImage d32(2, 2, 32, kPremultiplied), d24(2, 2, 24), a8(2, 2, 8), a32(2, 2, 32), s16(2, 2, 16),
        plain32(2, 2, 32, kImageFormatRGB);
    EXPECT_EQ(ImageComposeAlpha(plain32.Info(), nullptr, a8.Info(), 0, 0, 0),
              1);  // in place needs 0x04000001
    // Each of the next four calls breaks one requirement: a 24-bit destination, a 32-bit mask, a
    // 16-bit source, then a null destination.
    EXPECT_EQ(ImageComposeAlpha(d24.Info(), d32.Info(), a8.Info(), 0, 0, 0), 1);
    EXPECT_EQ(ImageComposeAlpha(d32.Info(), d32.Info(), a32.Info(), 0, 0, 0), 1);
    EXPECT_EQ(ImageComposeAlpha(d32.Info(), s16.Info(), a8.Info(), 0, 0, 0), 1);
    EXPECT_EQ(ImageComposeAlpha(nullptr, d32.Info(), a8.Info(), 0, 0, 0), 1);
    EXPECT_EQ(ImageComposeAlpha(d32.Info(), nullptr, nullptr, 0, 0, 0), 0);
}

TEST(ImageComposeAlpha, ComposesOnlyTheSmallestArea) {
    // The mask is the narrowest image and the destination the shortest, so only 2 x 2 pixels may
    // be written.
    TestImage src(4, 3, 32), alpha(2, 3, 8), dst(4, 2, 32);
    src.FillBytes(90);
    alpha.FillBytes(255);
    dst.FillBytes(7);
    ASSERT_EQ(ImageComposeAlpha(dst.Info(), src.Info(), alpha.Info(), 1, 0, 0), 0);
    // Mask 255 keeps colour 90 (0x5A) and stores alpha 0xFF; columns 2 and 3 must still hold the
    // fill byte 7.
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(dst.Pixel(x, y), x < 2 ? 0xFF5A5A5Au : 0x07070707u) << x << "," << y;
}

// The SSE2 rows give the bytes of the vector form's reference for every case, any width.
TEST(ImageComposeAlpha, Sse2RowsMatchTheVectorReference) {
    // The fixed seed makes a failing run repeat with the same pixels.
    std::mt19937 random(19);
    struct Mode {
        bool sourceAlpha;
        std::uint32_t mode;
        std::int32_t offset, scale;
    };
    const Mode modes[] = {{true, 0, 0, 0},   {true, 6, -30, 20}, {false, 2, 40, 0}, {false, 4, 0, 9},
                          {false, 6, 5, 31}, {false, 1, 0, 0},   {false, 0, 0, 0},  {false, 7, -300, 16}};
    // An SSE2 register holds four pixels: widths 1 and 3 never fill one, 4 and 64 leave no
    // remainder, 7 leaves three pixels and 133 leaves one.
    for (const Mode& m : modes)
        for (std::int32_t width : {1, 3, 4, 7, 64, 133}) {
            TestImage src(width, 3, 32, m.sourceAlpha ? kPremultiplied : kImageFormatRGB, true),
                alpha(width, 3, 8), reference(width, 3, 32), fast(width, 3, 32);
            src.FillRandom(random);
            alpha.FillRandom(random);
            ImageComposeAlphaAs(reference.Info(), src.Info(), alpha.Info(), m.mode, m.offset, m.scale,
                                AlphaForm::kVector, false);
            ImageComposeAlphaAs(fast.Info(), src.Info(), alpha.Info(), m.mode, m.offset, m.scale,
                                AlphaForm::kVector, true);
            EXPECT_EQ(fast.Bytes(), reference.Bytes()) << m.mode << " width " << width;
        }
    for (std::int32_t width : {1, 5, 64, 131}) {
        TestImage reference(width, 2, 32, kPremultiplied), fast(width, 2, 32, kPremultiplied);
        reference.FillRandom(random);
        // Composing in place overwrites its input, so each path needs its own copy of the same
        // random pixels, taken before either call.
        std::memcpy(fast.Row(0), reference.Row(0), reference.Bytes().size());
        ImageComposeAlphaAs(reference.Info(), nullptr, nullptr, 0, 0, 0, AlphaForm::kVector, false);
        ImageComposeAlphaAs(fast.Info(), nullptr, nullptr, 0, 0, 0, AlphaForm::kVector, true);
        EXPECT_EQ(fast.Bytes(), reference.Bytes()) << "in place, width " << width;
    }
}

TEST(ImageComposeAlpha, FormFollowsTheProcessorFlags) {
    const std::uint32_t saved = GetProcessorFlags();
    DetectProcessorType(0);
    // With the SSE flags masked off, the call must fall back to plain rounding. Blue 3 at alpha
    // 128 tells the forms apart: 3 * 128 / 255 rounds to 2, while 3 * 129 / 256 is cut to 1.
    MaskProcessorType(kProcessorSSE | kProcessorSSE2 | kProcessorSSE3);
    TestImage img(1, 1, 32, kPremultiplied);
    img.SetPixel(0, 0, Word({3, 0, 0, 128}));
    ImageComposeAlpha(img.Info(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(img.Byte(0, 0, 0), 2);  // plain rounding
    DetectProcessorType(0);
    // The first call already premultiplied this pixel in place, so it is set again before the
    // second.
    img.SetPixel(0, 0, Word({3, 0, 0, 128}));
    ImageComposeAlpha(img.Info(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(img.Byte(0, 0, 0), 1);  // × (A + 1) / 256
    // Later tests in the same process read these flags too. The checks above are EXPECT, not
    // ASSERT, so a failure still reaches this line.
    g_processorFlags.store(saved);
}
