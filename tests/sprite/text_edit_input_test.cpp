// The text edit's input beyond keys, in a window: compositions of the input method started,
// updated and committed through the headless backend; the clipboard's cut, copy and paste; the
// popup menu recorded and chosen; notifications to the window; mouse selection and the caret blink.
#include "tests/sprite/text_edit_support.h"

namespace {

// Adds clipboard and right-click helpers to the shared window fixture. Input is handed to the
// headless backend first and reaches the edit when PumpMessages runs, so the tests pump before
// they look at the result.
class EditInput : public EditWindow {
protected:
    std::u16string Clipboard() const {
        // A failed read is recorded without ending the test, and the caller then compares whatever
        // the string holds.
        std::u16string text;
        EXPECT_TRUE(platform::GetClipboardText(&text));
        return text;
    }
    void RightClick(std::int32_t x, std::int32_t y) {
        // The pointer is moved to the spot first, then the button goes down and up there, as a
        // real click would arrive.
        platform::headless::Mouse(Handle(), platform::WM_MOUSEMOVE, x, y);
        platform::headless::Mouse(Handle(), platform::WM_RBUTTONDOWN, x, y);
        platform::headless::Mouse(Handle(), platform::WM_RBUTTONUP, x, y);
        PumpMessages();
    }
};

}  // namespace

TEST_F(EditInput, ACommittedCompositionIsInsertedOnceAsOneEdit) {
    Open(PlainEditStyle(false));
    Type(u"ab");
    EXPECT_TRUE(platform::headless::IsTextInputOn(Handle()));
    // An open composition hides the caret and leaves the stored text alone. Only the committed
    // result below is inserted, at the position where the composition began.
    platform::headless::Composition(Handle(), u"か");
    PumpMessages();
    EXPECT_TRUE(edit->IsComposing());
    EXPECT_FALSE(edit->GetCaret().IsVisible());
    // The input method's window sits at the caret: x 16, the line's top.
    const platform::Rect place = platform::headless::GetCompositionRect(Handle());
    EXPECT_EQ(place.left, 16);
    EXPECT_EQ(place.top, 0);
    platform::headless::Composition(Handle(), u"かん");
    PumpMessages();
    EXPECT_EQ(Text(), u"ab");
    platform::headless::Text(Handle(), u"漢字");
    PumpMessages();
    EXPECT_FALSE(edit->IsComposing());
    EXPECT_TRUE(edit->GetCaret().IsVisible());
    EXPECT_EQ(Text(), u"ab漢字");
    // Positions count characters: two letters and two kanji put the caret at 4.
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    // Typing after the result goes on as usual.
    Type(u"c");
    EXPECT_EQ(Text(), u"ab漢字c");
    // Three bursts of input, "ab", the commit and "c", are gone after two undos, so they fill at
    // most two records.
    edit->Undo();
    edit->Undo();
    EXPECT_EQ(Text(), u"");
}

TEST_F(EditInput, ACompositionIntoAReadOnlyEditInsertsNothing) {
    Open(PlainEditStyle(false), kEditReadOnly);
    // A read-only edit neither enters the composing state nor takes the committed text that
    // follows.
    platform::headless::Composition(Handle(), u"か");
    PumpMessages();
    EXPECT_FALSE(edit->IsComposing());
    platform::headless::Text(Handle(), u"蚊");
    PumpMessages();
    EXPECT_EQ(Text(), u"");
}

TEST_F(EditInput, ACompositionRespectsTheLimit) {
    Open(PlainEditStyle(false));
    // A negative limit counts Shift-JIS bytes. "a" takes one and each kanji two, so "仮名" brings
    // the total to 5 and the rest of the commit is cut off instead of the whole being refused.
    edit->SetLimit(-5);
    Type(u"a");
    platform::headless::Composition(Handle(), u"かな");
    platform::headless::Text(Handle(), u"仮名文字");
    PumpMessages();
    EXPECT_EQ(Text(), u"a仮名");
}

