// The combo list's behaviour: the parts' places with and without drop button and scroll bar, the
// creation failures, the three types (always open, dropped down by the button, opened by the
// read-only edit), a row choice filling the edit, what reaches the parent, and the loss of focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sprite/combo_list_support.h"

namespace {

struct Placement {
    std::int32_t x, y, width, height;
    bool operator==(const Placement& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

void PrintTo(const Placement& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

Placement PlacementOf(VImageSprite* part) {
    if (part == nullptr || part->GetImage() == nullptr) return {-1, -1, 0, 0};
    ImagePoint at{};
    part->GetPosition(&at);
    return {at.x, at.y, part->GetImage()->width, part->GetImage()->height};
}

std::u16string Text(const VSpriteInterface& control) {
    const VWideString text = control.GetText();
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

// A 120 × 100 combo at the top left of a panel; rows "a", "b", "c" of 16 pixels in its list.
class Combo : public ::testing::Test {
protected:
    void Make(std::int32_t type, std::uint32_t parts = kEveryComboPart) {
        ComboFixture fixture(type, parts);
        combo = new BoxCombo(faces);
        ASSERT_EQ(combo->Create(fixture.style), 0);
        combo->SetVisible(true);
        panel.AddControl(VWideString(u"combo"), combo);
        other->SetAttributeFlags(other->GetAttributeFlags() | kAttributeTabStop);
        panel.AddControl(VWideString(u"other"), other);
        for (const char16_t* row : {u"a", u"b", u"c"})
            combo->GetList()->InsertItem(VWideString(row), combo->GetList()->GetRowCount(), 0, -1);
        panel.notifications.clear();
    }
    void Click(std::int32_t x, std::int32_t y) {
        combo->OnLButtonDown(0, x, y);
        combo->OnLButtonUp(0, x, y);
    }
    void PressDropButton() { Click(110, 10); }
    void ClickEdit() { Click(50, 10); }
    // The middle of the row's band, the list starting at y 20.
    void ClickRow(std::int32_t row) { Click(30, 20 + 16 * row + 8); }
    // Whether the list parts are shown; fails when they disagree.
    bool ListShown() const {
        const bool shown = combo->GetList()->IsVisible();
        EXPECT_EQ(combo->GetListFrame()->IsVisible(), shown);
        EXPECT_EQ(combo->GetListScrollBar()->IsVisible(), shown);
        EXPECT_EQ(combo->IsOpen(), shown);
        return shown;
    }
    // The codes that reached the panel; every one must come from the combo.
    std::vector<std::int32_t> Codes() {
        std::vector<std::int32_t> codes;
        for (const Notification& n : panel.notifications) {
            EXPECT_EQ(n.sender, combo);
            codes.push_back(n.notification);
        }
        panel.notifications.clear();
        return codes;
    }

    NoTrueTypeFaces faces;
    Panel panel;
    BoxCombo* combo = nullptr;                       // owned by the panel
    VSpriteInterface* other = new VSpriteInterface;  // owned by the panel
};

}  // namespace

TEST_F(Combo, IsATabStopNamedForItsClass) {
    Make(kComboList);
    EXPECT_STREQ(combo->GetClassName(), "VComboListSprite");
    EXPECT_EQ(combo->GetAttributeFlags() & kAttributeTabStop, kAttributeTabStop);
    EXPECT_EQ(VComboListSpriteCast(combo), combo);
    EXPECT_EQ(VComboListSpriteCast(&panel), nullptr);
    ASSERT_NE(combo->GetImage(), nullptr);
    EXPECT_EQ(combo->GetImage()->width, 120);
    EXPECT_EQ(combo->GetImage()->height, 100);
    EXPECT_EQ(combo->GetSpriteCount(), 5);
}

// The list takes the band below the edit and the drop button, less the scroll bar's width; without
// a drop button it still starts below the edit instead of covering it.
TEST(ComboLayout, PartsWithAndWithoutDropButtonAndScrollBar) {
    const Placement none{-1, -1, 0, 0};
    const struct {
        const char* name;
        std::uint32_t parts;
        std::int32_t height;
        Placement edit, button, list, scroll;
    } cases[] = {
        {"every part",
         kEveryComboPart,
         100,
         {0, 0, 100, 20},
         {100, 0, 20, 20},
         {0, 20, 110, 80},
         {110, 20, 10, 80}},
        {"no drop button",
         kEveryComboPart & ~kComboDropButton,
         100,
         {0, 0, 120, 20},
         none,
         {0, 20, 110, 80},
         {110, 20, 10, 80}},
        {"no scroll bar",
         kEveryComboPart & ~kComboListScroll,
         100,
         {0, 0, 100, 20},
         {100, 0, 20, 20},
         {0, 20, 120, 80},
         none},
        {"edit and list only",
         kComboEditText | kComboListView,
         60,
         {0, 0, 120, 20},
         none,
         {0, 20, 120, 40},
         none},
        {"no room below the edit", kEveryComboPart, 20, {0, 0, 100, 20}, {100, 0, 20, 20}, none, none},
    };
    NoTrueTypeFaces faces;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComboFixture fixture(kComboList, c.parts, 120, c.height);
        BoxCombo combo(faces);
        ASSERT_EQ(combo.Create(fixture.style), 0);
        EXPECT_EQ(PlacementOf(combo.GetEdit()), c.edit);
        EXPECT_EQ(PlacementOf(combo.GetDropButton()), c.button);
        EXPECT_EQ(PlacementOf(combo.GetList()), c.list);
        EXPECT_EQ(PlacementOf(combo.GetListScrollBar()), c.scroll);
        // The frame lies behind the list, from the same corner.
        if ((c.parts & kComboListFrame) != 0 && c.list.width > 0) {
            const Placement frame = PlacementOf(combo.GetListFrame());
            EXPECT_EQ(frame.x, c.list.x);
            EXPECT_EQ(frame.y, c.list.y);
            EXPECT_GT(combo.FindChildIndex(combo.GetListFrame()), combo.FindChildIndex(combo.GetList()));
        }
        // The scroll bar's down arrow ends it.
        if (c.scroll.width > 0) {
            ImagePoint down{};
            combo.GetListScrollBar()->GetNextArrow().GetPosition(&down);
            EXPECT_EQ(down.y, c.scroll.height - 10);
            EXPECT_EQ(combo.GetStyle().listScroll.trackLength, c.scroll.height - 20);
        }
        // The sizes computed for the parts are kept in the combo's style.
        EXPECT_EQ(combo.GetStyle().edit.width, c.edit.width);
        EXPECT_EQ(combo.GetStyle().dropButton.width, c.button.width);
    }
}

// Without an edit, or with an edit that cannot be made, there is no combo; a list frame without
// its pane leaves a working combo with its list and without the parts after it.
TEST(ComboLayout, CreationFailures) {
    NoTrueTypeFaces faces;
    ComboFixture noEdit(kComboList, kEveryComboPart & ~kComboEditText);
    BoxCombo combo(faces);
    EXPECT_EQ(combo.Create(noEdit.style), 1);
    EXPECT_EQ(combo.GetSpriteCount(), 0);
    EXPECT_EQ(combo.GetEdit(), nullptr);
    EXPECT_EQ(combo.GetText().GetLength(), 0);

    ComboFixture noWay(kComboList, kEveryComboPart);
    noWay.style.edit.frameWay = nullptr;  // an edit 0 high
    EXPECT_EQ(combo.Create(noWay.style), 1);

    for (const std::int32_t type : {kComboList, kComboListOnly}) {
        SCOPED_TRACE(type);
        ComboFixture noPane(type, kEveryComboPart);
        noPane.style.listFrame.images[kFramePane] = nullptr;
        ASSERT_EQ(combo.Create(noPane.style), 0);
        EXPECT_EQ(combo.GetSpriteCount(), 3);
        ASSERT_NE(combo.GetList(), nullptr);
        EXPECT_EQ(combo.GetListFrame(), nullptr);
        EXPECT_EQ(combo.GetListScrollBar(), nullptr);
        // The type still applies: a combo list shows its list, a list-only combo is read-only.
        EXPECT_EQ(combo.GetList()->IsVisible(), type == kComboList);
        EXPECT_EQ(combo.GetEdit()->IsEnabled(), type == kComboList);
    }
}

TEST_F(Combo, DropDownOpensByItsButtonAndClosesOnAChoice) {
    Make(kComboDropDown);
    EXPECT_FALSE(ListShown());
    EXPECT_TRUE(combo->GetEdit()->IsEnabled());
    PressDropButton();
    EXPECT_TRUE(ListShown());
    ClickRow(1);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Text(*combo), u"b");
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{kComboNotifyChanged});
    PressDropButton();
    EXPECT_TRUE(ListShown());
    PressDropButton();
    EXPECT_FALSE(ListShown());
    // A click into the edit closes an open list.
    PressDropButton();
    ClickEdit();
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Text(*combo), u"b");
}

