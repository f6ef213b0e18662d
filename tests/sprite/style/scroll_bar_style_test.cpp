/*
 * Parses scroll bar styles from XML fragments and checks the direction, the size, the start of the
 * track, the arrow buttons and the images of the thumb states. ParseBar wraps a fragment into a
 * declared style, registers four images of different sizes and returns the skin, holders, record
 * and result together. The tests then read the record, and for failing input the one message left
 * in the skin.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "holders.h"
#include "sprite/style/style_parsers.h"

namespace {

// Thumb states with bar images "t" (6 × 8) and, for the normal state, column image "c" (5 × 30).
const std::string kThumbs =
    "<normal bar='t' column='c'/><focus bar='t'/><tracking bar='t:RECT(4,4)'/><disabled bar='t'/>";

// The record points to images in the holders' storage as well as in the skin, so both have to live
// as long as the style and stay at one address. Returning the whole bundle through a pointer
// ensures that.
struct ParsedBar {
    std::unique_ptr<FakeSkin> skin;
    Holders holders;
    ScrollBarStyle style;
    std::int32_t result;
};

// Declarations follow the parsed element as siblings, which lets a test declare a button style by
// id outside the scroll bar itself.
std::unique_ptr<ParsedBar> ParseBar(const std::string& body, const std::string& declarations = "") {
    auto parsed = std::make_unique<ParsedBar>();
    parsed->skin = std::make_unique<FakeSkin>(
        ("<declare_style><s>" + body + "</s>" + declarations + "</declare_style>").c_str());
    parsed->skin->AddImage(u"t", 6, 8);
    parsed->skin->AddImage(u"c", 5, 30);
    parsed->skin->AddImage(u"up", 12, 10);
    parsed->skin->AddImage(u"down", 9, 14);
    parsed->result =
        ParseScrollBarStyle(parsed->style, parsed->skin->Style(), *parsed->skin, parsed->holders.cursor);
    return parsed;
}

}  // namespace

TEST(ScrollBarStyle, DirectionTrackAndSizeFromThumbsAndButtons) {
    // Width and height match the largest image on each axis: 12 comes from the up button and 30
    // from the column. The track starts after the up button along the bar, at 10 when vertical and
    // at 12 when horizontal, and bar_offset moves it across the bar. Without arrows the width
    // falls to the thumb's 6.
    const struct {
        std::string body;
        std::int32_t horizontal, width, height, trackX, trackY;
    } cases[] = {
        // Vertical: the track starts below the up button, bar_offset across it.
        {"<arrange bar_offset='3'/><up_button><normal image='up'/></up_button>"
         "<down_button><normal image='down'/></down_button>",
         0, 12, 30, 3, 10},
        {"<up_button><normal image='up'/></up_button>", 0, 12, 30, 0, 10},
        {"<arrange type='horz' bar_offset='3'/><up_button><normal image='up'/></up_button>", 1, 12, 30, 12,
         3},
        // An empty arrow element, or none at all, is no arrow: the track starts at 0.
        {"<up_button/><down_button/>", 0, 6, 30, 0, 0},
        {"", 0, 6, 30, 0, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseBar(c.body + kThumbs);
        const ScrollBarStyle& style = parsed->style;
        ASSERT_EQ(parsed->result, 0) << c.body;
        EXPECT_EQ(style.horizontal, c.horizontal) << c.body;
        EXPECT_EQ(style.width, c.width) << c.body;
        EXPECT_EQ(style.height, c.height) << c.body;
        EXPECT_EQ(style.trackX, c.trackX) << c.body;
        EXPECT_EQ(style.trackY, c.trackY) << c.body;
        // Index 2 is the tracking state, whose 4 × 4 cut-out needs a holder.
        EXPECT_EQ(style.thumbImages[2]->width, 4) << c.body;
        EXPECT_TRUE(parsed->holders.Owns(style.thumbImages[2])) << c.body;
        // A state without a column image is accepted and leaves null.
        EXPECT_EQ(style.columnImages[1], nullptr) << c.body;
    }
    EXPECT_EQ(ParseBar(kThumbs)->style.upButton.type, kButtonNone);
    EXPECT_EQ(ParseBar("<up_button/>" + kThumbs)->style.downButton.type, kButtonNone);
}

TEST(ScrollBarStyle, ArrowsMayNameADeclaredButtonStyle) {
    // The up button takes its type and image from the declared style 'arrow', so the track starts
    // at that image's height of 10. No style called 'nothing' is declared, so the down button is
    // read from its own children.
    const auto parsed = ParseBar(
        "<up_button style='arrow'/><down_button style='nothing'><normal image='down'/>"
        "<arrange type='check'/></down_button><track left='1' top='2' right='3' bottom='4'/>" +
            kThumbs,
        "<b id='arrow'><arrange/><normal image='up'/></b>");
    ASSERT_EQ(parsed->result, 0);
    EXPECT_EQ(parsed->style.upButton.type, kButtonPush);
    EXPECT_EQ(parsed->style.upButton.width, 12);
    EXPECT_EQ(parsed->style.downButton.type, kButtonCheck);
    EXPECT_EQ(parsed->style.downButton.height, 14);
    EXPECT_EQ(parsed->style.track.left, 1);
    EXPECT_EQ(parsed->style.track.bottom, 4);
    EXPECT_EQ(parsed->style.trackY, 10);
}

TEST(ScrollBarStyle, EveryThumbStateNeedsAThumbImage) {
    // Parsing stops at the first bad state, so one message is left even when several states are
    // missing. A column image does not replace the thumb image, and a missing bar attribute leaves
    // the name in the message empty.
    const struct {
        std::string thumbs;
        const char* message;
    } cases[] = {
        {"<normal bar='t'/><focus bar='t'/><disabled bar='t'/>",
         "scroll_bar スタイル : tracking タグが見つかりません。"},
        {"<focus bar='t'/>", "scroll_bar スタイル : normal タグが見つかりません。"},
        {"<normal bar='t'/><focus bar='gone'/>", "scroll_bar スタイル : gone つまみ画像の指定が不正です。"},
        {"<normal bar='t'/><focus column='c'/>", "scroll_bar スタイル :  つまみ画像の指定が不正です。"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseBar(c.thumbs);
        EXPECT_EQ(parsed->result, 1) << c.thumbs;
        EXPECT_EQ(parsed->skin->errors, std::vector<std::string>{c.message}) << c.thumbs;
    }
}

TEST(ScrollBarStyle, TwoFullArrowsAndTheThumbsFitOneBlockOfHolders) {
    // Each arrow has seven states and a mask, so two arrows take 2 × 8 = 16 holders. Four thumb
    // states with a bar and a column take 8 more, 24 in all.
    std::string arrow;
    for (const char* state :
         {"normal", "focus", "pushed", "pushed_focus", "disabled", "push_disabled", "active_pushed"}) {
        arrow += std::string("<") + state + " image='up:RECT(3,3)'/>";
    }
    arrow += "<mask image='up:RECT(3,3)'/>";
    const auto parsed =
        ParseBar("<up_button>" + arrow + "</up_button><down_button>" + arrow + "</down_button>" +
                 "<normal bar='t:RECT(1,1)' column='c:RECT(1,1)'/><focus bar='t:RECT(1,1)' "
                 "column='c:RECT(1,1)'/><tracking bar='t:RECT(1,1)' column='c:RECT(1,1)'/>"
                 "<disabled bar='t:RECT(1,1)' column='c:RECT(2,1)'/>");
    ASSERT_EQ(parsed->result, 0);
    EXPECT_EQ(parsed->holders.cursor.GetTakenCount(), 24u);
    EXPECT_EQ(parsed->style.columnImages[3]->width, 2);
    EXPECT_TRUE(parsed->holders.Owns(parsed->style.downButton.mask));
    EXPECT_NE(parsed->style.downButton.mask, parsed->style.upButton.mask);
}
