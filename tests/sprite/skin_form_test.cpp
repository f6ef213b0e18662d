// Forms built from a skin: the form's image and background, its controls in document order with
// their ids, places and attribute bits, image references, and nested forms up to their limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "sprite/animation/animation_sprite.h"
#include "sprite/button/button_sprite.h"
#include "sprite/edit/text_edit_sprite.h"
#include "sprite/list/list_view_sprite.h"
#include "sprite/progress/progress_bar_sprite.h"
#include "sprite/progress/static_frame_sprite.h"
#include "sprite/scroll/scroll_bar_sprite.h"
#include "sprite/text/static_text_sprite.h"
#include "tests/sprite/skin_fixtures.h"

namespace {

// A 6 × 4 image whose pixel (x, y) is 0x0X0Y00 + 0x10, so that every pixel tells where it lies.
std::uint32_t Where(std::int32_t x, std::int32_t y) {
    // Each coordinate has a byte of its own, which holds while both stay below 256: pixel (5, 2)
    // is 0x050210. The low byte keeps even pixel (0, 0), 0x000010, apart from plain black.
    return static_cast<std::uint32_t>(x << 16 | y << 8 | 0x10);
}

// The tilde in the raw string's delimiter is needed because the text itself contains a parenthesis
// followed by a quote, as in RECT(0,0,1,1)", which would end a plain raw string. The forms "self"
// and "fan" contain objects that name their own form, so only the manager's limits end their
// building.
constexpr char kForms[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource><image id="grid" src="grid.bmp"/><image id="bar" src="bar.bmp"/></resource>
  <declare_style>
    <s id="frame"><image upper_left="grid:RECT(0,0,1,1)" pane="grid:RECT(1,1,1,1)"/></s>
    <s id="label"><arrange line_height="16"/></s>
    <s id="meter"><arrange type="horz"/><frame left="bar" right="bar" way="bar"/><bar left="bar" right="bar" way="bar"/></s>
    <s id="check"><arrange type="check"/><normal image="grid"/></s>
  </declare_style>
  <window id="main" x="7" y="9">
    <image id="whole" rsrc="grid" x="1" y="2" group="false" tab_stop="true"/>
    <image id="part" rsrc=" grid: RECT ( 2 , 1 , 0100B , 2 ) "><command><basic_flag hit_transparency="true"/></command></image>
    <static_frame id="panel" style="frame" width="3" height="3" x="20" y="0"/>
    <static_text id="text" style="label" text="Hello" width="40" height="16"/>
    <progress_bar id="meter" style="meter" width="30"/>
    <button id="box" style="check" width="12" height="10"/>
    <unknown id="nothing"><command/></unknown>
    <image id="broken" rsrc="none"/>
  </window>
  <page id="backed" bg="grid"/>
  <page id="cut" bg="grid:RECT(1,1,4,8)" width="99" height="99"/>
  <page id="self" width="8" height="8"><object id="inner" style="self" x="1"/></page>
  <page id="fan" width="2" height="2"><object style="fan"/><object style="fan"/></page>
</skin>)~";

// The control as its class, or null.
template <typename Control>
Control* As(VSprite* sprite, const char* className) {
    // The class is given twice, as a type and as a name, and the compiler cannot check that the
    // two agree: change both together.
    return TZKDynamicCast<Control>(sprite, className);
}

// One entry is coded and the other stored raw, so the tests built on this skin depend on both ways
// of reading an image.
struct FormSkin : LoadedSkin {
    FormSkin()
        : LoadedSkin(
              SkinArchive(kForms, {FileItem("grid.bmp", kJVKOPEncodingCode, BitmapEntry(6, 4, Where)),
                                   FileItem("bar.bmp", kJVKOPEncodingRaw, SolidBitmap(2, 5, 0x00FF00))})) {}
    // Gives the resource the manager itself holds, so that a test can compare addresses and tell a
    // shared animation from a copied part.
    VZRAnimation* Resource(const char16_t* id) {
        return TZKDynamicCast<VZRAnimation>(skin.FindResource(VWideString(id)), "VZRAnimation");
    }
};

}  // namespace