TEST_F(Combo, ComboListStaysOpen) {
    Make(kComboList);
    EXPECT_TRUE(ListShown());
    ClickRow(2);
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(Text(*combo), u"c");
    ClickEdit();
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(combo->GetList()->GetSelectedCount(), 1);
}

TEST_F(Combo, ListOnlyOpensByAClickIntoItsReadOnlyEdit) {
    Make(kComboListOnly);
    EXPECT_FALSE(combo->GetEdit()->IsEnabled());
    EXPECT_FALSE(ListShown());
    ClickEdit();
    EXPECT_TRUE(ListShown());
    ClickEdit();
    EXPECT_TRUE(ListShown());
    ClickRow(0);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Text(*combo), u"a");
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{kComboNotifyChanged});
}

// A row without a first column empties the edit.
TEST_F(Combo, ARowWithoutFirstColumnEmptiesTheEdit) {
    Make(kComboList);
    combo->GetList()->InsertItem(VWideString(u"second"), 3, 1, -1);
    combo->SetText(VWideString(u"typed"));
    EXPECT_EQ(Text(*combo), u"typed");
    ClickRow(3);
    EXPECT_EQ(Text(*combo), u"");
}

// The edit's other notifications, the list's selection changes and the scroll bar's steps stay
// inside; the loss of the combo's focus reaches the parent.
TEST_F(Combo, PartsNotificationsStayInside) {
    Make(kComboList);
    combo->SetText(VWideString(u"x"));  // as silent as the edit's own
    combo->GetList()->SelectOnly(1);
    Click(115, 95);  // the scroll bar's down arrow
    combo->SetFocus(combo->GetEdit());
    combo->SetFocus(combo->GetList());  // the edit loses the focus inside the combo
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{});
    panel.SetFocus(other);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{kComboNotifyKillFocus});
}

