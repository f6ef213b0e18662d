// The list view's behaviour: rows and their texts, the hover mark under the mouse and the keys,
// single and multiple selection with Shift and Ctrl, the wheel and the scroll slots that a scroll
// bar drives, the exchange sort, and a line height of 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "tests/sprite/list_view_support.h"

namespace {

using namespace list_view_test;

// Key flags of a mouse message, with the bit values Windows gives MK_SHIFT and MK_CONTROL. They
// are separate bits, so a test can pass both at once.
constexpr std::uint32_t kShift = 0x0004;
constexpr std::uint32_t kCtrl = 0x0008;

// A 100 × 64 list (four rows of 16 shown) in a panel, at (10, 20) of it.
class ListView : public ::testing::Test {
protected:
    // Builds a list with one-letter rows "a", "b", "c" and so on, and hands it to the panel. A
    // test that calls it again first empties the panel with DeleteAllSprites, because `list` is
    // overwritten here. The ASSERT leaves only this helper, not the test that called it.
    void Make(std::int32_t rows, bool multiple = false) {
        list = new BoxList;
        ASSERT_EQ(list->Create(BoxStyle(100, 64, multiple)), 0);
        list->SetPosition(10, 20);
        list->SetVisible(true);
        panel.AddControl(VWideString(u"list"), list);
        for (std::int32_t i = 0; i < rows; ++i)
            list->InsertItem(VWideString(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str()), i, 0,
                             -1);
    }
    // Clicks the middle of the row's band, counted from the first row shown.
    void Click(std::int32_t shownRow, std::uint32_t keys = 0) {
        // The mouse handlers take the parent's coordinates: x 15 is 5 pixels into the list, 20 is
        // the list's top, and 8 is half a row. Click(1) is therefore y 44, or 24 inside the list.
        // The call goes straight to the list, so even Click(9), far below its 64 pixels, still
        // arrives.
        list->OnLButtonDown(keys, 15, 20 + 16 * shownRow + 8);
    }
    // Gives the indices of the rows whose state has the bit, in ascending order, so a test can
    // compare them with a literal vector. Missing rows are null and are passed over.
    std::vector<std::int32_t> RowsWith(std::uint32_t bit) const {
        std::vector<std::int32_t> rows;
        for (std::int32_t i = 0; i < list->GetRowCount(); ++i)
            if (list->GetRow(i) != nullptr && (list->GetRow(i)->m_nState & bit) != 0) rows.push_back(i);
        return rows;
    }
    // Joins the texts of one column with commas, one part per row. A row without a text there
    // gives an empty part but keeps its comma, so positions stay readable. Each code unit is cut
    // to a char, so this suits ASCII texts only.
    std::string Texts(std::int32_t column) const {
        std::string texts;
        for (std::int32_t i = 0; i < list->GetRowCount(); ++i) {
            const VWideString* text = list->GetItemText(i, column);
            // The null test sits in the loop condition, so a missing text skips the characters but
            // still reaches the comma below.
            for (std::int32_t k = 0; text != nullptr && k < text->GetLength(); ++k)
                texts += static_cast<char>(text->GetText()[k]);
            texts += i + 1 < list->GetRowCount() ? "," : "";
        }
        return texts;
    }

