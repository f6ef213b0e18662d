/*
 * Checks how a combo list style is put together from five optional parts: edit field, drop button,
 * list, list frame and scroll bar. Each test wraps its parts in a declaration that FakeSkin reads,
 * then hands ParseComboListStyle the element, the skin for lookups and a store that supplies image
 * holders. The tests look at the type and parts found, the holder blocks used, where a part is
 * read from, and what a failing part does to the whole.
 */
#include <string>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "sprite/style/style_parsers.h"

namespace {

// The RECT sizes differ from part to part, 1 to 4 in these fragments. FakeSkin writes them into
// the holder, so two parts sharing one would both show the later size.
const char kEdit[] =
    "<edit_text><frame left_image='i:RECT(1,1)' right_image='i' text_way_image='i'/></edit_text>";
const char kButton[] = "<drop_button><normal image='i:RECT(2,2)'/></drop_button>";
const char kList[] = "<list_view><normal/></list_view>";
const char kFrame[] = "<list_frame><image pane='i:RECT(3,3)'/></list_frame>";
const char kScroll[] =
    "<list_scroll><normal bar='i:RECT(4,4)'/><focus bar='i'/><tracking bar='i'/><disabled "
    "bar='i'/></list_scroll>";

}  // namespace

TEST(ComboListStyle, TypeAndThePartsPresentEachWithItsOwnBlockOfHolders) {
    const struct {
        std::string body;
        std::int32_t type;
        std::uint32_t parts;
        std::size_t blocks;
    } cases[] = {
        {"", kComboList, 0, 0},
        {"<arrange type='combolist'/>", kComboList, 0, 0},
        {"<arrange type='dropdown'/>", kComboDropDown, 0, 0},
        {"<arrange/>", kComboListOnly, 0, 0},
        {"<arrange type='list'/>", kComboListOnly, 0, 0},
        {kEdit, kComboList, kComboEditText, 1},
        {std::string(kList) + kFrame, kComboList, kComboListView | kComboListFrame, 1},
        {std::string(kEdit) + kButton + kList + kFrame + kScroll, kComboList,
         kComboEditText | kComboDropButton | kComboListView | kComboListFrame | kComboListScroll, 4},
    };
    // The block counts show that the list view takes no holders: view and frame together need one
    // block, all five parts four. An arrange without a type gives kComboListOnly, no arrange at
    // all kComboList.
    for (const auto& c : cases) {
        FakeSkin skin(("<declare_style><c>" + c.body + "</c></declare_style>").c_str());
        skin.AddImage(u"i", 9, 9);
        VImageHolderStore holders;
        ComboListStyle style;
        ASSERT_EQ(ParseComboListStyle(style, skin.Style(), skin, holders), 0) << c.body;
        EXPECT_EQ(style.type, c.type) << c.body;
        EXPECT_EQ(style.parts, c.parts) << c.body;
        EXPECT_EQ(holders.GetBlockCount(), c.blocks) << c.body;
        // Just the case with all five parts goes on, so the images read below are expected to
        // exist.
        if ((c.parts & kComboListScroll) == 0) continue;
        // The parts' rectangles went to distinct holders.
        EXPECT_EQ(style.edit.frameLeft->width, 1);
        EXPECT_EQ(style.dropButton.images[0]->width, 2);
        EXPECT_EQ(style.listFrame.images[kFramePane]->width, 3);
        EXPECT_EQ(style.listScroll.thumbImages[0]->width, 4);
    }
}

TEST(ComboListStyle, APartMayNameADeclaredStyle) {
    // A part without a style name is read from its own element, even when some style was
    // declared without an id.
    FakeSkin skin(
        "<declare_style><c><edit_text style='edit'/><list_view style='missing'><normal "
        "back_color='5'/></list_view>"
        "<drop_button><normal/></drop_button></c><e id='edit'><frame/><caret interval='250'/></e>"
        "<b><arrange type='check'/></b></declare_style>");
    VImageHolderStore holders;
    ComboListStyle style;
    ASSERT_EQ(ParseComboListStyle(style, skin.Style(), skin, holders), 0);
    // Read from the element with the id "edit"; the list view names an undeclared style and falls
    // back to its own element.
    EXPECT_EQ(style.edit.caretInterval, 250);
    EXPECT_EQ(style.list.states[0].backColor, 5u);
    EXPECT_EQ(style.dropButton.type, kButtonImage);
}

TEST(ComboListStyle, AFailingPartFailsTheWholeStyleAtOnce) {
    const struct {
        std::string body;
        std::vector<std::string> errors;
    } cases[] = {
        {"<edit_text/>" + std::string(kScroll), {"edit_text スタイル : frame タグが見つかりません。"}},
        {"<list_frame/><list_scroll/>", {"static_frame スタイル : image タグが見つかりません。"}},
        {"<list_view/><list_frame/>", {}},
        {"<list_scroll><normal bar='i'/></list_scroll>",
         {"scroll_bar スタイル : focus タグが見つかりません。"}},
    };
    // Parsing ends at the first failure: with frame and scroll bar both incomplete, the frame's
    // message stands alone. A list view without a normal row fails with no message.
    for (const auto& c : cases) {
        FakeSkin skin(("<declare_style><c>" + c.body + "</c></declare_style>").c_str());
        skin.AddImage(u"i", 9, 9);
        VImageHolderStore holders;
        ComboListStyle style;
        EXPECT_EQ(ParseComboListStyle(style, skin.Style(), skin, holders), 1) << c.body;
        EXPECT_EQ(skin.errors, c.errors) << c.body;
    }
}