TEST_F(Combo, LosingTheFocusClosesADropDownAndTheEditsCaret) {
    Make(kComboDropDown);
    combo->SetFocus(combo->GetEdit());
    EXPECT_EQ(panel.GetFocus(), combo);
    EXPECT_TRUE(combo->GetEdit()->GetCaret().IsVisible());
    PressDropButton();
    combo->SetFocus(combo->GetEdit());
    ASSERT_TRUE(ListShown());
    Codes();
    panel.SetFocus(other);
    EXPECT_FALSE(ListShown());
    EXPECT_FALSE(combo->GetEdit()->GetCaret().IsVisible());
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{kComboNotifyKillFocus});

    // A combo list keeps its list.
    panel.SetFocus(combo);
    ASSERT_EQ(combo->Create(ComboFixture(kComboList, kEveryComboPart).style), 0);
    Codes();
    panel.SetFocus(other);
    EXPECT_TRUE(combo->IsOpen());
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{kComboNotifyKillFocus});
}

// A drop button that reports its states toggles the list on each report.
TEST_F(Combo, ADropButtonReportingItsStatesTogglesOnEach) {
    Make(kComboDropDown);
    combo->GetDropButton()->SetStatusNotification(true, 7);
    combo->OnMouseMove(0, 110, 10);
    EXPECT_TRUE(ListShown());
    combo->OnMouseMove(0, 50, 10);
    EXPECT_FALSE(ListShown());
}

TEST_F(Combo, TextAndFaceGoToTheParts) {
    Make(kComboList);
    combo->SetText(VWideString(u"Qurello"));
    EXPECT_EQ(Text(*combo->GetEdit()), u"Qurello");
    EXPECT_EQ(Text(*combo), u"Qurello");
    auto* list = static_cast<list_view_test::BoxList*>(combo->GetList());
    list->faces.clear();
    combo->SetFontFace(VWideString(u"Face"));
    EXPECT_EQ(list->faces, std::vector<std::string>(kListRowStateCount, "Face"));
}