    Panel panel;
    // After panel.DeleteAllSprites() this pointer is stale until Make or the test sets it again.
    BoxList* list = nullptr;  // owned by the panel
};

TEST_F(ListView, IsATabStopMadeFromItsStyle) {
    Make(0);
    EXPECT_EQ(list->GetAttributeFlags() & kAttributeTabStop, kAttributeTabStop);
    EXPECT_EQ(VListViewSpriteCast(list), list);
    EXPECT_EQ(VListViewSpriteCast(&panel), nullptr);
    EXPECT_STREQ(VListViewSprite::VLine().GetClassName(), "VListViewSprite::VLine");
    ASSERT_NE(list->GetImage(), nullptr);
    EXPECT_EQ(list->GetImage()->width, 100);
    EXPECT_EQ(list->GetImage()->height, 64);
    EXPECT_EQ(list->GetColumnCount(), 1);
    // The argument is a count of columns, not an index: this is the width of the first one, which
    // starts as wide as the list.
    EXPECT_EQ(list->GetColumnsWidth(1), 100);
    EXPECT_EQ(list->GetHoverRow(), -1);
    EXPECT_EQ(list->GetAnchorRow(), -1);
    // Create has asked for one font per row state, and BoxList noted the face each time.
    EXPECT_EQ(list->faces.size(), 4u);
    BoxList huge;
    EXPECT_EQ(huge.Create(BoxStyle(0x7FFFFFFF, 1, false)), 1);  // no image that wide
}

TEST_F(ListView, ItemsTextsColumnsAndIcons) {
    Make(0);
    // Inserting into a column shifts the texts after it; a column past the end leaves a gap.
    EXPECT_EQ(list->InsertItem(VWideString(u"x"), 0, 0, -1), 0);
    // "y" takes column 0 and pushes "x" to column 1. The icon index belongs to the whole row, and
    // the next insertion, which passes -1, leaves it at 2.
    EXPECT_EQ(list->InsertItem(VWideString(u"y"), 0, 0, 2), 0);
    EXPECT_EQ(list->InsertItem(VWideString(u"z"), 0, 4, -1), 0);
    EXPECT_EQ(Texts(0), "y");
    EXPECT_EQ(Texts(1), "x");
    EXPECT_EQ(list->GetItemText(0, 2), nullptr);
    EXPECT_EQ(Texts(4), "z");
    EXPECT_EQ(list->GetRow(0)->m_nIconIndex, 2);
    list->SetItemText(0, 1, VWideString(u"w"));
    // Setting a text past the last column extends the row just as inserting does: column 5 lies
    // between the old end and 6, and stays null.
    list->SetItemText(0, 6, VWideString(u"v"));
    list->SetItemText(5, 0, VWideString(u"nothing"));  // no such row
    EXPECT_EQ(Texts(1), "w");
    EXPECT_EQ(Texts(6), "v");
    EXPECT_EQ(list->GetItemText(0, 5), nullptr);
    EXPECT_EQ(list->GetRowCount(), 1);
    // A negative row or column is refused with -1 and adds nothing.
    EXPECT_EQ(list->InsertItem(VWideString(u"bad"), -1, 0, -1), -1);
    EXPECT_EQ(list->InsertItem(VWideString(u"bad"), 0, -1, -1), -1);

    // The list had one column of 100, so columns 1 and 2 come into being with no width. The first
    // two columns still add up to 100, the first four to 125, and a count beyond the last column
    // gives the full sum.
    list->SetColumnWidth(3, 25);
    EXPECT_EQ(list->GetColumnCount(), 4);
    EXPECT_EQ(list->GetColumnsWidth(2), 100);
    EXPECT_EQ(list->GetColumnsWidth(4), 125);
    EXPECT_EQ(list->GetColumnsWidth(9), 125);

    ImageBufferInfo first{}, second{};
    // The first insertion, at index 2 of an empty set, leaves 0 and 1 without an image. The second
    // goes in at 0 and moves everything up by one, so `first` is then found at 3. Both images are
    // locals, so the list must not free them.
    list->InsertIcon(2, &first);
    list->InsertIcon(0, &second);
    EXPECT_EQ(list->GetIcon(0), &second);
    EXPECT_EQ(list->GetIcon(1), nullptr);
    EXPECT_EQ(list->GetIcon(3), &first);
    EXPECT_EQ(list->GetIcon(4), nullptr);
    list->RemoveAllIcons();
    EXPECT_EQ(list->GetIcon(0), nullptr);

    // A prepared row goes in before the row at its index.
    auto row = std::make_unique<VListViewSprite::VLine>();
    row->SetText(0, VWideString(u"p"));
    // A height of the row's own replaces the list's 16 for that row only. Row 0 then covers y 0 to
    // 29, and row 1 begins at 30.
    row->m_nHeight = 30;
    list->InsertRow(0, std::move(row));
    EXPECT_EQ(Texts(0), "p,y");
    EXPECT_EQ(list->GetRowHeight(0), 30);
    EXPECT_EQ(list->GetRowHeight(1), 16);
    EXPECT_EQ(list->RowFromY(29), 0);
    EXPECT_EQ(list->RowFromY(30), 1);
}

TEST_F(ListView, RowsPastTheEndLeaveMissingRowsThatTakeNoRoom) {
    Make(0);
    // Inserting at row 3 of an empty list makes four rows, with 0 to 2 null. They have no height,
    // so row 3 is drawn at the top and y 0 belongs to it.
    EXPECT_EQ(list->InsertItem(VWideString(u"d"), 3, 0, -1), 3);
    EXPECT_EQ(list->GetRowCount(), 4);
    EXPECT_EQ(list->GetRow(1), nullptr);
    EXPECT_EQ(list->GetRowHeight(1), 0);
    // A right edge of -1 marks a row that has no band. Real bands include their last pixel: 16
    // high gives bottom 15, and 100 wide gives right 99.
    EXPECT_EQ(list->GetRowRect(1).right, -1);
    EXPECT_EQ(list->RowFromY(0), 3);
    const ImageRect band = list->GetRowRect(3);
    EXPECT_EQ(band.top, 0);
    EXPECT_EQ(band.bottom, 15);
    EXPECT_EQ(band.right, 99);
    list->SelectOnly(1);  // missing: nothing to select
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_TRUE(panel.notifications.empty());
    // The first band shown is that of row 3, so the click selects index 3 and not 0.
    Click(0);
    EXPECT_EQ(RowsWith(kListRowSelected), std::vector<std::int32_t>{3});
    // The search runs upwards from the given index; starting past the last row finds nothing and
    // gives -1.
    EXPECT_EQ(list->NextSelected(0), 3);
    EXPECT_EQ(list->NextSelected(4), -1);
    auto row = std::make_unique<VListViewSprite::VLine>();
    list->InsertRow(6, std::move(row));
    EXPECT_EQ(list->GetRowCount(), 7);
    EXPECT_EQ(list->GetRow(5), nullptr);
    EXPECT_NE(list->GetRow(6), nullptr);
}

// Walks one list through a chain of events, each step starting from the state the last one left.
// The hover index and the hovered bit are checked apart, because leaving the list or losing the
// focus clears the bit and keeps the index.
TEST_F(ListView, HoverFollowsTheMouseAndTheFocus) {
    Make(3);
    struct Step {
        enum { kMove, kLeave, kSetFocus, kKillFocus } action;
        std::int32_t y;  // list image coordinates, for moves
        std::int32_t hoverRow;
        std::vector<std::int32_t> hovered;
    };
    // The move to y 41 is the delicate step: the hover index is already 2 from before the leave,
    // so a handler that did nothing for an unchanged index would leave the row unmarked. Getting
    // the focus back restores the mark from the same kept index.
    const Step steps[] = {
        {Step::kMove, 3, 0, {0}},     {Step::kMove, 20, 1, {1}},
        {Step::kMove, 60, -1, {}},                               // below the last row
        {Step::kMove, 40, 2, {2}},    {Step::kLeave, 0, 2, {}},  // the mark goes, the index stays
        {Step::kMove, 41, 2, {2}},  // coming back onto the same row marks it again
        {Step::kKillFocus, 0, 2, {}}, {Step::kSetFocus, 0, 2, {2}},
    };
    for (const Step& step : steps) {
        switch (step.action) {
            case Step::kMove:
                list->OnMouseMove(0, 15, 20 + step.y);
                break;
            case Step::kLeave:
                list->OnMouseLeave(0, 0, 0);
                break;
            case Step::kSetFocus:
                list->OnSetFocus();
                break;
            case Step::kKillFocus:
                list->OnKillFocus();
                break;
        }
        EXPECT_EQ(list->GetHoverRow(), step.hoverRow) << step.action << " " << step.y;
        EXPECT_EQ(RowsWith(kListRowHovered), step.hovered) << step.action << " " << step.y;
    }
    // Hovering alone tells the parent nothing.
    EXPECT_TRUE(panel.notifications.empty());
}

// Each case clicks through a fresh list of four rows and compares both the selection and the exact
// order of notifications. Code 0 comes first, when the click changes the selection, and code 2
// follows for a click on a row. A repeated click on the only selected row thus gives code 2 alone,
// and a click below the rows gives {0, -1}, or nothing if no row was selected.
TEST_F(ListView, ClicksSelectWithShiftAndCtrl) {
    struct Press {
        std::int32_t row;  // 9: below the last row
        std::uint32_t keys;
    };
    struct Case {
        const char* name;
        bool multiple;
        std::vector<Press> clicks;
        std::vector<std::int32_t> selected;
        std::vector<Notification> notifications;
    };
    // Each click also moves the anchor from which Shift extends. In "shift keeps rows outside the
    // range", Ctrl on row 3 makes it the anchor, so Shift on row 1 adds 1 to 3 and row 0 stays
    // selected. A click below the rows sets the anchor to -1, after which Shift has nothing to
    // extend from and selects just the clicked row.
    const Case cases[] = {
        {"single click", false, {{1, 0}}, {1}, {{0, 1}, {2, 1}}},
        {"the same row twice", false, {{1, 0}, {1, 0}}, {1}, {{0, 1}, {2, 1}, {2, 1}}},
        {"ctrl in a single list selects only",
         false,
         {{1, 0}, {3, kCtrl}},
         {3},
         {{0, 1}, {2, 1}, {0, 3}, {2, 3}}},
        {"shift in a single list selects only",
         false,
         {{1, 0}, {3, kShift}},
         {3},
         {{0, 1}, {2, 1}, {0, 3}, {2, 3}}},
        {"shift range", true, {{1, 0}, {3, kShift}}, {1, 2, 3}, {{0, 1}, {2, 1}, {0, 3}, {2, 3}}},
        {"shift range upwards", true, {{3, 0}, {0, kShift}}, {0, 1, 2, 3}, {{0, 3}, {2, 3}, {0, 0}, {2, 0}}},
        {"shift before any click", true, {{2, kShift}}, {2}, {{0, 2}, {2, 2}}},
        {"ctrl adds and removes",
         true,
         {{1, 0}, {3, kCtrl}, {1, kCtrl}},
         {3},
         {{0, 1}, {2, 1}, {0, 3}, {2, 3}, {0, 1}, {2, 1}}},
        {"shift keeps rows outside the range",
         true,
         {{0, 0}, {3, kCtrl}, {1, kShift}},
         {0, 1, 2, 3},
         {{0, 0}, {2, 0}, {0, 3}, {2, 3}, {0, 1}, {2, 1}}},
        {"shift wins over ctrl",
         true,
         {{0, 0}, {2, kShift | kCtrl}},
         {0, 1, 2},
         {{0, 0}, {2, 0}, {0, 2}, {2, 2}}},
        {"below the last row clears",
         true,
         {{0, 0}, {2, kCtrl}, {9, 0}},
         {},
         {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {0, -1}}},
        {"below with nothing selected", true, {{9, 0}}, {}, {}},
        {"shift after clicking below",
         true,
         {{1, 0}, {9, 0}, {2, kShift}},
         {2},
         {{0, 1}, {2, 1}, {0, -1}, {0, 2}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.DeleteAllSprites();
        // The panel outlives the cases, so the records of the last one have to be dropped before
        // the new list is clicked.
        panel.notifications.clear();
        Make(4, c.multiple);
        for (const Press& press : c.clicks) Click(press.row, press.keys);
        EXPECT_EQ(RowsWith(kListRowSelected), c.selected);
        EXPECT_EQ(panel.notifications, c.notifications);
        EXPECT_EQ(list->GetSelectedCount(), static_cast<std::int32_t>(c.selected.size()));
        // The clicked row is the hover and anchor row, the only one marked; the list has the focus.
        const std::int32_t last = c.clicks.back().row == 9 ? -1 : c.clicks.back().row;
        EXPECT_EQ(list->GetHoverRow(), last);
        EXPECT_EQ(list->GetAnchorRow(), last);
        EXPECT_EQ(RowsWith(kListRowHovered), last < 0 ? std::vector<std::int32_t>{} : std::vector{last});
        EXPECT_EQ(panel.GetFocus(), list);
    }
}

// Sends clicks to the panel, which has to find the list under the point. With the list scrolled by
// one row, panel y 39 is 19 inside the list, the second band, hence row 2.
TEST_F(ListView, ClicksAreRoutedThroughTheParentInListCoordinates) {
    Make(4);
    list->SetVertScrollPos(1);
    EXPECT_TRUE(panel.OnLButtonDown(0, 50, 20 + 16 + 3));  // the second row shown: row 2
    EXPECT_TRUE(panel.OnLButtonDblClk(0, 50, 20 + 16 + 3));
    // Inside the list this is y 60, while rows 1 to 3 end at 47. The click counts as handled
    // because it is over the list, but no code 3 is sent.
    EXPECT_TRUE(panel.OnLButtonDblClk(0, 50, 20 + 60));  // below the last row: nothing to report
    EXPECT_FALSE(panel.OnLButtonDown(0, 5, 25));         // beside the list
    EXPECT_EQ(panel.notifications, (std::vector<Notification>{{0, 2}, {2, 2}, {3, 2}}));
    // The edges are half open: the list covers x 10 to 109 and y 20 to 83 of the panel.
    EXPECT_TRUE(list->HitTest(10, 20));
    EXPECT_TRUE(list->HitTest(109, 83));
    EXPECT_FALSE(list->HitTest(110, 83));
    EXPECT_FALSE(list->HitTest(10, 84));
}

// Up and Down move the hover and scroll just enough to show it. With no hover, Down starts at row
// 0 and Up at the last row: 9 with four rows shown makes row 6 the first. Neither key wraps round
// at the ends.
TEST_F(ListView, KeysMoveTheHoverRowAndSpaceSelectsIt) {
    struct Case {
        const char* name;
        std::int32_t hover;  // set by a mouse move first; -1 none
        std::int32_t firstRow;
        std::uintptr_t key;
        std::int32_t hoverAfter;
        std::int32_t firstRowAfter;
    };
    // Ten rows, four shown.
    const Case cases[] = {
        {"down without hover", -1, 0, platform::VK_DOWN, 0, 0},
        {"up without hover", -1, 0, platform::VK_UP, 9, 6},
        {"up on row 0", 0, 0, platform::VK_UP, 0, 0},
        {"down on the last row", 9, 6, platform::VK_DOWN, 9, 6},
        {"down inside the page", 1, 0, platform::VK_DOWN, 2, 0},
        {"down past the page scrolls one row", 3, 0, platform::VK_DOWN, 4, 1},
        {"up past the page scrolls to the row", 5, 5, platform::VK_UP, 4, 4},
        {"another key does nothing", 2, 0, platform::VK_LEFT, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.DeleteAllSprites();
        Make(10);
        // Scrolling comes before the mouse move, because the move finds its row from the rows
        // shown at that time. For hover 9 with first row 6 the pointer goes to 20 + 16 * 3 + 2 =
        // 70.
        list->SetVertScrollPos(c.firstRow);
        if (c.hover >= 0) list->OnMouseMove(0, 15, 20 + 16 * (c.hover - c.firstRow) + 2);
        // Makes sure the starting hover is the one the case names, so that a wrong result after
        // the key can only come from the key.
        ASSERT_EQ(list->GetHoverRow(), c.hover);
        EXPECT_TRUE(list->OnKeyMessage(nullptr, platform::WM_KEYDOWN, c.key, 0));
        EXPECT_EQ(list->GetHoverRow(), c.hoverAfter);
        EXPECT_EQ(list->GetVertScrollPos(), c.firstRowAfter);
        EXPECT_EQ(RowsWith(kListRowHovered),
                  c.hoverAfter < 0 ? std::vector<std::int32_t>{} : std::vector{c.hoverAfter});
    }
    // Goes on with the list of the last case, whose hover is still row 2. Space selects that row
    // and sends code 0 alone; code 2 belongs to clicks.
    panel.notifications.clear();
    EXPECT_TRUE(list->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_SPACE, 0));
    EXPECT_EQ(RowsWith(kListRowSelected), std::vector<std::int32_t>{2});
    EXPECT_EQ(panel.notifications, (std::vector<Notification>{{0, 2}}));
    // Other messages go to the base, which has no focused child to give them to.
    EXPECT_FALSE(list->OnKeyMessage(nullptr, platform::WM_KEYUP, platform::VK_DOWN, 0));
    EXPECT_EQ(list->GetHoverRow(), 2);
}

TEST_F(ListView, SpaceWithoutHoverRowSelectsNothing) {
    Make(3);
    // The key still counts as handled, although there is no row to select.
    EXPECT_TRUE(list->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_SPACE, 0));
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_TRUE(panel.notifications.empty());
}

// A notch of 120 moves one row, and a positive delta moves towards later rows. From row 3, -130
// gives -1 and so row 2, where rounding down would give row 1; -119 moves nothing. -1200 would
// reach -7 and stops at 0, and 100000 stops at 9, the last of the ten rows.
TEST_F(ListView, TheWheelScrollsWholeRowsTruncatingTowardZero) {
    const struct {
        std::int32_t delta;
        std::int32_t firstRow;
    } cases[] = {{120, 4}, {-240, 1}, {60, 3}, {-119, 3}, {-130, 2}, {-1200, 0}, {100000, 9}};
    Make(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        // Every case starts again from row 3, so the deltas do not add up.
        list->SetVertScrollPos(3);
        EXPECT_TRUE(list->OnMouseWheel(0, c.delta, 15, 25));
        EXPECT_EQ(list->GetVertScrollPos(), c.firstRow);
    }
}

TEST_F(ListView, TheScrollSlotsThatAScrollBarDrives) {
    Make(6);
    // A scroll bar linked to the list sees it only as a control with scroll slots.
    VSpriteInterface& target = *list;
    // The vertical range is the number of rows, yet the largest position is one less: 6 and 40 are
    // both stored as 5, so the last row can be scrolled to the top.
    EXPECT_EQ(target.GetVertScrollRange(), 6);
    EXPECT_EQ(target.GetVertScrollPos(), 0);
    target.SetVertScrollRange(50);  // the list keeps its own range
    EXPECT_EQ(target.GetVertScrollRange(), 6);
    const struct {
        std::int32_t position;
        std::int32_t stored;
    } vertical[] = {{2, 2}, {6, 5}, {40, 5}, {-3, 0}};
    for (const auto& c : vertical) {
        target.SetVertScrollPos(c.position);
        EXPECT_EQ(target.GetVertScrollPos(), c.stored) << c.position;
    }
    // Columns of 100 and 70 against a 100-wide image: 70 pixels to scroll.
    EXPECT_EQ(target.GetHorzScrollRange(), 0);
    // The columns now add up to 170, which is 70 more than the image shows. Unlike the vertical
    // position, the horizontal one may equal its range: 71 is cut to 70.
    list->SetColumnWidth(1, 70);
    EXPECT_EQ(target.GetHorzScrollRange(), 70);
    target.SetHorzScrollRange(5);
    EXPECT_EQ(target.GetHorzScrollRange(), 70);
    const struct {
        std::int32_t position;
        std::int32_t stored;
    } horizontal[] = {{30, 30}, {71, 70}, {-1, 0}};
    for (const auto& c : horizontal) {
        target.SetHorzScrollPos(c.position);
        EXPECT_EQ(target.GetHorzScrollPos(), c.stored) << c.position;
    }
    // Scrolling moves the bands: row 3 is shown first.
    target.SetVertScrollPos(3);
    // Row 3 starts at y 0, so y 17 falls in the second band, row 4. Row 2 has been scrolled off
    // the top and has no band, like a missing row.
    EXPECT_EQ(list->GetRowRect(3).top, 0);
    EXPECT_EQ(list->GetRowRect(2).right, -1);
    EXPECT_EQ(list->RowFromY(17), 4);
    EXPECT_TRUE(panel.notifications.empty());
}

TEST_F(ListView, EmptyListScrollsNowhere) {
    Make(0);
    // With no rows there is no last row to limit the position to, so it has to end at 0 and not at
    // -1. Down is likewise taken without making a hover row.
    list->SetVertScrollPos(4);
    EXPECT_EQ(list->GetVertScrollPos(), 0);
    EXPECT_TRUE(list->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_DOWN, 0));
    EXPECT_EQ(list->GetHoverRow(), -1);
    EXPECT_EQ(list->RowFromY(0), -1);
}

// A negative order sorts ascending, while 0 and positive values sort descending. The tags in
// column 1 travel with their rows, so they show where rows with equal keys went, which the keys
// themselves could not.
TEST_F(ListView, TheExchangeSortOrdersByTheColumn) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> keys;  // column 0; null: no text
        std::int32_t order;
        std::string tags;  // column 1 after sorting: the rows' original positions
    };
    // The sort compares each position with every later one and exchanges the two when they are out
    // of order. For a, a, b descending, row 0 stays before row 1, then changes places with row 2,
    // which gives 2,1,0; a stable sort would give 2,0,1. A row without text counts as less than
    // any text, so it comes first ascending and last descending.
    const Case cases[] = {
        {"descending", {u"b", u"a", u"c"}, 0, "2,0,1"},
        {"ascending", {u"b", u"a", u"c"}, -1, "1,0,2"},
        // Equal keys end up in the order the exchanges leave them, which is not their own.
        {"descending equal keys", {u"a", u"a", u"b"}, 5, "2,1,0"},
        {"ascending equal keys", {u"b", u"b", u"a"}, -1, "2,1,0"},
        {"ascending equal keys kept", {u"b", u"a", u"b"}, -1, "1,0,2"},
        {"rows without text first", {u"b", nullptr, u"a", nullptr}, -1, "1,3,2,0"},
        {"rows without text last", {u"b", nullptr, u"a", nullptr}, 0, "0,2,1,3"},
        {"code units, not letters", {u"a", u"B", u"\u00e9"}, -1, "1,0,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys in column 0, the rows' original positions in column 1.
        panel.DeleteAllSprites();
        Make(0);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            auto line = std::make_unique<VListViewSprite::VLine>();
            // Setting only column 1 leaves column 0 null, which is the "no text" that the cases
            // with a null key need.
            if (c.keys[i] != nullptr) line->SetText(0, VWideString(c.keys[i]));
            line->SetText(1, VWideString(std::u16string(1, static_cast<char16_t>(u'0' + i)).c_str()));
            list->InsertRow(static_cast<std::int32_t>(i), std::move(line));
        }
        list->Sort(c.order, 0);
        EXPECT_EQ(Texts(1), c.tags);
    }
}

