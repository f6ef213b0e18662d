// Keys and typed characters of the text edit, in a window: tables of sequences with the text,
// caret and selection they leave; the options that refuse characters; limits in characters and in
// Shift-JIS bytes; undo and redo up to the limit of the list.
#include <vector>

#include "tests/sprite/text_edit_support.h"

namespace {

using platform::VK_BACK;
using platform::VK_CONTROL;
using platform::VK_DELETE;
using platform::VK_DOWN;
using platform::VK_END;
using platform::VK_HOME;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_SHIFT;
using platform::VK_TAB;
using platform::VK_UP;

// One step: typed text, or a key with a modifier held.
struct Step {
    // Empty means that the step types nothing.
    std::u16string text;
    // Zero means no key, which is what Typed leaves here; Key in turn leaves the text empty.
    std::uint32_t key = 0;
    std::uint32_t modifier = 0;
};
Step Typed(std::u16string text) {
    return {std::move(text)};
}
Step Key(std::uint32_t key, std::uint32_t modifier = 0) {
    return {u"", key, modifier};
}

// Initial text uses a bare line feed while the expected text has CR LF, as GetText returns it.
// Positions count a line break as one character in both: in "ab\ncd" the second line starts at 3.
struct KeyCase {
    const char* name;
    bool multiline;
    std::uint32_t flags;
    std::u16string initial;
    std::int32_t anchor, caret;  // the selection before the steps
    std::vector<Step> steps;
    std::u16string text;  // as GetText gives it
    std::int32_t expectedAnchor, expectedCaret;
};

class EditKeys : public EditWindow {
protected:
    // Text and selection are set anew for each case, so many cases can share one window. A step's
    // text is typed before its key is pressed, and the outcome is checked once, after the last
    // step.
    void Run(const KeyCase& c) {
        SetText(c.initial);
        edit->SetSelection(c.anchor, c.caret);
        for (const Step& step : c.steps) {
            if (!step.text.empty()) Type(step.text);
            if (step.key != 0) Press(step.key, step.modifier);
        }
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(Selection(), std::make_pair(c.expectedAnchor, c.expectedCaret)) << c.name;
    }
};

// Both options are needed by the table of sequences: without the first Enter inserts nothing, and
// without the second Tab moves the focus to the next control.
constexpr std::uint32_t kMultiFlags = kEditReturn | kEditTab;

}  // namespace

