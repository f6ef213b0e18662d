#include "graphics/font/font_object.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

// Reading the font configuration leaves two small blocks of fontconfig's own unreferenced; the
// leak checker reports them at exit, though no font of ours is left open.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so.1\n";
}

namespace {

TEST(FontObjectTest, DescriptionStartsClearedButForTheCharacterSet) {
    VFontObject font;
    std::int32_t width = -1;
    EXPECT_EQ(font.GetSize(&width), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(font.GetCharSet(), kDefaultCharSet);
    EXPECT_EQ(font.GetWeight(), 0);
    EXPECT_FALSE(font.IsItalic());
    EXPECT_STREQ(font.GetFaceName(), "");
    EXPECT_EQ(font.GetFont(), nullptr);
}

TEST(FontObjectTest, ParametersAreKeptAsGiven) {
    std::unique_ptr<VFontObject> font(
        VFontObject::VFontObjectFromParams(-20, 10, 0, 0, 700, 1, 1, 0, 128, 0, 0, 4, 0x31, "MS Mincho"));
    ASSERT_NE(font, nullptr);
    std::int32_t width = 0;
    EXPECT_EQ(font->GetSize(&width), -20);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(font->GetWeight(), 700);
    EXPECT_TRUE(font->IsItalic());
    EXPECT_TRUE(font->IsUnderline());
    EXPECT_FALSE(font->IsStrikeOut());
    EXPECT_EQ(font->GetCharSet(), 128);
    EXPECT_EQ(font->GetPitchAndFamily(), 0x31);
    EXPECT_STREQ(font->GetFaceName(), "MS Mincho");
    EXPECT_EQ(font->GetFont(), nullptr);  // no font until asked for
}

TEST(FontObjectTest, FaceNamesStayInsideTheirField) {
    VFontObject font;
    // A record from elsewhere whose name fills the whole field keeps a terminator.
    VLogFont full{};
    std::memset(full.lfFaceName, 'A', kFaceNameSize);
    std::unique_ptr<VFontObject> copied(VFontObject::VFontObjectFromLogFont(full));
    EXPECT_EQ(std::strlen(copied->GetFaceName()), kFaceNameSize - 1);
    // A long name is cut before the double-byte character that would not fit.
    const std::string longName = std::string(30, 'x') + "漢";
    font.SetFaceName(longName.c_str());
    EXPECT_EQ(std::string(font.GetFaceName()), std::string(30, 'x'));
    font.SetFaceName(nullptr);
    EXPECT_STREQ(font.GetFaceName(), "");
}

TEST(FontObjectTest, MakesTheFontOfItsJapaneseFaceName) {
    std::unique_ptr<VFontObject> font(
        VFontObject::VFontObjectFromParams(-24, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック"));
    platform::Font* made = font->CreateFont();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(font->GetFont(), made);
    EXPECT_EQ(made->GetAdvance(U'漢'), 24);
    EXPECT_EQ(made->GetAdvance(U'i'), 12);
    font->SetSize(-32, 0);
    platform::Font* remade = font->CreateFont();
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->GetAdvance(U'漢'), 32);
    font->DeleteFont();
    EXPECT_EQ(font->GetFont(), nullptr);
}

}  // namespace
