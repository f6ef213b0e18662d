// What a skin reports through OnError: one broken description per case, loaded and its form
// "f" built; every other item and control goes on being loaded and built.
#include <gtest/gtest.h>

#include <string>

#include "graphics/animation/vzr_animation.h"
#include "tests/sprite/skin_fixtures.h"

namespace {

// Resources, styles and a form without its background that every case may use beside its own.
std::string Skin(const std::string& resources, const std::string& form) {
    // Both arguments are spliced in as raw markup: resources goes after image "a" in the resource
    // tag, form inside window "f". Style "frame" holds an image and style "bare" holds nothing, so
    // a case can name a usable style or an empty one. Page "broken" names a background that is not
    // declared, which shows once a case nests that page through an object tag.
    return R"~(<?xml version="1.0" encoding="shift_jis"?><skin><resource><image id="a" src="a.bmp"/>)~" +
           resources +
           R"~(</resource><declare_style><f id="frame"><image pane="a"/></f><f id="bare"/></declare_style>)~" +
           R"~(<window id="f">)~" + form + R"~(</window><page id="broken" bg="nope"/></skin>)~";
}

// Loads the description, builds form "f" if it is found and hands back what was reported on the
// way. The archive holds one readable 4 × 4 bitmap and junk.bmp, which exists but holds text; that
// separates "cannot be opened" from "cannot be read".
std::vector<std::string> Messages(const std::string& description) {
    LoadedSkin loaded(
        SkinArchive(description.c_str(), {FileItem("a.bmp", kJVKOPEncodingRaw, SolidBitmap(4, 4, 0x808080)),
                                          FileItem("junk.bmp", kJVKOPEncodingRaw, TextEntry("no image"))}));
    // A null result means the load succeeded: a resource that fails is reported as a message and
    // does not fail the skin.
    EXPECT_EQ(loaded.result, nullptr);
    RecordingSkin& skin = loaded.skin;
    if (const VDescription* page = skin.FindPage(VWideString(u"f"))) {
        // The form is declared after the skin and in an inner block, so it is destroyed while the
        // skin still exists.
        VSpriteInterface form;
        // Controls are built only when the page itself gave 0.
        if (skin.CreateFormPage(&form, *page) == 0) skin.CreateControls(&form, *page);
        // The depth has to be back at 0 after a failed nested page too, as in the cases with an
        // object tag.
        EXPECT_EQ(skin.GetNestingDepth(), 0);
    }
    // Returned by value, because the skin that collected the messages ends with this function.
    return skin.errors;
}

}  // namespace