// Builds "main" once and then checks the form, the order of its controls and each control in turn.
// A missing control ends the test at its ASSERT, before the pointer is used.
TEST(SkinForm, ControlsFollowTheDocument) {
    FormSkin skin;
    ASSERT_EQ(skin.result, nullptr);
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"main", &form), 0);
    // The whole list is compared, so this also proves that the element with the unknown tag is
    // passed over without a message. An image whose resource is missing costs only that control:
    // Build still returned 0.
    EXPECT_EQ(skin.skin.errors, (std::vector<std::string>{"image タグ : none"}));
    EXPECT_EQ(std::u16string(form.GetID().GetText()), u"main");
    ASSERT_NE(form.GetImage(), nullptr);
    // "main" gives no width, height or background, so these are the size and the filled background
    // that a form gets by default.
    EXPECT_EQ(form.GetImage()->width, 128);
    EXPECT_EQ(form.GetImage()->height, 128);
    EXPECT_TRUE(form.IsBackFill());
    ImagePoint at{};
    form.GetPosition(&at);
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(at.y, 9);

    // Six controls, the first declared in front.
    const char16_t* ids[] = {u"whole", u"part", u"panel", u"text", u"meter", u"box"};
    // The window has eight child elements. The unknown one and the image with the missing resource
    // make no sprite and leave no gap, so the indices run from 0 to 5 without a break.
    ASSERT_EQ(form.GetSpriteCount(), 6);
    for (std::int32_t i = 0; i < 6; ++i) {
        auto* control = VSpriteInterfaceCast(form.GetSpriteAt(i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(std::u16string(control->GetID().GetText()), ids[i]);
        EXPECT_TRUE(control->IsVisible());
    }
    auto* whole = As<VAnimationSprite>(form.FindSpriteByID(VWideString(u"whole"), false), "VAnimationSprite");
    ASSERT_NE(whole, nullptr);
    whole->GetPosition(&at);
    EXPECT_EQ(at.x, 1);
    EXPECT_EQ(at.y, 2);
    // The element turns the group start off and the tab stop on, the reverse of what "part" shows
    // for an element that names neither. Masking with both bits proves that one is set and the
    // other clear.
    EXPECT_EQ(whole->GetAttributeFlags() & (kAttributeGroupStart | kAttributeTabStop), kAttributeTabStop);
    // Without a rectangle the control plays the resource itself.
    EXPECT_EQ(whole->GetAnimation(), skin.Resource(u"grid"));

    // With one, it holds its own copy of that part, and its command was applied.
    auto* part = As<VAnimationSprite>(form.FindSpriteByID(VWideString(u"part"), false), "VAnimationSprite");
    ASSERT_NE(part, nullptr);
    // A control showing a cut-out part has an image and no animation, so code that handles image
    // controls has to expect either form.
    EXPECT_EQ(part->GetAnimation(), nullptr);
    ASSERT_NE(part->GetImage(), nullptr);
    // The reference has spaces around its parts and the width 0100B, which is binary for 4. The
    // part therefore starts at (2, 1) and is 4 × 2.
    EXPECT_EQ(part->GetImage()->width, 4);
    EXPECT_EQ(part->GetImage()->height, 2);
    // The last pixel of the part, (3, 1), comes from (2 + 3, 1 + 1) = (5, 2) of the grid, so a
    // wrong origin or a wrong row order would show here. The mask leaves the alpha byte out of the
    // comparison.
    EXPECT_EQ(ImageGetPixel(part->GetImage(), 3, 1) & 0xFFFFFFu, Where(5, 2));
    EXPECT_FALSE(part->IsBackFill());
    EXPECT_NE(part->GetAttributeFlags() & kAttributeHitTransparency, 0u);
    // Neither attribute is written on this element, so a control starts a group and is no tab stop
    // unless the skin says otherwise.
    EXPECT_EQ(part->GetAttributeFlags() & (kAttributeGroupStart | kAttributeTabStop), kAttributeGroupStart);

    auto* panel =
        As<VStaticFrameSprite>(form.FindSpriteByID(VWideString(u"panel"), false), "VStaticFrameSprite");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetImage(), nullptr);
    // Both style pieces are one pixel in size: the corner is taken from the grid's (0, 0) and the
    // pane from its (1, 1). In the 3 × 3 panel the pane begins right after the corner, at (1, 1).
    EXPECT_EQ(ImageGetPixel(panel->GetImage(), 0, 0) & 0xFFFFFFu, Where(0, 0));
    EXPECT_EQ(ImageGetPixel(panel->GetImage(), 1, 1) & 0xFFFFFFu, Where(1, 1));

    auto* text = As<VStaticTextSprite>(form.FindSpriteByID(VWideString(u"text"), false), "VStaticTextSprite");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text->GetText().GetText()), u"Hello");
    // The layout's right and bottom edges are inclusive: a width of 40 starting at 0 ends at 39,
    // and a height of 16 ends at 15.
    EXPECT_EQ(text->GetStyle().layout.right, 39);
    EXPECT_EQ(text->GetStyle().layout.bottom, 15);

    // A horizontal bar as long as the element's width, as high as its frame's way piece.
    auto* meter =
        As<VProgressBarSprite>(form.FindSpriteByID(VWideString(u"meter"), false), "VProgressBarSprite");
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(meter->GetImage(), nullptr);
    // The length comes from the element, while the thickness is the 5 rows of bar.bmp. The 2-pixel
    // width of that image does not limit the length.
    EXPECT_EQ(meter->GetImage()->width, 30);
    EXPECT_EQ(meter->GetImage()->height, 5);

    // A check box takes the element's size.
    VButtonSprite* box = VButtonSpriteCast(form.FindSpriteByID(VWideString(u"box"), false));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), kButtonCheck);
    ASSERT_NE(box->GetImage(), nullptr);
    EXPECT_EQ(box->GetImage()->width, 12);
    EXPECT_EQ(box->GetImage()->height, 10);
}