TEST_F(EditInput, CutCopyAndPasteGoThroughTheClipboard) {
    Open(PlainEditStyle(true), kEditReturn);
    SetText(u"abcd");
    edit->SetSelection(1, 3);
    Press('X', platform::VK_CONTROL);
    EXPECT_EQ(Text(), u"ad");
    EXPECT_EQ(Clipboard(), u"bc");
    Press(platform::VK_END);
    Press('V', platform::VK_CONTROL);
    EXPECT_EQ(Text(), u"adbc");
    // An end of -1 selects up to the end of the text.
    edit->SetSelection(0, -1);
    Press('C', platform::VK_CONTROL);
    EXPECT_EQ(Clipboard(), u"adbc");
    // Pasted CR LF line ends become lines; copied ones come out as CR LF again.
    platform::SetClipboardText(u"x\r\ny");
    Press('V', platform::VK_CONTROL);
    EXPECT_EQ(edit->GetLineCount(), 2);
    edit->SetSelection(0, -1);
    edit->Copy();
    // The line break reads back from the clipboard as a single line feed, while Text gives CR LF
    // for the same content.
    EXPECT_EQ(Clipboard(), u"x\ny");
    EXPECT_EQ(Text(), u"x\r\ny");
    // Cut and paste are one undo record each.
    edit->Undo();
    EXPECT_EQ(Text(), u"adbc");
}

TEST_F(EditInput, ThePopupMenuOffersWhatCanBeDoneAndRunsTheChoice) {
    Open(PlainEditStyle(false));
    SetText(u"abcd");
    edit->SetSelection(0, 2);
    // The selection and the clipboard are prepared before the click, so that cut, copy, paste and
    // delete each have something to work on when the menu is built.
    platform::SetClipboardText(u"Z");
    RightClick(10, 5);
    platform::headless::RecordedPopupMenu menu;
    ASSERT_TRUE(platform::headless::GetPopupMenu(Handle(), &menu));
    const std::vector<platform::MenuItem> items = {{"切り取り\tCtrl+X", kEditCommandCut, true},
                                                   {"コピー\tCtrl+C", kEditCommandCopy, true},
                                                   {"貼り付け\tCtrl+V", kEditCommandPaste, true},
                                                   {"削除\tDel", kEditCommandClear, true}};
    EXPECT_EQ(menu.items, items);
    EXPECT_EQ(menu.client, (platform::Point{10, 5}));
    // Choosing an item hands its command to the window; the cut itself takes effect once the
    // messages are pumped.
    ASSERT_TRUE(platform::headless::ChoosePopupMenuItem(Handle(), kEditCommandCut));
    PumpMessages();
    EXPECT_EQ(Text(), u"cd");
    EXPECT_EQ(Clipboard(), u"ab");
    // The recorded menu is gone after a choice, so a second one would need another click.
    EXPECT_FALSE(platform::headless::GetPopupMenu(Handle(), &menu));
}

TEST_F(EditInput, AReadOnlyEditsMenuEnablesOnlyCopy) {
    Open(PlainEditStyle(false), kEditReadOnly);
    SetText(u"abcd");
    edit->SetSelection(1, 3);
    // With text on the clipboard and a selection in place, the read-only flag is what remains to
    // explain the disabled items.
    platform::SetClipboardText(u"Z");
    RightClick(4, 4);
    platform::headless::RecordedPopupMenu menu;
    ASSERT_TRUE(platform::headless::GetPopupMenu(Handle(), &menu));
    // The size is asserted first because the lines below index the items, in the order cut, copy,
    // paste, delete.
    ASSERT_EQ(menu.items.size(), 4u);
    EXPECT_EQ(menu.items[0].enabled, false);
    EXPECT_EQ(menu.items[1].enabled, true);
    EXPECT_EQ(menu.items[2].enabled, false);
    EXPECT_EQ(menu.items[3].enabled, false);
    // A disabled item cannot be chosen, so the command is also sent to the edit directly below.
    EXPECT_FALSE(platform::headless::ChoosePopupMenuItem(Handle(), kEditCommandClear));
    // A delete command that arrives anyway is refused by the edit.
    EXPECT_FALSE(edit->OnKeyMessage(nullptr, platform::WM_COMMAND, kEditCommandClear, 0));
    ASSERT_TRUE(platform::headless::ChoosePopupMenuItem(Handle(), kEditCommandCopy));
    PumpMessages();
    EXPECT_EQ(Clipboard(), u"bc");
    EXPECT_EQ(Text(), u"abcd");
}

