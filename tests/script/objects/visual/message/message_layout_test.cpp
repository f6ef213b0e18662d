// Message text turned into character sprites with the box font: where each character rests, the
// size of its image, what the returned position says, and the tags that move or colour the text.
#include <gtest/gtest.h>

#include <vector>

#include "script/objects/visual/message/message_text.h"
#include "graphics/image/vzr_image.h"
#include "sprite/skin/form_resource_manager.h"
#include "tests/script/objects/visual/message/message_support.h"

namespace {

TEST(MessageLayout, TextAndTagsPlaceCharacters) {
    const struct {
        const char16_t* text;
        std::int32_t consumed;
        std::vector<ImagePoint> rests;  // the centre of each character's 6 × 12 (Latin) image
    } cases[] = {
        // Two backslashes show one.
        {u"Ab\\\\c", 5, {{4, 6}, {12, 6}, {20, 6}, {28, 6}}},
        // "\nX" is X without a break; only "\n:" breaks.
        {u"a\\nX", 4, {{4, 6}, {12, 6}}},
        {u"a\\n:b", 5, {{4, 6}, {4, 22}}},
        // Centred and right-aligned in the area 0..199 (the run is 16 wide).
        {u"\\center:ab", 10, {{95, 6}, {103, 6}}},
        {u"\\right:ab", 9, {{187, 6}, {195, 6}}},
        // The empty run before "\b" is centred; the style change then cancels the centring.
        {u"\\center:\\bab", 12, {{103, 6}, {111, 6}}},
        // The empty run between two tags is centred too: the cursor goes to 99, then the run
        // is centred in what is left.
        {u"\\center:\\v;5:ab", 15, {{145, 6}, {153, 6}}},
        // Unknown tags drop their backslash and letter.
        {u"a\\qb", 4, {{4, 6}, {12, 6}}},
        // A group that fits stays on its line; one that does not moves to the next.
        {u"\\n;ab;cd:", 9, {{4, 6}, {12, 6}, {20, 6}, {28, 6}}},
        {u"aaaaaaaaaaaaaaaaaaaaaaa\\n;bbb:",
         30,
         {{4, 6},   {12, 6},  {20, 6},  {28, 6},  {36, 6},  {44, 6},  {52, 6},  {60, 6},  {68, 6},
          {76, 6},  {84, 6},  {92, 6},  {100, 6}, {108, 6}, {116, 6}, {124, 6}, {132, 6}, {140, 6},
          {148, 6}, {156, 6}, {164, 6}, {172, 6}, {180, 6}, {4, 22},  {12, 22}, {20, 22}}},
        // Ruby: one 32 × 16 image over its 32-wide base, then the text goes on after it.
        {u"\\r;漢字;かんじ:x", 11, {{16, 8}, {36, 6}}},
        // A larger size: the box font of 32 has 14 × 24 boxes with 16-wide Latin advances, whose
        // baseline stays where the line height of 16 puts it.
        {u"\\s;32:ab", 8, {{8, -4}, {24, -4}}},
        {u"", 0, {}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        MessageFixture f;
        const auto& c = cases[n];
        EXPECT_EQ(f.message.ParseMessage(VWideString(c.text)), c.consumed);
        ASSERT_EQ(f.message.GetCharacterCount(), static_cast<std::int32_t>(c.rests.size()));
        for (std::size_t i = 0; i < c.rests.size(); ++i) {
            EXPECT_EQ(f.Rest(static_cast<std::int32_t>(i)).x, c.rests[i].x) << i;
            EXPECT_EQ(f.Rest(static_cast<std::int32_t>(i)).y, c.rests[i].y) << i;
        }
    }
}

TEST(MessageLayout, VerticalWritingStartsAtTheAreasRight) {
    MessageFixture f;
    f.message.ReplaceCurrentStyle(*MakeStyle({{u"arrange", u"align", u"top"}}));
    f.message.ClearCharacters();
    EXPECT_EQ(f.message.GetCursor().x, 184);
    // A pending centring does not move a vertical column.
    EXPECT_EQ(f.message.ParseMessage(VWideString(u"\\center:あい")), 10);
    ASSERT_EQ(f.message.GetCharacterCount(), 2);
    // The turned 12 × 14 boxes, one under the other.
    EXPECT_EQ(f.Image(0).width, 12);
    EXPECT_EQ(f.Rest(0).x, 194);
    EXPECT_EQ(f.Rest(0).y, 8);
    EXPECT_EQ(f.Rest(1).x, 194);
    EXPECT_EQ(f.Rest(1).y, 24);
}

TEST(MessageLayout, AFullAreaStopsAtTheRunOrTagThatDidNotFit) {
    // One line of 40 pixels (two Japanese characters), clipped.
    const struct {
        const char16_t* text;
        std::int32_t consumed;
        std::int32_t characters;
    } cases[] = {
        {u"あいうえ", 2, 2},
        // The group is never split: none of it stays, and parsing stops at its backslash.
        {u"あ\\n;いう;え:", 1, 1},
        {u"あいa\\\\", 3, 3},
        {u"あい\\r;字;じ:", 2, 2},
        // The line break is taken; the text after it starts the next page.
        {u"あい\\n:う", 5, 2},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        MessageFixture f(40, 16, true);
        EXPECT_EQ(f.message.ParseMessage(VWideString(cases[n].text)), cases[n].consumed);
        EXPECT_EQ(f.message.GetCharacterCount(), cases[n].characters);
    }
}

TEST(MessageLayout, CharacterImagesMakeRoomForShadowBoldAndBorder) {
    const struct {
        std::initializer_list<StyleAttribute> style;
        bool boldFace;
        bool bordering;
        std::int32_t width, height;
        ImagePoint rest;  // the glyph's box is at (1, 0)
    } cases[] = {
        // Without a shadow element the record has no shadow offset.
        {{}, true, false, 6, 12, {4, 6}},
        {{{u"shadow", u"x", u"2"}, {u"shadow", u"y", u"3"}}, true, false, 8, 15, {5, 7}},
        {{{u"shadow", u"x", u"-2"}, {u"shadow", u"y", u"-1"}}, true, false, 8, 13, {3, 5}},
        // A face without bold draws the glyph twice, a pixel apart.
        {{{u"font", u"bold", u"true"}}, false, false, 7, 13, {4, 6}},
        {{{u"font", u"bold", u"true"}}, true, false, 6, 12, {4, 6}},
        {{}, true, true, 10, 16, {4, 6}},
        {{{u"border", u"color", u"255"}}, true, false, 10, 16, {4, 6}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const auto& c = cases[n];
        MessageFixture f;
        f.message.boldFace = c.boldFace;
        f.message.SetBordering(c.bordering);
        f.message.ReplaceCurrentStyle(*MakeStyle(c.style));
        f.message.ParseMessage(VWideString(u"A"));
        ASSERT_EQ(f.message.GetCharacterCount(), 1);
        EXPECT_EQ(f.Image(0).width, c.width);
        EXPECT_EQ(f.Image(0).height, c.height);
        EXPECT_EQ(f.Rest(0).x, c.rest.x);
        EXPECT_EQ(f.Rest(0).y, c.rest.y);
        EXPECT_EQ(f.Param(0).ptRevCenter.x, c.width / 2);
    }
}

std::uint32_t PixelAt(const ImageBuffer& image, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(image.pixels +
                                                  static_cast<std::ptrdiff_t>(y) * image.pitch)[x];
}

TEST(MessageLayout, ColourTagsPaintTextAndShadow) {
    MessageFixture f;
    f.message.ReplaceCurrentStyle(*MakeStyle({{u"shadow", u"x", u"1"},
                                              {u"shadow", u"y", u"1"},
                                              {u"shadow", u"color", u"0000FFH"},
                                              {u"shadow", u"transparency", u"0"}}));
    // The first character keeps the style's colours, the second takes red text only, the third
    // green text on a red shadow.
    f.message.ParseMessage(VWideString(u"a\\c;FF0000:b\\c;FF00;FF0000:c"));
    ASSERT_EQ(f.message.GetCharacterCount(), 3);
    const struct {
        std::uint32_t text;
        std::uint32_t shadow;
    } expected[] = {{0xFF000000, 0xFF0000FE}, {0xFFFE0000, 0xFF0000FE}, {0xFF00FE00, 0xFFFE0000}};
    for (std::int32_t i = 0; i < 3; ++i) {
        // The box's second column is fully covered (the ramp gives 254 of 255); the shadow shows
        // below its last row.
        EXPECT_EQ(PixelAt(f.Image(i), 1, 0), expected[i].text) << i;
        EXPECT_EQ(PixelAt(f.Image(i), 2, 12), expected[i].shadow) << i;
        EXPECT_EQ(PixelAt(f.Image(i), 0, 12), 0u) << i;
    }
}

TEST(MessageLayout, RepeatedCharactersLookTheSameUntilTheStyleChanges) {
    MessageFixture f;
    f.message.SetTextColors(0x00FF00, nullptr);
    // Drawn once and found again for the second "a"; a colour tag or the outline switch draws anew,
    // and switching back finds each earlier drawing as it was.
    f.message.ParseMessage(VWideString(u"aa\\c;FF0000:a"));
    f.message.SetBordering(true);
    f.message.ParseMessage(VWideString(u"a"));
    f.message.SetBordering(false);
    f.message.ParseMessage(VWideString(u"a\\c;00FF00:a"));
    ASSERT_EQ(f.message.GetCharacterCount(), 6);
    EXPECT_EQ(PixelAt(f.Image(0), 1, 0), 0xFF00FE00u);
    EXPECT_EQ(PixelAt(f.Image(1), 1, 0), 0xFF00FE00u);
    EXPECT_EQ(PixelAt(f.Image(2), 1, 0), 0xFFFE0000u);
    EXPECT_EQ(f.Image(3).width, 10);
    EXPECT_EQ(PixelAt(f.Image(3), 3, 2), 0xFFFE0000u);
    EXPECT_EQ(f.Image(4).width, f.Image(2).width);
    EXPECT_EQ(PixelAt(f.Image(4), 1, 0), 0xFFFE0000u);
    EXPECT_EQ(f.Image(5).width, f.Image(0).width);
    EXPECT_EQ(PixelAt(f.Image(5), 1, 0), 0xFF00FE00u);
}

TEST(MessageLayout, AttachedStyleRestoresColoursSizeAndLineHeight) {
    MessageFixture f;
    VFormResourceManager source;
    auto style = MakeStyle(
        {{u"text", u"color", u"0000FFH"}, {u"font", u"size", u"24"}, {u"arrange", u"line_height", u"30"}});
    style->SetTag(u"style");
    style->SetString(u"id", u"talk");
    source.DeclareStyle(*style);
    f.message.SetStyleSource(&source);
    ASSERT_TRUE(f.message.AttachStyle(VWideString(u"talk")));
    EXPECT_EQ(f.message.GetRealizedStyle().font.lfHeight, 24);
    f.message.ParseMessage(VWideString(u"\\c;FF0000:\\s;+8:\\h;+2:a"));
    EXPECT_EQ(f.message.GetRealizedStyle().textColor, 0xFF0000u);
    EXPECT_EQ(f.message.GetRealizedStyle().font.lfHeight, 32);
    EXPECT_EQ(f.message.GetRealizedStyle().lineHeight, 32);
    f.message.ParseMessage(VWideString(u"\\c:\\s:\\h:b"));
    EXPECT_EQ(f.message.GetRealizedStyle().textColor, 0x0000FFu);
    EXPECT_EQ(f.message.GetRealizedStyle().font.lfHeight, 24);
    EXPECT_EQ(f.message.GetRealizedStyle().lineHeight, 30);
    // An unknown style name changes nothing.
    EXPECT_EQ(f.message.SetFontStyle(VWideString(u"none")), 1);
    EXPECT_EQ(f.message.SetFontStyle(VWideString()), 0);
}

TEST(MessageLayout, InlineImagesSitOnTheLineAsOneCharacter) {
    MessageFixture f;
    VFormResourceManager source;
    auto picture = std::make_unique<VZRImage>();
    ASSERT_NE(picture->CreateImage(kImageFormatAlphaRGB, 10, 20, 32, 0), nullptr);
    ImageFill(picture->GetImage(), 0xFF00FF00);
    source.AddResource(VWideString(u"face"), std::move(picture));
    f.message.SetStyleSource(&source);
    f.message.SetDefaultSpeed(10, 0, 256);
    // An unknown id shows nothing; the image's bottom sits on the line's bottom.
    EXPECT_EQ(f.message.ParseMessage(VWideString(u"a\\x;face:\\x;none:b")), 18);
    ASSERT_EQ(f.message.GetCharacterCount(), 3);
    EXPECT_EQ(f.Image(1).width, 10);
    EXPECT_EQ(f.Rest(1).x, 13);
    EXPECT_EQ(f.Rest(1).y, 6);
    EXPECT_EQ(f.Rest(2).x, 22);
    EXPECT_EQ(f.message.GetCharacter(2)->m_nStartTime, 20);
    // The character holds its own copy: the skin may let its image go.
    source.DeleteContents();
    EXPECT_EQ(f.Image(1).width, 10);
}

}  // namespace
