// Combo lists built from a skin: a combo_list element makes a combo of the element's size from
// its style's parts, an undeclared style or a style without an edit makes none.
#include <gtest/gtest.h>

#include "sprite/combo/combo_list_sprite.h"
#include "tests/sprite/skin_fixtures.h"

TEST(SkinCombo, AComboListElementBuildsOneOfItsSize) {
    LoadedSkin skin(SkinArchive(R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource><image id="frame" src="frame.bmp"/><image id="drop" src="drop.bmp"/></resource>
  <declare_style>
    <s id="field"><frame left_image="frame:RECT(0,0,2,18)" right_image="frame:RECT(2,0,2,18)"
      text_way_image="frame:RECT(4,0,2,18)"/></s>
    <s id="pick"><arrange type="dropdown"/><edit_text style="field"/>
      <drop_button><normal image="drop"/></drop_button>
      <list_view><arrange line_height="12"/><normal back_color="0x202020"/></list_view></s>
    <s id="bare"><list_view><normal/></list_view></s>
  </declare_style>
  <window id="main" width="128" height="128">
    <combo_list id="choice" style="pick" width="80" height="60" x="4" y="6"/>
    <combo_list id="small" style="pick"/>
    <combo_list id="nothing" style="none"/>
    <combo_list id="noedit" style="bare"/>
  </window>
</skin>)~",
                                {FileItem("frame.bmp", kJVKOPEncodingRaw, SolidBitmap(6, 18, 0x0000FF)),
                                 FileItem("drop.bmp", kJVKOPEncodingRaw, SolidBitmap(14, 18, 0xFF0000))}));
    ASSERT_EQ(skin.result, nullptr);
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"main", &form), 0);
    EXPECT_EQ(skin.skin.errors, std::vector<std::string>{"combo_list : none スタイルが見つかりません。"});
    EXPECT_EQ(form.FindSpriteByID(VWideString(u"nothing"), false), nullptr);
    EXPECT_EQ(form.FindSpriteByID(VWideString(u"noedit"), false), nullptr);

    VComboListSprite* choice = VComboListSpriteCast(form.FindSpriteByID(VWideString(u"choice"), false));
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->IsVisible());
    ImagePoint at{};
    choice->GetPosition(&at);
    EXPECT_EQ(at.x, 4);
    EXPECT_EQ(at.y, 6);
    ASSERT_NE(choice->GetImage(), nullptr);
    EXPECT_EQ(choice->GetImage()->width, 80);
    EXPECT_EQ(choice->GetImage()->height, 60);
    EXPECT_EQ(choice->GetStyle().type, kComboDropDown);
    // The edit (2 + 2 · 32 + 2 wide) and the 14 × 18 drop button share the top 18 rows; the
    // list, closed, takes the 42 rows below.
    ASSERT_NE(choice->GetEdit(), nullptr);
    ASSERT_NE(choice->GetDropButton(), nullptr);
    ASSERT_NE(choice->GetList(), nullptr);
    EXPECT_EQ(choice->GetEdit()->GetImage()->width, 66);
    EXPECT_EQ(choice->GetEdit()->GetImage()->height, 18);
    choice->GetDropButton()->GetPosition(&at);
    EXPECT_EQ(at.x, 66);
    choice->GetList()->GetPosition(&at);
    EXPECT_EQ(at.y, 18);
    EXPECT_EQ(choice->GetList()->GetImage()->width, 80);
    EXPECT_EQ(choice->GetList()->GetImage()->height, 42);
    EXPECT_EQ(choice->GetList()->GetLineHeight(), 12);
    EXPECT_FALSE(choice->IsOpen());
    EXPECT_EQ(choice->GetListFrame(), nullptr);
    EXPECT_EQ(choice->GetListScrollBar(), nullptr);

    // Without a size of its own the combo is 16 × 16: the edit and the button fill it.
    VComboListSprite* small = VComboListSpriteCast(form.FindSpriteByID(VWideString(u"small"), false));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetImage()->width, 16);
    EXPECT_EQ(small->GetImage()->height, 16);
    EXPECT_EQ(small->GetList(), nullptr);
}
