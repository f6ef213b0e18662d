// A message composed by its host: the characters drawn into the host's image, checked by hand with
// the box font, then one rendering with the real Japanese face pinned by its hash.
#include <gtest/gtest.h>

#include "tests/script/objects/visual/message/message_support.h"

namespace {

// Composes every child into the host's image, black behind them.
void Compose(VSpriteServer& host) {
    ImageRect whole{0, 0, host.GetImage()->width - 1, host.GetImage()->height - 1};
    host.SetBackColor(0, true);
    host.Invalidate(&whole);
    host.Refresh();
}

std::uint32_t PixelAt(const ImageBuffer& image, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(image.pixels +
                                                  static_cast<std::ptrdiff_t>(y) * image.pitch)[x] &
           0xFFFFFF;
}

// FNV-1a over the colours.
std::uint64_t HashImage(const ImageBuffer& image) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) hash = (hash ^ PixelAt(image, x, y)) * 1099511628211u;
    }
    return hash;
}

TEST(MessageRender, ShownCharactersAreComposedWhereTheyRest) {
    MessageFixture f(32, 16);
    f.message.SetTextColors(0x0000FF, nullptr);
    f.message.ParseMessage(VWideString(u"Ab"));
    // Pending characters are invisible.
    Compose(f.host);
    EXPECT_EQ(PixelAt(*f.host.GetImage(), 2, 0), 0u);
    f.message.FlushCharacters();
    Compose(f.host);
    const ImageBuffer& image = *f.host.GetImage();
    // "A": the box from (1, 0) to (6, 11), its first column at half coverage; "b" from x = 9.
    EXPECT_EQ(PixelAt(image, 0, 0), 0u);
    EXPECT_EQ(PixelAt(image, 2, 0), 0x0000FEu);
    EXPECT_EQ(PixelAt(image, 6, 11), 0x0000FEu);
    EXPECT_EQ(PixelAt(image, 7, 0), 0u);
    EXPECT_EQ(PixelAt(image, 6, 12), 0u);
    EXPECT_GT(PixelAt(image, 1, 5), 0u);
    EXPECT_LT(PixelAt(image, 1, 5), 0x0000FEu);
    EXPECT_EQ(PixelAt(image, 10, 3), 0x0000FEu);
}

TEST(MessageRender, TheJapaneseFaceDrawsTheSameEveryTime) {
    VSpriteServer host;
    host.CreateImage(kImageFormatAlphaRGB, 96, 40, 32, 0);
    VMessageText message(host);
    message.SetArea({0, 0, 95, kMessageNoLimit}, false);
    auto style = MakeStyle({{u"font", u"face", u"ＭＳ ゴシック"},
                            {u"font", u"size", u"16"},
                            {u"arrange", u"line_height", u"28"},
                            {u"text", u"color", u"0FFFFFFH"},
                            {u"shadow", u"x", u"1"},
                            {u"shadow", u"y", u"1"},
                            {u"shadow", u"color", u"0000080H"},
                            {u"shadow", u"transparency", u"0"}});
    message.ReplaceCurrentStyle(*style);
    message.ClearCharacters();
    ASSERT_EQ(message.ParseMessage(VWideString(u"\\r;漢字;かんじ:です")), 12);
    message.FlushCharacters();
    Compose(host);
    // Ruby over the base in the small face, the base and two more characters, with the shadow.
    EXPECT_EQ(HashImage(*host.GetImage()), 16609399154562054791u);
}

}  // namespace