// Compares a background that is a whole image with one that is a cut-out, as the two reach the
// form in different ways: the first as a shared animation, the second as an image of its own.
TEST(SkinForm, ABackgroundImageMakesTheFormItsSize) {
    FormSkin skin;
    VSpriteInterface backed;
    ASSERT_EQ(skin.Build(u"backed", &backed), 0);
    ASSERT_NE(backed.GetImage(), nullptr);
    EXPECT_EQ(backed.GetImage()->width, 6);
    EXPECT_EQ(backed.GetImage()->height, 4);
    EXPECT_FALSE(backed.IsBackFill());
    // The background is itself a sprite and takes index 0. Code that walks a form's sprites by
    // index meets it before the declared controls.
    auto* background = As<VAnimationSprite>(backed.GetSpriteAt(0), "VAnimationSprite");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(std::u16string(background->GetID().GetText()), u"ID_BG");
    EXPECT_EQ(background->GetAnimation(), skin.Resource(u"grid"));

    // A rectangle reaching past the image: the form is the part inside it.
    VSpriteInterface cut;
    ASSERT_EQ(skin.Build(u"cut", &cut), 0);
    ASSERT_NE(cut.GetImage(), nullptr);
    // The rectangle asks for 4 × 8 from (1, 1). Four columns fit into the 6 of the grid, but only
    // rows 1 to 3 exist, so the height becomes 3. The element's own 99 × 99 is overruled by the
    // background.
    EXPECT_EQ(cut.GetImage()->width, 4);
    EXPECT_EQ(cut.GetImage()->height, 3);
    auto* clip = As<VAnimationSprite>(cut.GetSpriteAt(0), "VAnimationSprite");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetImage(), nullptr);
    EXPECT_EQ(clip->GetImage()->width, 4);
    // The clipped part still starts at the rectangle's corner, so its first pixel is the grid's
    // (1, 1), 0x010110.
    EXPECT_EQ(ImageGetPixel(clip->GetImage(), 0, 0) & 0xFFFFFFu, Where(1, 1));
    // Cutting a rectangle down to the image is normal handling and leaves no message.
    EXPECT_TRUE(skin.skin.errors.empty()) << (skin.skin.errors.empty() ? "" : skin.skin.errors[0]);
}

