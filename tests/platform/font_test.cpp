#include "platform/font.h"

#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

// Reading the font configuration leaves two small blocks of fontconfig's own unreferenced; the
// leak checker reports them at exit, though no font of ours is left open.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so.1\n";
}

namespace {

std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

TEST(FontTest, WindowsJapaneseFaceNamesMapToTheIpaFaces) {
    const struct {
        std::string name;
        const char* face;
    } cases[] = {
        {"MS Gothic", "IPAGothic"},
        {Utf8(u8"ＭＳ ゴシック"), "IPAGothic"},
        {"MS P Gothic", "IPAPGothic"},
        {"MS PGothic", "IPAPGothic"},
        {Utf8(u8"ＭＳ Ｐゴシック"), "IPAPGothic"},
        {"ms mincho", "IPAMincho"},
        {Utf8(u8"ＭＳ 明朝"), "IPAMincho"},
        {"MS PMincho", "IPAPMincho"},
        {Utf8(u8"ＭＳ Ｐ明朝"), "IPAPMincho"},
        {"MS UI Gothic", "IPAPGothic"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapFaceName(c.name), c.face) << c.name;
}

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
    return hash;
}

// The installed IPA Gothic face, reached through its Windows name: a fixed-pitch face whose
// Japanese characters are one em wide and Latin ones half.
TEST(FontTest, RendersRealGlyphsOfTheIpaFace) {
    std::unique_ptr<platform::Font> font = platform::OpenFont({"MS Gothic", -24, 0, 400, false});
    ASSERT_NE(font, nullptr);
    const platform::FontMetrics metrics = font->GetMetrics();
    EXPECT_EQ(metrics.height, metrics.ascent + metrics.descent);
    EXPECT_GE(metrics.ascent, 20);
    EXPECT_LE(metrics.ascent, 24);
    EXPECT_GE(metrics.descent, 2);
    EXPECT_EQ(font->GetAdvance(U'漢'), 24);
    EXPECT_EQ(font->GetAdvance(U'i'), 12);
    EXPECT_EQ(font->GetAdvance(U'W'), 12);

    platform::GlyphBitmap grey;
    ASSERT_TRUE(font->GetGlyph(U'漢', true, &grey));
    EXPECT_EQ(grey.levels, platform::kGlyphGreyLevels);
    EXPECT_EQ(grey.advance, 24);
    EXPECT_GT(grey.width, 16);
    EXPECT_LE(grey.width, 24);
    EXPECT_GT(grey.height, 16);
    EXPECT_LE(grey.originY, metrics.ascent);
    EXPECT_GE(grey.originX, 0);
    const std::set<std::uint8_t> greyLevels(grey.pixels.begin(), grey.pixels.end());
    EXPECT_EQ(*greyLevels.rbegin(), 64);
    EXPECT_GT(greyLevels.size(), 8u);  // smoothed edges
    EXPECT_EQ(Fnv1a(grey.pixels), 4141757686196099150u)
        << grey.width << "x" << grey.height << " at " << grey.originX << "," << grey.originY;

    platform::GlyphBitmap mono;
    ASSERT_TRUE(font->GetGlyph(U'漢', false, &mono));
    EXPECT_EQ(mono.levels, platform::kGlyphMonoLevels);
    const std::set<std::uint8_t> monoLevels(mono.pixels.begin(), mono.pixels.end());
    EXPECT_EQ(monoLevels, (std::set<std::uint8_t>{0, 1}));

    // A character the face lacks has no glyph; a blank has an empty one.
    platform::GlyphBitmap missing;
    EXPECT_FALSE(font->GetGlyph(0xE000, true, &missing));
    platform::GlyphBitmap blank;
    ASSERT_TRUE(font->GetGlyph(U' ', true, &blank));
    EXPECT_EQ(blank.width * blank.height, 0);
    EXPECT_EQ(blank.advance, 12);
}

TEST(FontTest, ProportionalFaceCellHeightAndDrawnStyles) {
    std::unique_ptr<platform::Font> proportional = platform::OpenFont({"MS P Gothic", -24, 0, 400, false});
    ASSERT_NE(proportional, nullptr);
    EXPECT_LT(proportional->GetAdvance(U'i'), proportional->GetAdvance(U'W'));
    // A positive height asks for the cell: ascent plus descent.
    std::unique_ptr<platform::Font> cell = platform::OpenFont({"MS Gothic", 24, 0, 400, false});
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->GetMetrics().height, 24, 1);
    // A bold request on a face without a bold form widens the strokes.
    std::unique_ptr<platform::Font> regular = platform::OpenFont({"MS Gothic", -24, 0, 400, false});
    std::unique_ptr<platform::Font> bold = platform::OpenFont({"MS Gothic", -24, 0, 700, false});
    ASSERT_NE(bold, nullptr);
    platform::GlyphBitmap thin, thick;
    ASSERT_TRUE(regular->GetGlyph(U'漢', true, &thin));
    ASSERT_TRUE(bold->GetGlyph(U'漢', true, &thick));
    auto ink = [](const platform::GlyphBitmap& glyph) {
        int sum = 0;
        for (std::uint8_t level : glyph.pixels) sum += level;
        return sum;
    };
    EXPECT_GT(ink(thick), ink(thin) * 11 / 10);
    // An italic request on a face without an italic form slants the regular outlines.
    std::unique_ptr<platform::Font> italic = platform::OpenFont({"MS Gothic", -24, 0, 400, true});
    ASSERT_NE(italic, nullptr);
    platform::GlyphBitmap upright, slanted;
    ASSERT_TRUE(regular->GetGlyph(U'漢', true, &upright));
    ASSERT_TRUE(italic->GetGlyph(U'漢', true, &slanted));
    EXPECT_GT(slanted.width, upright.width + 2);
}

}  // namespace