TEST_F(EditInput, ChangesAndTheLossOfFocusReachTheWindowAsCommands) {
    Open(PlainEditStyle(false));
    // The queue is switched on before typing, so that the change notification is kept for
    // GetCommand.
    tree.EnableCommandQueue(true);
    Type(u"a");
    VWndSpriteCmd command;
    ASSERT_EQ(tree.GetCommand(&command, 0, true), 0);
    EXPECT_EQ(command.strID.Compare(u"edit"), 0);
    EXPECT_EQ(command.nNotification, kEditNotifyChanged);
    tree.SetFocus(nullptr);
    // The change was taken off the queue by the first call, so this one returns the notification
    // for the lost focus.
    ASSERT_EQ(tree.GetCommand(&command, 0, true), 0);
    EXPECT_EQ(command.nNotification, kEditNotifyKillFocus);
    EXPECT_FALSE(edit->GetCaret().IsVisible());
}

TEST_F(EditInput, ADragSelectsCharactersFromThePress) {
    Open(PlainEditStyle(false));
    SetText(u"abcdef");
    // Letters are 8 pixels wide, as the caret at 16 after two letters shows. The press at 9 is
    // nearest to boundary 8, position 1, and the release at 30 is nearest to 32, position 4.
    platform::headless::Mouse(Handle(), platform::WM_LBUTTONDOWN, 9, 4);
    platform::headless::Mouse(Handle(), platform::WM_MOUSEMOVE, 30, 4);
    PumpMessages();
    EXPECT_EQ(edit->GetMouseMode(), 1);
    platform::headless::Mouse(Handle(), platform::WM_LBUTTONUP, 30, 4);
    PumpMessages();
    EXPECT_EQ(edit->GetMouseMode(), 0);
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
}

TEST_F(EditInput, TheCaretFadesOutAndBackInOverTwoIntervals) {
    Open(PlainEditStyle(false));
    // The advances add up to 0, 125, 250, 500, 625, 750 and 1000. The caret fades from 0 to 256 by
    // 250, stays invisible until 500, fades back in by 750 and stays opaque until 1000.
    const struct {
        std::uint32_t advance;
        std::int32_t transparency;
    } steps[] = {{0, 0}, {125, 128}, {125, 256}, {250, 256}, {125, 128}, {125, 0}, {250, 0}};
    for (const auto& step : steps) {
        // The clock has to move before the timer call, because the transparency follows the
        // virtual time and not the number of calls.
        platform::AdvanceVirtualClock(step.advance);
        edit->OnTimer(kSpriteTimerId);
        EXPECT_EQ(edit->GetCaret().GetTransparency(), step.transparency) << step.advance;
    }
}

TEST_F(EditInput, AViewShowsAndEditsItsOwnersText) {
    Open(PlainEditStyle(false));
    auto* view = new BoxEdit;
    ASSERT_EQ(view->Create(PlainEditStyle(false)), 0);
    view->SetVisible(true);
    tree.AddControl(VWideString(u"view"), view);
    // Once attached, the view has the owner's text, selection and undo list behind it: the calls
    // on the view below are checked through the owner.
    edit->AttachView(view);
    SetText(u"abc");
    // The string is kept in a local so that its buffer outlives the copy made from it.
    const VWideString shown = view->GetText();
    EXPECT_EQ(std::u16string(shown.GetText(), static_cast<std::size_t>(shown.GetLength())), u"abc");
    // The view draws the owner's glyphs into its own text area: "a" at columns 1 … 6.
    EXPECT_EQ(ImageGetPixel(view->GetTextSprite().GetImage(), 3, 5) >> 24, 0xFFu);
    // Three letters of 8 pixels end at column 24, so column 30 holds nothing.
    EXPECT_EQ(ImageGetPixel(view->GetTextSprite().GetImage(), 30, 5), 0u);
    view->SetSelection(0, 1);
    EXPECT_EQ(Selection(), std::make_pair(0, 1));
    view->ReplaceSelection(u"X");
    EXPECT_EQ(Text(), u"Xbc");
    EXPECT_TRUE(edit->CanUndo());
    edit->DetachView(view);
    // Detaching takes the shared text away from the view and leaves it empty.
    EXPECT_EQ(view->GetText().GetLength(), 0);
}