TEST(SkinForm, ImageReferencesResolveToTheirRectangles) {
    FormSkin skin;
    // Each row gives a reference, whether it resolves, the size of the result and the grid pixel
    // expected at its top left. RECT takes x, y, width and height and is clipped on all sides:
    // (-1, -1, 3, 3) covers columns and rows -1 to 1, of which 0 and 1 remain, so the result is 2
    // × 2. Text after the colon that is not the word RECT gives the whole image, but a RECT with a
    // missing number or parenthesis gives none.
    const struct {
        const char16_t* reference;
        bool found;
        std::int32_t width, height;
        std::uint32_t topLeft;
    } cases[] = {
        {u"grid", true, 6, 4, Where(0, 0)},
        {u"grid:", true, 6, 4, Where(0, 0)},
        {u"  grid:RECTANGLE", true, 6, 4, Where(0, 0)},
        {u"grid:RECT(1,2,3,1)", true, 3, 1, Where(1, 2)},
        {u"grid:RECT(-1,-1,3,3)", true, 2, 2, Where(0, 0)},
        {u"grid:RECT(5,3,100000,100000)", true, 1, 1, Where(5, 3)},
        {u"grid:RECT(1H,0,2,2)", true, 2, 2, Where(1, 0)},
        {u"grid:RECT(1,2,3)", false, 0, 0, 0},
        {u"grid:RECT 1,2,3,4", false, 0, 0, 0},
        {u"grid:RECT(1,2,3,4", false, 0, 0, 0},
        {u"Grid", false, 0, 0, 0},
        {u"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The holder is cleared for each row, so that nothing left by the row before can pass for
        // a result.
        ImageBufferInfo holder{};
        const ImageBufferInfo* image = skin.skin.GetImageResource(VWideString(c.reference), &holder);
        // Narrowing each character to a char loses nothing here, because the references in the
        // table are plain ASCII.
        const std::string label(c.reference, c.reference + std::char_traits<char16_t>::length(c.reference));
        ASSERT_EQ(image != nullptr, c.found) << label;
        // A row that expects no image ends here, since there is no size or pixel to read; the rows
        // after it still run.
        if (image == nullptr) continue;
        EXPECT_EQ(image->width, c.width) << label;
        EXPECT_EQ(image->height, c.height) << label;
        EXPECT_EQ(ImageGetPixel(image, 0, 0) & 0xFFFFFFu, c.topLeft) << label;
    }
}

// "self" contains one object whose style is "self" again, so each level opens exactly one more
// until the limit stops it.
TEST(SkinForm, NestedFormsStopAtSixteenLevels) {
    FormSkin skin;
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"self", &form), 0);
    // Reaching the limit is reported once and does not fail the build, which returned 0 with the
    // levels made so far.
    EXPECT_EQ(skin.skin.errors, (std::vector<std::string>{"object : ネスト回数が１６回を超えました。"}));
    // The depth has to be back at 0 after a build that hit the limit; a level left counted would
    // shorten the nesting allowed to the next form.
    EXPECT_EQ(skin.skin.GetNestingDepth(), 0);
    std::int32_t levels = 0;
    // Follows the first sprite of each form downwards and stops at the form that has none. The
    // outermost form is not counted, so 16 means sixteen forms below it.
    for (VSpriteInterface* level = &form; level->GetSpriteCount() != 0; ++levels) {
        level = VSpriteInterfaceCast(level->GetSpriteAt(0));
        ASSERT_NE(level, nullptr);
        // A nested form takes its id and place from the object element that asks for it, not from
        // the page it is built from.
        EXPECT_EQ(std::u16string(level->GetID().GetText()), u"inner");
        ImagePoint at{};
        level->GetPosition(&at);
        EXPECT_EQ(at.x, 1);
    }
    EXPECT_EQ(levels, 16);
}

namespace {

// The form and every form nested in it.
std::int32_t CountForms(const VSpriteInterface& form) {
    std::int32_t count = 1;
    // Adds up the subtrees, so a form holding two empty forms gives 1 + 1 + 1 = 3. The result of
    // the cast is used unchecked: call this only on forms whose sprites are all forms, as in
    // "fan".
    for (std::int32_t i = 0; i < form.GetSpriteCount(); ++i)
        count += CountForms(*VSpriteInterfaceCast(form.GetSpriteAt(i)));
    return count;
}

}  // namespace