TEST_F(EditKeys, SequencesLeaveTheirTextAndSelection) {
    Open(PlainEditStyle(true), kMultiFlags);
    // Selections grow or shrink with the blanks changed inside them. Indenting "a\nb\nc" adds
    // three tabs, so the end moves from 5 to 8; taking one blank from two of three lines moves it
    // from 7 to 5. A selection of 0 to 4 ends where "c" starts, so that line is left alone and the
    // end becomes 6. Down from column 2 of "abc" lands at 4 + 2 = 6.
    const KeyCase cases[] = {
        {"typing", true, 0, u"", 0, 0, {Typed(u"abc")}, u"abc", 3, 3},
        {"shift extends from the anchor",
         true,
         0,
         u"abc",
         3,
         3,
         {Key(VK_LEFT), Key(VK_LEFT), Key(VK_RIGHT, VK_SHIFT)},
         u"abc",
         1,
         2},
        {"enter makes a line", true, 0, u"ab", 1, 1, {Key(VK_RETURN)}, u"a\r\nb", 2, 2},
        {"home goes to the line start", true, 0, u"ab\ncd", 4, 4, {Key(VK_HOME)}, u"ab\r\ncd", 3, 3},
        {"end goes to the next line's start", true, 0, u"ab\ncd", 1, 1, {Key(VK_END)}, u"ab\r\ncd", 3, 3},
        {"end on the last line goes to the text end",
         true,
         0,
         u"ab\ncd",
         3,
         3,
         {Key(VK_END)},
         u"ab\r\ncd",
         5,
         5},
        {"up on the first line ignores shift", true, 0, u"abc", 2, 2, {Key(VK_UP, VK_SHIFT)}, u"abc", 0, 0},
        {"down keeps the column", true, 0, u"abc\ndef", 2, 2, {Key(VK_DOWN)}, u"abc\r\ndef", 6, 6},
        {"backspace removes the character before", true, 0, u"abc", 2, 2, {Key(VK_BACK)}, u"ac", 1, 1},
        {"backspace at the start does nothing", true, 0, u"abc", 0, 0, {Key(VK_BACK)}, u"abc", 0, 0},
        {"backspace joins lines", true, 0, u"ab\ncd", 3, 3, {Key(VK_BACK)}, u"abcd", 2, 2},
        {"delete at the end does nothing", true, 0, u"abc", 3, 3, {Key(VK_DELETE)}, u"abc", 3, 3},
        {"delete removes the selection", true, 0, u"abcd", 1, 3, {Key(VK_DELETE)}, u"ad", 1, 1},
        {"right at the end stays", true, 0, u"ab", 2, 2, {Key(VK_RIGHT)}, u"ab", 2, 2},
        {"ctrl left skips blanks to a word start",
         true,
         0,
         u"foo bar",
         7,
         7,
         {Key(VK_LEFT, VK_CONTROL)},
         u"foo bar",
         4,
         4},
        {"ctrl left twice",
         true,
         0,
         u"foo bar",
         7,
         7,
         {Key(VK_LEFT, VK_CONTROL), Key(VK_LEFT, VK_CONTROL)},
         u"foo bar",
         0,
         0},
        {"ctrl right takes the word and the blanks after it",
         true,
         0,
         u"foo bar",
         0,
         0,
         {Key(VK_RIGHT, VK_CONTROL)},
         u"foo bar",
         4,
         4},
        {"ctrl a selects everything", true, 0, u"ab\ncd", 1, 1, {Key('A', VK_CONTROL)}, u"ab\r\ncd", 0, 5},
        {"typing replaces the selection", true, 0, u"abcd", 1, 3, {Typed(u"x")}, u"axd", 2, 2},
        {"tab over one line inserts a tab", true, 0, u"ab", 1, 1, {Key(VK_TAB)}, u"a\tb", 2, 2},
        {"tab over three paragraphs indents each",
         true,
         0,
         u"a\nb\nc",
         0,
         5,
         {Key(VK_TAB)},
         u"\ta\r\n\tb\r\n\tc",
         0,
         8},
        {"shift tab takes one blank from each",
         true,
         0,
         u"\ta\n b\nc",
         0,
         7,
         {Key(VK_TAB, VK_SHIFT)},
         u"a\r\nb\r\nc",
         0,
         5},
        {"a selection ending at a line start leaves that line",
         true,
         0,
         u"a\nb\nc",
         0,
         4,
         {Key(VK_TAB)},
         u"\ta\r\n\tb\r\nc",
         0,
         6},
    };
    // The window was opened once with both options, so each case runs under the same flags.
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(EditKeys, SingleLineArrowsGoToTheEnds) {
    Open(PlainEditStyle(false));
    // With one line there is nothing above or below, so up and down act as home and end. The last
    // case has no steps: it checks what setting the text does to a line feed.
    const KeyCase cases[] = {
        {"up is home", false, 0, u"abc", 2, 2, {Key(VK_UP)}, u"abc", 0, 0},
        {"down is end", false, 0, u"abc", 1, 1, {Key(VK_DOWN)}, u"abc", 3, 3},
        {"shift end selects to the end", false, 0, u"abc", 1, 1, {Key(VK_END, VK_SHIFT)}, u"abc", 1, 3},
        {"enter adds nothing", false, 0, u"abc", 3, 3, {Key(VK_RETURN)}, u"abc", 3, 3},
        {"line feeds of set text are dropped", false, 0, u"a\nb", 0, 0, {}, u"ab", 0, 0},
    };
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(EditKeys, TabWithoutTheOptionMovesTheFocusOn) {
    // Return is accepted but Tab is not, so the key is left for moving the focus.
    Open(PlainEditStyle(true), kEditReturn);
    auto* next = new BoxEdit;
    ASSERT_EQ(next->Create(PlainEditStyle(true)), 0);
    // The second control is made visible and added to the tree before the key, so that the focus
    // has somewhere to go.
    next->SetVisible(true);
    tree.AddControl(VWideString(u"next"), next);
    SetText(u"ab");
    Press(VK_TAB);
    EXPECT_EQ(Text(), u"ab");
    EXPECT_EQ(tree.GetFocus(), next);
}

TEST_F(EditKeys, EnterWithoutAcceptingReturnInsertsNothingAndPastedFeedsAreDropped) {
    Open(PlainEditStyle(true), 0);
    Type(u"a");
    Press(VK_RETURN);
    EXPECT_EQ(Text(), u"a");
    // The pasted line break is dropped and the text around it joined, so "b" and "c" follow "a"
    // directly.
    platform::SetClipboardText(u"b\r\nc");
    Press('V', VK_CONTROL);
    EXPECT_EQ(Text(), u"abc");
}

TEST_F(EditKeys, AutoIndentRepeatsThePreviousLinesBlanks) {
    Open(PlainEditStyle(true), kEditReturn | kEditAutoIndent);
    Type(u"  x");
    // Enter copies the two leading blanks of the line it leaves, so "y" starts at column 2.
    Press(VK_RETURN);
    Type(u"y");
    EXPECT_EQ(Text(), u"  x\r\n  y");
    edit->SetSelection(0, 0);
    // The "z" takes the leading blanks away from the first line. The next Enter is pressed at the
    // end of "  y" and still indents by two, which shows that the blanks come from the line being
    // left and not from the first one.
    Type(u"z");
    Press(VK_DOWN);
    Press(VK_END);
    Press(VK_RETURN);
    EXPECT_EQ(Text(), u"z  x\r\n  y\r\n  ");
}

TEST_F(EditKeys, RefusedClassesAreKeptOutOfTypingButNotOfPasting) {
    // The half-width "ｱ" counts as a single byte, so it is refused together with letters and
    // digits by 8bit_char but accepted by mbchar. Each string is first typed, where the flag
    // filters it, and then pasted, where it arrives whole.
    struct {
        const char* name;
        std::uint32_t flags;
        std::u16string typed;
        std::u16string kept;
    } cases[] = {
        {"number", kEditDenyNumber, u"a1b2", u"ab"},
        {"alphabet", kEditDenyAlphabet, u"a1b2", u"12"},
        {"8bit_char", kEditDenySingleByte, u"aあｱ1", u"あ"},
        {"mbchar", kEditDenyDoubleByte, u"aあｱい", u"aｱ"},
    };
    Open(PlainEditStyle(false));
    for (const auto& c : cases) {
        // The flags are replaced for each case, so a class refused earlier does not carry over.
        edit->SetEditFlags(c.flags);
        SetText(u"");
        Type(c.typed);
        EXPECT_EQ(Text(), c.kept) << c.name;
        // The typed remainder is cleared, so the comparison after the paste sees the pasted text
        // alone.
        SetText(u"");
        platform::SetClipboardText(c.typed);
        Press('V', VK_CONTROL);
        EXPECT_EQ(Text(), c.typed) << c.name;
    }
}

TEST_F(EditKeys, TheDenyAndAcceptOptionsSetTheirFlags) {
    Open(PlainEditStyle(true));
    VDescription command;
    // The options travel as attributes of an option child, which has to be filled before the
    // command is sent.
    VDescription* option = command.GetOrCreateChild(0, u"option");
    // The words may be separated by blanks or by a comma and a blank. Tab is both denied and
    // accepted here, and the accepted state is the one that remains.
    option->SetString(u"deny", u"number mbchar tab");
    option->SetString(u"accept", u"return, tab");
    option->SetInteger(u"limit", -8);
    option->SetInteger(u"auto_indent", 1);
    option->SetInteger(u"tab", 32);
    EXPECT_EQ(edit->SendCommand(command), 0);
    EXPECT_EQ(edit->GetEditFlags(),
              kEditDenyNumber | kEditDenyDoubleByte | kEditReturn | kEditTab | kEditAutoIndent);
    EXPECT_EQ(edit->GetLimit(), -8);
    SetText(u"a\tb");
    // Position 2 lies behind the tab. The letter before it ends well short of 32, so the tab
    // reaches the first stop, at 32.
    EXPECT_EQ(edit->GetPositionX(2), 32);
}

TEST_F(EditKeys, LimitsCountCharactersOrShiftJisBytes) {
    // Positive limits count characters, negative ones Shift-JIS bytes with a line break as two. At
    // -10, "abcd" takes 4, the break 2 and "efgh" 4, so "i" is refused. At -7, "ab" takes 2, the
    // break 2 and "cde" 3. At -4, "あ" takes 2 and leaves room for "b" and "c".
    struct {
        const char* name;
        bool multiline;
        std::int32_t limit;
        std::u16string initial;
        std::vector<Step> steps;
        std::u16string text;
    } cases[] = {
        {"five characters", false, 5, u"", {Typed(u"abcdef")}, u"abcde"},
        {"a paste keeps what fits", false, 5, u"abc", {Key('V', VK_CONTROL)}, u"abc12"},
        {"two double-byte characters fill four bytes", false, -4, u"", {Typed(u"あいう")}, u"あい"},
        {"a single byte still fits after one double", false, -4, u"", {Typed(u"あbc")}, u"あbc"},
        {"half-width katakana is one byte", false, -3, u"", {Typed(u"ｱｲｳｴ")}, u"ｱｲｳ"},
        {"a line break counts two bytes",
         true,
         -10,
         u"",
         {Typed(u"abcd"), Key(VK_RETURN), Typed(u"efghi")},
         u"abcd\r\nefgh"},
        {"set text is cut to the limit", true, -7, u"ab\ncdefg", {}, u"ab\r\ncde"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own edit, since single-line and multiline cases are mixed in the
        // table.
        Open(PlainEditStyle(c.multiline), c.multiline ? kEditReturn : 0);
        // The limit is set before the initial text, because the last case expects SetText itself
        // to cut to it.
        edit->SetLimit(c.limit);
        platform::SetClipboardText(u"12345678");
        SetText(c.initial);
        edit->SetSelection(0, -1);
        // The selection is collapsed at the end of the text, so the steps append to it instead of
        // replacing it.
        edit->SetSelection(edit->GetTextLength(), edit->GetTextLength());
        for (const Step& step : c.steps) {
            if (!step.text.empty()) Type(step.text);
            if (step.key != 0) Press(step.key, step.modifier);
        }
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(EditKeys, TypingFormsOneUndoRecordAndRedoComesBack) {
    Open(PlainEditStyle(false));
    Type(u"abc");
    // Letters typed one after another merge into a single record, so one undo removes all three.
    EXPECT_EQ(edit->GetUndoCount(), 1u);
    Press('Z', VK_CONTROL);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    Press('Y', VK_CONTROL);
    EXPECT_EQ(Text(), u"abc");
    Press('Z', VK_CONTROL);
    EXPECT_EQ(edit->GetRedoCount(), 1u);
    // A new edit after an undo discards what could have been redone.
    Type(u"x");
    EXPECT_EQ(edit->GetRedoCount(), 0u);
    EXPECT_EQ(Text(), u"x");
}

TEST_F(EditKeys, TheUndoListKeepsTheLimitPlusOneRecords) {
    Open(PlainEditStyle(false));
    // Each insertion at the start is an edit of its own: none merges with the one before.
    for (int i = 0; i < kEditUndoLimit + 10; ++i) {
        edit->SetSelection(0, 0);
        edit->ReplaceSelection(u"x");
    }
    // Ten edits more than the limit were made and one more than the limit is kept, so the 9 oldest
    // records are dropped.
    EXPECT_EQ(edit->GetUndoCount(), static_cast<std::size_t>(kEditUndoLimit + 1));
    while (edit->CanUndo()) edit->Undo();
    // The 9 letters whose records were dropped can no longer be undone and stay in the text.
    EXPECT_EQ(edit->GetTextLength(), 9);
    EXPECT_EQ(edit->GetRedoCount(), static_cast<std::size_t>(kEditUndoLimit + 1));
    // Each record holds one letter, so one redo takes the length from 9 to 10.
    edit->Redo();
    EXPECT_EQ(edit->GetTextLength(), 10);
}

TEST_F(EditKeys, UndoPutsBackRemovedTextAndRedoRemovesItAgain) {
    Open(PlainEditStyle(true), kEditReturn);
    SetText(u"one\ntwo");
    // Positions 2 to 5 cover "e", the line break and "t", so the replacement also joins the two
    // lines.
    edit->SetSelection(2, 5);
    edit->ReplaceSelection(u"X");
    EXPECT_EQ(Text(), u"onXwo");
    // Removal and insertion share a record: one undo takes out the "X" and puts back the three
    // characters together with the line break.
    edit->Undo();
    EXPECT_EQ(Text(), u"one\r\ntwo");
    edit->Redo();
    EXPECT_EQ(Text(), u"onXwo");
}

TEST_F(EditKeys, AReadOnlyEditCopiesButNeverChanges) {
    Open(PlainEditStyle(false), kEditReadOnly);
    // The flag stops the user's edits but not the program, so SetText still fills the edit.
    SetText(u"abc");
    edit->SetSelection(0, 2);
    Press('C', VK_CONTROL);
    std::u16string clip;
    ASSERT_TRUE(platform::GetClipboardText(&clip));
    EXPECT_EQ(clip, u"ab");
    // The clipboard holds text that could be pasted, so the refusals below come from the edit and
    // not from an empty clipboard.
    platform::SetClipboardText(u"zz");
    Press('V', VK_CONTROL);
    Press(VK_DELETE);
    Type(u"q");
    EXPECT_EQ(Text(), u"abc");
    EXPECT_FALSE(edit->CanPaste());
}