TEST(SkinMessages, EveryProblemIsReportedWithItsText) {
    // The sources are raw strings and the expected texts are not, so "..\\a.bmp" on the right is
    // the single backslash of the left. A tag without a style attribute is reported with an empty
    // name, which leaves two spaces after the colon. RECT takes x, y, width and height:
    // RECT(1,2,3) is one number short, and RECT(4,0,2,2) starts at column 4 of an image whose last
    // column is 3.
    const struct {
        std::string resources;
        std::string form;
        std::vector<std::string> messages;
    } cases[] = {
        {R"~(<image id="m" src="missing.bmp"/>)~", "", {"image タグ : missing.bmp を開けませんでした。"}},
        {R"~(<image id="j" src="junk.bmp"/>)~", "", {"image タグ : junk.bmp を読み込めませんでした。"}},
        {R"~(<image id="up" src="..\a.bmp"/>)~", "", {"image タグ : ..\\a.bmp を開けませんでした。"}},
        {R"~(<sound id="s" src="none.wav"/>)~", "", {"sound タグ : none.wav を開けませんでした。"}},
        {R"~(<sound id="s" src="junk.bmp"/>)~", "", {"sound タグ : junk.bmp を読み込めませんでした。"}},
        {R"~(<sound id="s" src="junk.bmp" way="static"/>)~",
         "",
         {"sound タグ : junk.bmp を読み込めませんでした。"}},
        {R"~(<sound id="s" src="junk.bmp" way="dynamic"/>)~",
         "",
         {"sound タグ : junk.bmp を読み込めませんでした。"}},
        {"", R"~(<image rsrc="nope"/>)~", {"image タグ : nope"}},
        {"", R"~(<image rsrc="a:RECT(1,2,3)"/>)~", {"image タグ : a:RECT(1,2,3)"}},
        {"",
         R"~(<image rsrc="a:RECT(4,0,2,2)"/>)~",
         {"image タグ : a:RECT(4,0,2,2) 矩形が画像サイズを超えています。"}},
        {"", R"~(<static_frame style="nostyle"/>)~", {"static_frame : nostyle スタイルが見つかりません。"}},
        {"", R"~(<static_text style="nostyle"/>)~", {"static_text : nostyle スタイルが見つかりません。"}},
        {"", R"~(<progress_bar style="nostyle"/>)~", {"progress_bar : nostyle スタイルが見つかりません。"}},
        {"", R"~(<button/>)~", {"button :  スタイルが見つかりません。"}},
        {"", R"~(<static_frame style="bare"/>)~", {"static_frame スタイル : image タグが見つかりません。"}},
        {"", R"~(<object style="nopage"/>)~", {"object : nopage ページ識別子が見つかりません。"}},
        {"", R"~(<object style="broken"/>)~", {"nope画像リソースが見つかりません。"}},
        {"", R"~(<scroll_bar style="frame"/>)~", {"scroll_bar スタイル : normal タグが見つかりません。"}},
        {"", R"~(<edit_text style="nowhere"/>)~", {"edit_text : nowhere スタイルが見つかりません。"}},
        {"", R"~(<list_view style="nowhere"/>)~", {"list_view : nowhere スタイルが見つかりません。"}},
        {"", R"~(<combo_list/>)~", {"combo_list :  スタイルが見つかりません。"}},
        // Nothing is said of tags that ask for no control, nor of a good frame beside a bad one.
        {"",
         R"~(<label><command/></label><static_frame style="frame"/><image rsrc="x"/>)~",
         {"image タグ : x"}},
    };
    // The whole vectors are compared, so an additional message, a missing one or another order
    // fails the case. The markup is printed to tell which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(Messages(Skin(c.resources, c.form)), c.messages) << c.resources << c.form;
}

// Unlike a bad control, a bad background makes CreateFormPage itself return 1.
TEST(SkinMessages, AMissingBackgroundFailsTheForm) {
    LoadedSkin loaded(SkinArchive(R"~(<skin><page id="p" bg="nope:RECT(0,0,1,1)"/></skin>)~"));
    VSpriteInterface form;
    EXPECT_EQ(loaded.skin.CreateFormPage(&form, *loaded.skin.FindPage(VWideString(u"p"))), 1);
    // The message quotes the bg attribute as written, with its RECT part, and not just the name
    // that was looked up.
    EXPECT_EQ(loaded.skin.errors,
              (std::vector<std::string>{"nope:RECT(0,0,1,1)画像リソースが見つかりません。"}));
}

// The resource stays registered under its ID after the failed load, so later lookups of "m" still
// find an image.
TEST(SkinMessages, AFailedImageStandsAsABlankImage) {
    LoadedSkin loaded(
        SkinArchive(R"~(<skin><resource><image id="m" src="missing.bmp"/></resource></skin>)~"));
    // The cast goes by the class name and gives null for another kind of resource, hence the
    // assertion before the pointer is used.
    const auto* blank =
        TZKDynamicCast<VZRAnimation>(loaded.skin.FindResource(VWideString(u"m")), "VZRAnimation");
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(blank->GetImage(), nullptr);
    EXPECT_EQ(blank->GetImage()->width, 16);
    EXPECT_EQ(blank->GetImage()->height, 16);
    EXPECT_EQ(blank->GetImage()->formatType, 0x04000001u);
}