// The level limit alone is not enough here. With two objects in each form, sixteen levels would
// make 2 + 4 + ... + 65536 = 131070 nested forms, so a limit on their number must end the building
// first.
TEST(SkinForm, FormsNamingEachOtherTwiceStopAtTheirBudget) {
    FormSkin skin;
    VSpriteInterface form;
    // Running out of the budget is only reported; the form is still built and usable.
    ASSERT_EQ(skin.Build(u"fan", &form), 0);
    // Each of the two outermost objects holds at most its budget of forms.
    EXPECT_LE(CountForms(form), 1 + 2 * kMaxNestedForms);
    // The lower bound shows that the budget is nearly used up by both outermost objects. Without
    // it a build that gave up after a few forms would pass too.
    EXPECT_GT(CountForms(form), 2 * kMaxNestedForms - 16);
    // The message is searched for instead of comparing the whole list, so other messages and
    // repeats of this one are allowed.
    EXPECT_NE(std::find(skin.skin.errors.begin(), skin.skin.errors.end(),
                        "object : 入れ子のフォームが多すぎます。"),
              skin.skin.errors.end());
    // The depth must also return to 0 when building stops at the budget and not at the level
    // limit.
    EXPECT_EQ(skin.skin.GetNestingDepth(), 0);
}

// A text edit takes the element's size over its style's, and the element's text.
TEST(SkinForm, ATextEditTakesTheElementsSizeAndText) {
    // The style's frame has no pieces, so it adds nothing to the size, and any larger size seen
    // below has to come from the element.
    LoadedSkin skin(SkinArchive(R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <declare_style><s id="edit"><frame/><edit top="2" bottom="17"/></s></declare_style>
  <window id="main" width="64" height="64">
    <edit_text id="name" style="edit" width="40" height="20" text="Qurello"/>
    <edit_text id="plain" style="edit"/>
  </window>
</skin>)~",
                                {}));
    ASSERT_EQ(skin.result, nullptr);
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"main", &form), 0);
    EXPECT_TRUE(skin.skin.errors.empty()) << (skin.skin.errors.empty() ? "" : skin.skin.errors[0]);
    auto* name = As<VTextEditSprite>(form.FindSpriteByID(VWideString(u"name"), false), "VTextEditSprite");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetTextString(), u"Qurello");
    ASSERT_NE(name->GetImage(), nullptr);
    EXPECT_EQ(name->GetImage()->width, 40);
    EXPECT_EQ(name->GetImage()->height, 20);
    // Without a size of its own the edit keeps the style's (1 × 1 without frame pieces).
    auto* plain = As<VTextEditSprite>(form.FindSpriteByID(VWideString(u"plain"), false), "VTextEditSprite");
    ASSERT_NE(plain, nullptr);
    // An edit without a text attribute starts with an empty text, and building it leaves no
    // message.
    EXPECT_EQ(plain->GetTextString(), u"");
    ASSERT_NE(plain->GetImage(), nullptr);
    // The style's bottom of 17 does not make the image taller: the edit area alone gives the
    // sprite no size.
    EXPECT_EQ(plain->GetImage()->width, 1);
    EXPECT_EQ(plain->GetImage()->height, 1);
}

