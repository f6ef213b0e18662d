// The combo list in a window through the headless backend: clicks and keys injected as the user's
// reach the edit and the list, a read-only edit refuses typing, and a combo list on screen is
// checked at hand-computed points before its hash is pinned.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/combo_list_support.h"
#include "tests/sprite/window_picture.h"

namespace {

// A 120 × 100 combo of every part, rows "a", "b" and "c", alone in a window of its size.
class ComboWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
    }
    void TearDown() override {
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    void Open(std::int32_t type) {
        tree.CreateImage(kImageFormatRGB, 120, 100, 32, 0);
        tree.SetVisible(true);
        ASSERT_EQ(combo->Create(ComboFixture(type, kEveryComboPart).style), 0);
        combo->SetVisible(true);
        tree.AddControl(VWideString(u"combo"), combo);
        for (const char16_t* row : {u"a", u"b", u"c"})
            combo->GetList()->InsertItem(VWideString(row), combo->GetList()->GetRowCount(), 0, -1);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("combo", 0, 0, 0, 0, 120, 100), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    void Click(std::int32_t x, std::int32_t y) {
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONDOWN, x, y);
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONUP, x, y);
        PumpMessages();
    }
    void Press(std::uint32_t key) {
        platform::headless::Key(window.GetHandle(), key, true);
        PumpMessages();
        platform::headless::Key(window.GetHandle(), key, false);
        PumpMessages();
    }
    void Type(const std::u16string& text) {
        platform::headless::Text(window.GetHandle(), text);
        PumpMessages();
    }
    std::u16string Text() const {
        const VWideString text = combo->GetText();
        return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }

    NoTrueTypeFaces faces;
    VWindowSpriteInterface tree;
    VWindow window;
    BoxCombo* combo = new BoxCombo(faces);  // owned by the tree once added
};

}  // namespace

// Typing goes to the edit; after a row is clicked the arrow keys and Space move and select in
// the list, and the edit keeps the chosen row's text.
TEST_F(ComboWindow, KeysGoToTheFocusedPart) {
    Open(kComboList);
    tree.EnableCommandQueue(true);
    Click(50, 10);
    Type(u"xy");
    EXPECT_EQ(Text(), u"xy");
    // Each change of the edit reaches the window as the combo's.
    std::int32_t changes = 0;
    for (VWndSpriteCmd command; tree.GetCommand(&command, 0, true) == 0; ++changes) {
        EXPECT_EQ(command.strFullID.Compare(u"combo"), 0);
        EXPECT_EQ(command.nNotification, kComboNotifyChanged);
    }
    EXPECT_GT(changes, 0);
    Click(30, 28);  // row 0
    EXPECT_EQ(Text(), u"a");
    EXPECT_EQ(combo->GetFocus(), combo->GetList());
    Press(platform::VK_DOWN);
    Press(platform::VK_DOWN);
    EXPECT_EQ(combo->GetList()->GetHoverRow(), 2);
    Press(platform::VK_SPACE);
    EXPECT_EQ(combo->GetList()->NextSelected(0), 2);
    Type(u"z");
    EXPECT_EQ(Text(), u"a");
}

TEST_F(ComboWindow, AReadOnlyEditRefusesTyping) {
    Open(kComboListOnly);
    combo->SetText(VWideString(u"a"));
    Click(50, 10);
    EXPECT_TRUE(combo->IsOpen());
    Type(u"xy");
    Press(platform::VK_BACK);
    EXPECT_EQ(Text(), u"a");
}

TEST_F(ComboWindow, ShowsItsPartsOnScreen) {
    list_view_test::MonoGlyphs mono;
    Open(kComboList);
    combo->SetText(VWideString(u"ab"));
    combo->GetList()->SelectOnly(1);
    PumpMessages();
    WindowPicture picture;
    ASSERT_TRUE(picture.Read(window.GetHandle()));
    ASSERT_EQ(picture.width, 120);
    ASSERT_EQ(picture.height, 100);
    const struct {
        std::int32_t x, y;
        std::uint32_t colour;
    } cases[] = {
        // The edit's frame: left piece at x 0-3, the way pieces, the right piece at x 96-99.
        {0, 0, kEditLeftColour & 0xFFFFFF},
        {3, 19, kEditLeftColour & 0xFFFFFF},
        {4, 0, kEditWayColour & 0xFFFFFF},
        {50, 19, kEditWayColour & 0xFFFFFF},
        {99, 10, kEditRightColour & 0xFFFFFF},
        // Its text from (4, 2): boxes of 6 × 12 one pixel in from pens 8 apart, in the text
        // colour as a glyph covers it (0xFF · 255 / 256 over the frame's 0 channels).
        {5, 2, 0xFE0000},
        {10, 13, 0xFE0000},
        {11, 5, kEditWayColour & 0xFFFFFF},
        {13, 2, 0xFE0000},
        {18, 13, 0xFE0000},
        {5, 14, kEditWayColour & 0xFFFFFF},
        // The drop button's normal picture right of the edit.
        {100, 0, Mark(kStateNormal) & 0xFFFFFF},
        {119, 19, Mark(kStateNormal) & 0xFFFFFF},
        // Row 0 (y 20-35) in the normal back colour, row 1 (selected) in the pushed one, row 2
        // normal; each text box 8 + 1 into the row.
        {100, 20, list_view_test::kBack[0] & 0xFFFFFF},
        {8, 20, list_view_test::kBack[0] & 0xFFFFFF},
        {9, 20, list_view_test::kShown[0] & 0xFFFFFF},
        {14, 31, list_view_test::kShown[0] & 0xFFFFFF},
        {100, 40, list_view_test::kBack[kListRowSelected] & 0xFFFFFF},
        {9, 36, list_view_test::kShown[kListRowSelected] & 0xFFFFFF},
        {0, 67, list_view_test::kBack[0] & 0xFFFFFF},
        // Below the rows the list is clear and its frame shows, 80 high (4 + 18 · 4 + 4) and of
        // whole pieces across: 4 + 25 · 4 + 4 = 108, so x 108-109 stay black.
        {0, 68, FramePieceColour(kFrameLeft) & 0xFFFFFF},
        {50, 80, FramePieceColour(kFramePane) & 0xFFFFFF},
        {107, 80, FramePieceColour(kFrameRight) & 0xFFFFFF},
        {108, 80, 0},
        {50, 99, FramePieceColour(kFrameUnder) & 0xFFFFFF},
        {3, 96, FramePieceColour(kFrameUnderLeft) & 0xFFFFFF},
        // The scroll bar is linked to nothing: with no range it shows its disabled looks, the
        // arrows at the ends, the track between, the thumb at its base (1, 12) from y 20.
        {110, 20, Mark(kStateDisabled) & 0xFFFFFF},
        {119, 99, Mark(kStateDisabled) & 0xFFFFFF},
        {110, 30, TrackColour(kThumbDisabled) & 0xFFFFFF},
        {111, 32, ThumbColour(kThumbDisabled) & 0xFFFFFF},
        {118, 51, ThumbColour(kThumbDisabled) & 0xFFFFFF},
        {111, 52, TrackColour(kThumbDisabled) & 0xFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
    EXPECT_EQ(picture.Hash(), 8131331592830778069u);
}
