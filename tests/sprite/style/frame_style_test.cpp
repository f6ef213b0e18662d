/*
 * Checks two style parsers against small XML skins: one fills the nine pieces of a frame, the
 * other fills a progress bar with its direction and size. Each case builds a FakeSkin from the
 * XML, registers the images, then parses into a new record with a new block of holders. Images
 * have to be added before the parse, which resolves their names. A result of 0 is success and 1 is
 * failure, with messages collected in the skin's errors.
 */
#include <set>

#include <gtest/gtest.h>

#include "fake_skin.h"
#include "holders.h"
#include "sprite/style/style_parsers.h"

TEST(FrameImages, NinePiecesInOrderEachInItsOwnHolder) {
    // Each rectangle is as wide as its piece's index plus one, so the width identifies the piece:
    // upper_left has index 0 and is 1 wide, under_right has index 8 and is 9 wide. The pane names
    // the whole 5 × 5 image, which fits index 4.
    FakeSkin skin(
        "<declare_style><f><image upper_left='p:RECT(1,1)' upper='p:RECT(2,2)' upper_right='p:RECT(3,3)' "
        "left='p:RECT(4,4)' pane='p' right='p:RECT(6,6)' under_left='p:RECT(7,7)' under='missing' "
        "under_right='p:RECT(9,9)'/></f></declare_style>");
    skin.AddImage(u"p", 5, 5);
    Holders holders;
    FrameImages images;
    ASSERT_EQ(ParseFrameImages(images, skin.Style(), skin, holders.cursor), 0);
    for (std::int32_t piece = 0; piece < kFramePieceCount; ++piece) {
        if (piece == kFrameUnder) {
            // An unknown image name leaves a null piece, yet the parse still returns 0.
            EXPECT_EQ(images.images[piece], nullptr);
            continue;
        }
        ASSERT_NE(images.images[piece], nullptr) << piece;
        EXPECT_EQ(images.images[piece]->width, piece + 1) << piece;
        EXPECT_EQ(holders.Owns(images.images[piece]), piece != kFramePane) << piece;
    }
    // Eight different images and one null pointer make nine members; two pieces sharing a holder
    // would give fewer.
    std::set<const ImageBufferInfo*> distinct(std::begin(images.images), std::end(images.images));
    EXPECT_EQ(distinct.size(), 9u);
    // A holder is counted for the pane and the missing piece too, although neither pointer leads
    // into the block.
    EXPECT_EQ(holders.cursor.GetTakenCount(), 9u);
    EXPECT_TRUE(skin.errors.empty());
}

TEST(FrameImages, AStyleWithoutImageElementFails) {
    FakeSkin skin("<declare_style><f><images pane='p'/></f></declare_style>");
    Holders holders;
    FrameImages images;
    EXPECT_EQ(ParseFrameImages(images, skin.Style(), skin, holders.cursor), 1);
    EXPECT_EQ(skin.errors, std::vector<std::string>{"static_frame スタイル : image タグが見つかりません。"});
}

TEST(ProgressBarStyle, DirectionDecidesHowTheFramePiecesAddUp) {
    // Frame pieces add up along the direction and the largest counts across it. Vertical gives
    // max(3, 4, 7) = 7 by 5 + 6 + 7 = 18. An arrange element means horizontal unless its type is
    // 'vert', so 'diagonal' is horizontal too.
    const struct {
        const char* arrange;
        std::int32_t horizontal, width, height;
    } cases[] = {
        {"", 0, 7, 5 + 6 + 7},  // no arrange: vertical
        {"<arrange/>", 1, 3 + 4 + 7, 7},
        {"<arrange type='horz' bar_x='2' bar_y='3'/>", 1, 14, 7},
        {"<arrange type='vert'/>", 0, 7, 18},
        {"<arrange type='diagonal'/>", 1, 14, 7},
    };
    for (const auto& c : cases) {
        FakeSkin skin((std::string("<declare_style><p>") + c.arrange +
                       "<frame left='a' right='b' way='c'/><bar left='d:RECT(1,2)' right='d' way='d'/></p>"
                       "</declare_style>")
                          .c_str());
        skin.AddImage(u"a", 3, 5);
        skin.AddImage(u"b", 4, 6);
        skin.AddImage(u"c", 7, 7);
        skin.AddImage(u"d", 9, 9);
        Holders holders;
        ProgressBarStyle style;
        ASSERT_EQ(ParseProgressBarStyle(style, skin.Style(), skin, holders.cursor), 0) << c.arrange;
        EXPECT_EQ(style.horizontal, c.horizontal) << c.arrange;
        EXPECT_EQ(style.width, c.width) << c.arrange;
        EXPECT_EQ(style.height, c.height) << c.arrange;
        EXPECT_EQ(style.barLeft->height, 2);
        EXPECT_EQ(holders.cursor.GetTakenCount(), 6u);
    }
}

TEST(ProgressBarStyle, MissingPartsFailAndOnlyMissingElementsAreReported) {
    // An absent element is reported, while an image that is absent or unknown inside a present
    // element fails silently.
    const struct {
        const char* body;
        const char* message;  // null: failure without a message
    } cases[] = {
        {"<bar left='a' right='a' way='a'/>", "progress_bar スタイル : frame タグが見つかりません。"},
        {"<frame left='a' right='a' way='a'/>", "progress_bar スタイル : bar タグが見つかりません。"},
        {"<frame left='a' right='a'/><bar left='a' right='a' way='a'/>", nullptr},
        {"<frame left='a' right='a' way='a'/><bar left='a' right='x' way='a'/>", nullptr},
    };
    for (const auto& c : cases) {
        FakeSkin skin((std::string("<declare_style><p>") + c.body + "</p></declare_style>").c_str());
        skin.AddImage(u"a", 1, 1);
        Holders holders;
        ProgressBarStyle style;
        EXPECT_EQ(ParseProgressBarStyle(style, skin.Style(), skin, holders.cursor), 1) << c.body;
        EXPECT_EQ(skin.errors, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.body;
    }
}