// A scroll bar is as long as the element's width says, its down arrow ends it, and "_VSB" after
// a control's id links it to that control.
TEST(SkinForm, AScrollBarTakesItsLengthAndTheControlItsIdNames) {
    // The four images all differ in width and height, so each expected number points to the image
    // it came from.
    LoadedSkin skin(SkinArchive(R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource><image id="t" src="t.bmp"/><image id="c" src="c.bmp"/><image id="up" src="up.bmp"/>
    <image id="down" src="down.bmp"/></resource>
  <declare_style>
    <s id="label"><arrange line_height="16"/></s>
    <s id="bar"><up_button><normal image="up"/></up_button><down_button><normal image="down"/></down_button>
      <normal bar="t" column="c"/><focus bar="t"/><tracking bar="t"/><disabled bar="t"/></s>
  </declare_style>
  <window id="main" width="64" height="128">
    <static_text id="list" style="label" width="40" height="40"/>
    <scroll_bar id="list_VSB" style="bar" width="100" x="50"/>
    <scroll_bar id="free" style="bar"/>
  </window>
</skin>)~",
                                {FileItem("t.bmp", kJVKOPEncodingRaw, SolidBitmap(6, 8, 0x0000FF)),
                                 FileItem("c.bmp", kJVKOPEncodingRaw, SolidBitmap(5, 30, 0x00FF00)),
                                 FileItem("up.bmp", kJVKOPEncodingRaw, SolidBitmap(12, 10, 0xFF0000)),
                                 FileItem("down.bmp", kJVKOPEncodingRaw, SolidBitmap(9, 14, 0xFFFF00))}));
    ASSERT_EQ(skin.result, nullptr);
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"main", &form), 0);
    EXPECT_TRUE(skin.skin.errors.empty()) << (skin.skin.errors.empty() ? "" : skin.skin.errors[0]);
    auto* linked =
        As<VScrollBarSprite>(form.FindSpriteByID(VWideString(u"list_VSB"), false), "VScrollBarSprite");
    ASSERT_NE(linked, nullptr);
    // The text before "_VSB" is "list", and the target is that very sprite of the same form.
    EXPECT_EQ(linked->GetTarget(), form.FindSpriteByID(VWideString(u"list"), false));
    ASSERT_NE(linked->GetImage(), nullptr);
    // The bar is vertical, yet its length is read from the width attribute: width="100" gives a
    // height of 100.
    EXPECT_EQ(linked->GetImage()->height, 100);
    ImagePoint down{};
    linked->GetNextArrow().GetPosition(&down);
    // The arrow is placed by its own height of 14, so it starts at 86 and its last row is 99, the
    // last row of the bar.
    EXPECT_EQ(down.y, 100 - 14);
    // Without a width the bar keeps the style's length, and nothing is linked.
    auto* free = As<VScrollBarSprite>(form.FindSpriteByID(VWideString(u"free"), false), "VScrollBarSprite");
    ASSERT_NE(free, nullptr);
    // The id "free" has no "_VSB" ending, so the bar works without a target.
    EXPECT_EQ(free->GetTarget(), nullptr);
    ASSERT_NE(free->GetImage(), nullptr);
    // The 30 rows are those of the column image c.bmp.
    EXPECT_EQ(free->GetImage()->height, 30);
}

// A list view takes the element's size, 16 × 16 without one.
TEST(SkinForm, AListViewTakesTheElementsSize) {
    // The style sets a line height of 12, which differs from the default size of 16, so the second
    // case also shows that the line height does not decide the size.
    LoadedSkin skin(SkinArchive(R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <declare_style><s id="rows"><arrange line_height="12"/><normal back_color="0x202020"/></s></declare_style>
  <window id="main" width="64" height="64">
    <list_view id="files" style="rows" width="48" height="36"/>
    <list_view id="small" style="rows"/>
  </window>
</skin>)~",
                                {}));
    ASSERT_EQ(skin.result, nullptr);
    VSpriteInterface form;
    ASSERT_EQ(skin.Build(u"main", &form), 0);
    EXPECT_TRUE(skin.skin.errors.empty()) << (skin.skin.errors.empty() ? "" : skin.skin.errors[0]);
    const struct {
        const char16_t* id;
        std::int32_t width, height;
    } cases[] = {{u"files", 48, 36}, {u"small", 16, 16}};
    for (const auto& c : cases) {
        VListViewSprite* list = VListViewSpriteCast(form.FindSpriteByID(VWideString(c.id), false));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->GetImage(), nullptr);
        EXPECT_EQ(list->GetImage()->width, c.width);
        EXPECT_EQ(list->GetImage()->height, c.height);
    }
}

// A built form keeps the skin that built it until its image goes.
TEST(SkinForm, AFormKeepsItsSkinUntilItsImageGoes) {
    FormSkin skin;
    ASSERT_EQ(skin.result, nullptr);
    // Declared after the skin and therefore destroyed before it, while the manager that the form
    // points to still exists. Keep this order wherever a form is built.
    VSpriteInterface form;
    EXPECT_EQ(form.GetFormResourceManager(), nullptr);
    ASSERT_EQ(skin.Build(u"backed", &form), 0);
    // The form refers to the manager itself and not to a copy.
    EXPECT_EQ(form.GetFormResourceManager(), &skin.skin);
    form.DeleteImage();
    // Deleting the image is enough to drop the link; the form itself lives on and could be built
    // again.
    EXPECT_EQ(form.GetFormResourceManager(), nullptr);
}