// Selection, hover and anchor must stay with their rows when the indices change. The rows c, a, d,
// b become a, b, c, d: the selected "a" and "b" end at 0 and 1, and the hovered "d" goes from 2 to
// 3.
TEST_F(ListView, SortingCarriesStatesAndMarksWithTheRows) {
    Make(0, true);
    for (const char16_t* key : {u"c", u"a", u"d", u"b"})
        list->InsertItem(VWideString(key), list->GetRowCount(), 0, -1);
    Click(1);                                   // "a": anchor
    // Ctrl adds "b" and also makes it the anchor, so the anchor is row 3 before the sort and row 1
    // after it. The mouse move below changes the hover only.
    Click(3, kCtrl);                            // "b"
    list->OnMouseMove(0, 15, 20 + 16 * 2 + 2);  // hover "d"
    list->Sort(-1, 0);                          // a, b, c, d
    EXPECT_EQ(Texts(0), "a,b,c,d");
    EXPECT_EQ(RowsWith(kListRowSelected), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(RowsWith(kListRowHovered), std::vector<std::int32_t>{3});
    EXPECT_EQ(list->GetHoverRow(), 3);
    EXPECT_EQ(list->GetAnchorRow(), 1);
    // Moving on clears the mark of the row that carries it.
    list->OnMouseMove(0, 15, 20 + 2);
    EXPECT_EQ(RowsWith(kListRowHovered), std::vector<std::int32_t>{0});
}

// Shows that Sort leaves the comparison to the virtual CompareLines, so a derived list can choose
// its own order. A negative result means that `a` comes first when ascending.
TEST_F(ListView, SortingGoesThroughCompareLines) {
    // Rows compared by text length instead.
    class LengthList : public BoxList {
    public:
        std::int32_t CompareLines(const VLine& a, const VLine& b, std::int32_t column) const override {
            ++calls;
            return a.GetText(column)->GetLength() - b.GetText(column)->GetLength();
        }
        // Mutable because CompareLines is const.
        mutable std::int32_t calls = 0;
    };
    auto* lengths = new LengthList;
    ASSERT_EQ(lengths->Create(BoxStyle(100, 64, false)), 0);
    panel.AddControl(VWideString(u"lengths"), lengths);
    for (const char16_t* text : {u"ccc", u"a", u"bb", u"dddd"})
        lengths->InsertItem(VWideString(text), lengths->GetRowCount(), 0, -1);
    lengths->Sort(-1, 0);
    // Lets Texts read this list; the panel already owns it.
    list = lengths;
    EXPECT_EQ(Texts(0), "a,bb,ccc,dddd");
    // Four rows make 3 + 2 + 1 = 6 pairs. The count does not depend on how the rows were ordered
    // at first.
    EXPECT_EQ(lengths->calls, 6);  // every pair once
}

TEST_F(ListView, ALineHeightOfZeroTakesTheFontsHeight) {
    list = new BoxList;
    // Set before Create, because Create makes the state fonts and MakeStateFont reads the size at
    // that point.
    list->fontSize = 20;
    ListViewStyle style = BoxStyle(100, 64, false);
    style.lineHeight = 0;
    ASSERT_EQ(list->Create(style), 0);
    panel.AddControl(VWideString(u"list"), list);
    for (std::int32_t i = 0; i < 10; ++i) list->InsertItem(VWideString(u"x"), i, 0, -1);
    EXPECT_EQ(list->GetLineHeight(), 20);
    EXPECT_EQ(list->GetRowHeight(0), 20);
    EXPECT_EQ(list->RowFromY(19), 0);
    EXPECT_EQ(list->RowFromY(20), 1);
    EXPECT_EQ(list->GetRowRect(2).top, 40);
    // Three whole rows are shown: the keys scroll when the hover passes the third.
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(list->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_DOWN, 0));
    // Four presses go from no hover to row 3. The image is 64 high and three rows take 60, so row
    // 3 shows only 4 pixels and does not count as shown; the list scrolls by one row to bring it
    // in whole.
    EXPECT_EQ(list->GetHoverRow(), 3);
    EXPECT_EQ(list->GetVertScrollPos(), 1);
}

TEST_F(ListView, FontFacesAreStoredAsSystemTextAndTheFontsMadeAgain) {
    Make(1);
    // Drops the four faces recorded during Create, so the count that follows covers only the fonts
    // SetFontFace makes again.
    list->faces.clear();
    list->SetFontFace(VWideString(u"ＭＳ ゴシック"));
    ASSERT_EQ(list->faces.size(), 4u);
    for (const std::string& face : list->faces) EXPECT_EQ(face, "ＭＳ ゴシック");
    list->faces.clear();
    // At most 31 bytes, never half of a double-byte character: 15 of these.
    list->SetFontFace(VWideString(u"ああああああああああああああああああああ"));
    ASSERT_EQ(list->faces.size(), 4u);
    // The 20 characters would take 40 bytes. Fifteen take 30, and a sixteenth would end at 32, so
    // cutting at 31 would leave half of it.
    EXPECT_EQ(list->faces[0].size(), 30u);
}

}  // namespace
