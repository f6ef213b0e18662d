/*
 * Checks the parsers of the edit field and list view styles against small XML declarations.
 * ParseEdit wraps a body, registers three images and keeps skin, holders, style and result
 * together; the list view tests call their parser directly, as it takes no holders. The inputs set
 * apart an element that is absent, one present without its attributes and one with a value out of
 * range, since these can lead to different results.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "holders.h"
#include "sprite/style/style_parsers.h"

namespace {

// Keeps the skin and the holders next to the style because the style's image pointers lead into
// them; both have to live as long as the style is read.
struct ParsedEdit {
    std::unique_ptr<FakeSkin> skin;
    Holders holders;
    EditTextStyle style;
    std::int32_t result;
};

// Works on a heap object from the start, so the holders keep their address after parsing. A failed
// parse is passed on in the result rather than checked here, as one test expects it.
std::unique_ptr<ParsedEdit> ParseEdit(const std::string& body) {
    auto parsed = std::make_unique<ParsedEdit>();
    parsed->skin = std::make_unique<FakeSkin>(("<declare_style><e>" + body + "</e></declare_style>").c_str());
    parsed->skin->AddImage(u"l", 4, 20);
    parsed->skin->AddImage(u"r", 5, 22);
    parsed->skin->AddImage(u"w", 8, 18);
    parsed->result =
        ParseEditTextStyle(parsed->style, parsed->skin->Style(), *parsed->skin, parsed->holders.cursor);
    return parsed;
}

}  // namespace

TEST(EditTextStyle, SizeFromTheThreeFramePiecesElseOneByOne) {
    const struct {
        const char* frame;
        std::int32_t width, height;
    } cases[] = {
        {"<frame left_image='l' right_image='r' text_way_image='w'/>", 17, 22},
        {"<frame left_image='l' right_image='r' text_way_image='w:RECT(100,1)'/>", 109, 22},
        {"<frame left_image='l' right_image='r' text_way_image='missing'/>", 1, 1},
        {"<frame/>", 1, 1},
    };
    // The width is the sum of the three pieces and the height their maximum: 4 + 8 + 5 = 17 and
    // max(20, 18, 22) = 22; a middle piece 100 wide gives 109. One piece that resolves to nothing
    // drops the size to 1 × 1, although the other two are known.
    for (const auto& c : cases) {
        const auto parsed = ParseEdit(c.frame);
        ASSERT_EQ(parsed->result, 0) << c.frame;
        EXPECT_EQ(parsed->style.width, c.width) << c.frame;
        EXPECT_EQ(parsed->style.height, c.height) << c.frame;
        EXPECT_EQ(parsed->style.textTop, 0) << c.frame;
        EXPECT_EQ(parsed->style.textBottom, c.height - 1) << c.frame;
        // Three holders are taken in each case, even when the frame names no image or an image
        // needs no holder.
        EXPECT_EQ(parsed->holders.cursor.GetTakenCount(), 3u);
    }
}

TEST(EditTextStyle, CaretFontAndTextColoursWithTheirDefaultsAndBounds) {
    // Without a caret or font element their fields stay 0, while an empty element brings defaults,
    // such as interval 500 and font height 16 in the next block.
    const auto bare = ParseEdit("<frame/>");
    EXPECT_EQ(bare->style.multiline, 0);
    EXPECT_EQ(bare->style.caretInterval, 0);
    EXPECT_EQ(bare->style.font.lfHeight, 0);  // no font element: all zero
    EXPECT_EQ(bare->style.font.lfCharSet, 0);

    const auto defaults = ParseEdit("<arrange/><frame/><caret/><font/><edit/>");
    EXPECT_EQ(defaults->style.caretInterval, 500);
    EXPECT_EQ(defaults->style.caretColor, 500u);
    EXPECT_EQ(defaults->style.font.lfHeight, 16);
    EXPECT_EQ(defaults->style.font.lfCharSet, kDefaultCharSet);
    EXPECT_STREQ(defaults->style.font.lfFaceName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(defaults->style.textBottom, 0);

    const auto set = ParseEdit(
        "<arrange type='multiline'/><frame left_image='l' right_image='r' text_way_image='w'/>"
        "<caret width='2' height='-4' interval='99999999' color='0FF0000H'/>"
        "<font size='12' face='Alpha;Beta' bold='true'/><edit top='3' bottom='15' color='7' sel_color='8'/>");
    const EditTextStyle& style = set->style;
    EXPECT_EQ(style.multiline, 1);
    EXPECT_EQ(style.caretWidth, 2);
    // The negative height is raised to 0.
    EXPECT_EQ(style.caretHeight, 0);
    EXPECT_EQ(style.caretInterval, 60000);  // a minute at most
    EXPECT_EQ(style.caretColor, 0xFF0000u);
    EXPECT_EQ(style.font.lfHeight, 12);
    EXPECT_EQ(style.font.lfWeight, 700);
    EXPECT_STREQ(style.font.lfFaceName, "Alpha;Beta");  // an edit's face is no list
    EXPECT_TRUE(set->skin->queriedFaces.empty());
    EXPECT_EQ(style.textTop, 3);
    EXPECT_EQ(style.textBottom, 15);
    EXPECT_EQ(style.textColor, 7u);
    EXPECT_EQ(style.selectionColor, 8u);
}

TEST(EditTextStyle, AStyleWithoutFrameFails) {
    const auto parsed = ParseEdit("<caret/>");
    EXPECT_EQ(parsed->result, 1);
    EXPECT_EQ(parsed->skin->errors,
              std::vector<std::string>{"edit_text スタイル : frame タグが見つかりません。"});
}

TEST(ListViewStyle, RowStatesFallBackToNormal) {
    FakeSkin skin(
        "<declare_style><l><arrange type='sel_multiple' line_height='20'/><normal back_color='1'><text "
        "color='11'/>"
        "</normal><pushed back_color='3'><text color='33'/></pushed></l></declare_style>");
    ListViewStyle style;
    ASSERT_EQ(ParseListViewStyle(style, skin.Style(), skin), 0);
    EXPECT_EQ(style.multipleSelection, 1);
    EXPECT_EQ(style.lineHeight, 20);
    const std::uint32_t back[] = {1, 1, 3, 1};
    const std::uint32_t text[] = {11, 11, 33, 11};
    // Row 3, pushed_focus, takes the values of the normal row (1 and 11) even though a pushed row
    // is given, unlike the pushed_focus state of a button, which falls back to pushed.
    for (std::int32_t state = 0; state < kListRowStateCount; ++state) {
        EXPECT_EQ(style.states[state].backColor, back[state]) << state;
        EXPECT_EQ(style.states[state].textStyle.textColor, text[state]) << state;
        EXPECT_EQ(style.states[state].textStyle.shadowTransparency, kStyleInvisible) << state;
    }
}

TEST(ListViewStyle, ArrangeAndRequiredRows) {
    const struct {
        const char* body;
        std::int32_t result, multiple, lineHeight;
    } cases[] = {
        {"<normal/>", 0, 0, 0},  // no arrange: line height 0
        {"<arrange/><normal/>", 0, 0, 16},
        {"<arrange type='single' line_height='-7'/><normal/>", 0, 0, 0},
        {"<focus/><pushed/><pushed_focus/>", 1, 0, 0},  // no normal row to fall back to
        {"<normal/><focus/><pushed/><pushed_focus/>", 0, 0, 0},
    };
    for (const auto& c : cases) {
        FakeSkin skin((std::string("<declare_style><l>") + c.body + "</l></declare_style>").c_str());
        ListViewStyle style;
        EXPECT_EQ(ParseListViewStyle(style, skin.Style(), skin), c.result) << c.body;
        // A missing normal row shows in the return value alone, without a message, even when the
        // other three rows are there. The style is not examined after a failure.
        if (c.result != 0) {
            EXPECT_TRUE(skin.errors.empty()) << c.body;
            continue;
        }
        EXPECT_EQ(style.multipleSelection, c.multiple) << c.body;
        EXPECT_EQ(style.lineHeight, c.lineHeight) << c.body;
    }
}
