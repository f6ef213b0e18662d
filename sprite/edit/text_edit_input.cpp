// The text edit's input: keys, typed characters, input-method results, menu commands, the mouse,
// the focus and the caret's blink.
#include <algorithm>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/menu.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "sprite/edit/text_edit_sprite.h"
#include "sprite/window/window_sprite_interface.h"

namespace {

// The cursor asked for over the text when no name is set.
constexpr std::int32_t kCursorIBeam = 32513;

// The high bit of the key state tells whether the key is down.
bool KeyHeld(std::uint32_t key) {
    return (platform::GetKeyState(key) & 0x8000) != 0;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether the character is a single byte of the narrow code page (ASCII and half-width katakana).
bool IsSingleByteChar(char16_t c) {
    return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F);
}

// The window that shows the control's tree, or null.
VWindow* WindowOf(VSpriteInterface* control) {
    VWindowSpriteInterface* root =
        VWindowSpriteInterfaceCast(static_cast<VSprite*>(control->FindWindowSprite()));
    return root != nullptr ? root->GetWindow() : nullptr;
}

}  // namespace

// Returns true when the message has been dealt with. Starting and ending a composition returns
// false even though the caret is updated, leaving the message to be handled further.
bool VTextEditSprite::OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    const bool readOnly = (m_nFlags & kEditReadOnly) != 0;
    switch (message) {
        case platform::WM_KEYDOWN:
            // A new key press ends the wait for echoed characters, so that leftovers of an earlier
            // result cannot swallow what is typed now.
            m_resultEcho.clear();
            return OnKeyDown(wParam);
        case platform::WM_CHAR:
            return !readOnly && OnChar(static_cast<char16_t>(wParam));
        case platform::WM_IME_STARTCOMPOSITION:
            if (readOnly) return false;
            m_bComposing = true;
            m_caret.SetVisible(false);
            PlaceComposition();
            return false;
        case platform::WM_IME_ENDCOMPOSITION:
            m_bComposing = false;
            // ShowCaret checks focus and the enabled state again, so the end of a composition does
            // not show a caret that should stay hidden.
            ShowCaret();
            return false;
        case platform::WM_IME_COMPOSITION:
            return OnImeComposition(window, lParam);
        case platform::WM_COMMAND:
            return OnMenuCommand(platform::LoWord(wParam));
        default:
            return false;
    }
}

// Acts only when the message carries a finished result; text still being composed is left to
// others by returning false. The result goes in as one replacement with one undo record.
bool VTextEditSprite::OnImeComposition(VWindow* window, std::intptr_t flags) {
    if ((flags & platform::GCS_RESULTSTR) == 0 || (m_nFlags & kEditReadOnly) != 0) return false;
    if (window == nullptr) window = WindowOf(this);
    std::u16string result;
    if (window == nullptr || !platform::GetResultString(window->GetHandle(), &result)) return false;
    ReplaceSelection(result);
    // The window types the committed units after this message: they are already in.
    m_resultEcho = result;
    return true;
}

bool VTextEditSprite::OnChar(char16_t c) {
    // After the result "かな", the next two characters か and な are taken off the echo and not
    // inserted again. The first one that differs drops the rest of the echo and is handled as
    // typed.
    if (!m_resultEcho.empty()) {
        if (m_resultEcho.front() == c) {
            m_resultEcho.erase(0, 1);
            return true;
        }
        m_resultEcho.clear();
    }
    if (c < 32) {
        // Other control characters are swallowed; backspace and tab have already acted as keys in
        // OnKeyDown.
        if (c != u'\r' && c != u'\n') return true;
        const std::int32_t length = GetTextLength();
        InsertTyped(std::u16string_view(&kLineFeed, 1));
        // The length shows whether the line feed went in: a single-line edit, a missing
        // kEditReturn or a full limit refuses it, and then there is nothing to indent.
        if ((m_nFlags & kEditAutoIndent) != 0 && GetTextLength() > length) InsertAutoIndent();
        return true;
    }
    // These deny flags are applied to typed characters here. Pasted text and input-method results
    // go straight to InsertText, which knows just AcceptsChar and the limit.
    if (IsSingleByteChar(c)) {
        if ((m_nFlags & kEditDenySingleByte) != 0) return true;
        if ((m_nFlags & kEditDenyAlphabet) != 0 && IsAsciiLetter(c)) return true;
        if ((m_nFlags & kEditDenyNumber) != 0 && c >= u'0' && c <= u'9') return true;
    } else if ((m_nFlags & kEditDenyDoubleByte) != 0) {
        return true;
    }
    InsertTyped(std::u16string_view(&c, 1));
    return true;
}

// Makes one record per typed piece; PushUndo merges neighbouring ones into longer steps.
void VTextEditSprite::InsertTyped(std::u16string_view text) {
    TextEditUndoRecord record;
    InsertText(text, &record);
    PushUndo(std::move(record));
}

// Runs after the line feed is in, when the caret stands on the new line and the line to copy from
// is the one above. With "\t  x" above, a tab and two spaces are inserted.
void VTextEditSprite::InsertAutoIndent() {
    std::int32_t anchor, caret;
    GetSelection(&anchor, &caret);
    const std::u16string previous = GetLineText(LineFromPosition(caret) - 1);
    std::size_t count = 0;
    // Line ends are also codes up to 32, so they are excluded; otherwise a blank line above would
    // add another line break.
    while (count < previous.size() && previous[count] <= 32 && previous[count] != u'\r' &&
           previous[count] != kLineFeed)
        ++count;
    InsertTyped(std::u16string_view(previous).substr(0, count));
}

// With shift the anchor stays and the selection stretches to the position; without it both ends
// meet there.
void VTextEditSprite::MoveSelection(std::int32_t position, bool shift) {
    std::int32_t anchor, caret;
    GetSelection(&anchor, &caret);
    SetSelection(shift ? anchor : position, position);
}

// Tries the control shortcuts first, then the editing and movement keys. Returning false leaves
// the key to others.
bool VTextEditSprite::OnKeyDown(std::uintptr_t key) {
    const bool control = KeyHeld(platform::VK_CONTROL);
    const bool shift = KeyHeld(platform::VK_SHIFT);
    const bool readOnly = (m_nFlags & kEditReadOnly) != 0;
    const bool multiline = m_nMultiline != 0;
    if (control) {
        // A read-only edit turns down every other control combination here, the movement keys
        // included.
        if (readOnly && key != 'A' && key != 'C') return false;
        switch (key) {
            case 'A':
                SetSelection(0, -1);
                return true;
            case 'C':
                Copy();
                return true;
            case 'V':
                Paste();
                return true;
            case 'X':
                Cut();
                return true;
            case 'Y':
                Redo();
                return true;
            case 'Z':
                Undo();
                return true;
            default:
                // Other keys held with control go on to the switch below, where control changes
                // how they move or scroll.
                break;
        }
    }
    std::int32_t anchor, caret;
    GetSelection(&anchor, &caret);
    const std::int32_t length = GetTextLength();
    const std::int32_t count = GetLineCount();
    const std::int32_t low = std::min(anchor, caret), high = std::max(anchor, caret);
    switch (key) {
        case platform::VK_BACK:
            if (readOnly) return true;
            // With nothing selected, the character before the caret is selected first, so Clear
            // serves both cases and records the step for undo. At position 0 the selection stays
            // empty and nothing is removed.
            if (anchor == caret && caret > 0) SetSelection(caret - 1, caret);
            Clear();
            return true;
        case platform::VK_DELETE:
            if (readOnly) return true;
            if (anchor == caret && caret < length) SetSelection(caret, caret + 1);
            Clear();
            return true;
        case platform::VK_TAB:
            if ((m_nFlags & kEditTab) == 0 || readOnly) return false;
            // A selection within one line is replaced by a tab; one that spans lines shifts them,
            // outwards when shift is held.
            if (LineFromPosition(low) == LineFromPosition(high)) {
                ReplaceSelection(u"\t");
            } else {
                BlockIndent(shift);
            }
            return true;
        case platform::VK_UP:
        case platform::VK_PRIOR: {
            if (!multiline) {
                MoveSelection(0, shift);
                return true;
            }
            const std::int32_t line = LineFromPosition(low);
            const std::int32_t h = key == platform::VK_UP ? 1 : m_nPageLines;
            // Page up, or control with the up key, scrolls the area as well as moving the caret.
            // Without enough lines above, just the caret moves.
            if ((key == platform::VK_PRIOR || control) && m_nFirstLine >= h)
                ScrollTo(m_nScrollX, m_nFirstLine - h);
            if (line < h) {
                SetSelection(0, 0);
            } else {
                // Moves from the upper end of the selection and keeps its x, so the caret stays in
                // about the same column. The scroll offset is subtracted because the x is passed
                // relative to the area.
                MoveSelection(PositionFromLineX(line - h, GetPositionX(low) - m_nScrollX), shift);
            }
            return true;
        }
        case platform::VK_DOWN:
        case platform::VK_NEXT: {
            if (!multiline) {
                MoveSelection(length, shift);
                return true;
            }
            const std::int32_t line = LineFromPosition(high);
            const std::int32_t h = key == platform::VK_DOWN ? 1 : m_nPageLines;
            if ((key == platform::VK_NEXT || control) && m_nFirstLine < count - h)
                ScrollTo(m_nScrollX, m_nFirstLine + h);
            if (line < count - h) {
                MoveSelection(PositionFromLineX(line + h, GetPositionX(high) - m_nScrollX), shift);
            } else {
                MoveSelection(GetLineStart(LineFromPosition(caret) + 1), shift);
            }
            return true;
        }
        case platform::VK_HOME:
            MoveSelection(multiline ? GetLineStart(LineFromPosition(caret)) : 0, shift);
            return true;
        case platform::VK_END:
            MoveSelection(multiline ? GetLineStart(LineFromPosition(caret) + 1) : length, shift);
            return true;
        case platform::VK_LEFT:
            MoveSelection(control ? WordLeft(caret) : std::max(caret - 1, 0), shift);
            return true;
        case platform::VK_RIGHT:
            if (caret >= length) return true;
            MoveSelection(control ? WordRight(caret) : caret + 1, shift);
            return true;
        default:
            return false;
    }
}

// Walks back run by run until one that is not blank. In "ab cd" the caret goes from 5 to 3, and
// from 3 over the space to 0.
std::int32_t VTextEditSprite::WordLeft(std::int32_t caret) {
    const std::int32_t line = LineFromPosition(caret);
    const std::int32_t lineStart = GetLineStart(line);
    // At the start of a line the step is a single position, which leads into the line above; at 0
    // it stays.
    if (caret <= lineStart) return std::max(caret - 1, 0);
    std::int32_t position = caret;
    while (position > lineStart) {
        std::int32_t start, end;
        const std::int32_t kind = GetWordRange(line, position - lineStart - 1, &start, &end);
        position = lineStart + start;
        if (kind != 0) break;
    }
    return position;
}

// Goes to the end of the run at the caret and over the blanks after it: in "ab cd" from 0 to 3,
// the start of the next word.
std::int32_t VTextEditSprite::WordRight(std::int32_t caret) {
    const std::int32_t line = LineFromPosition(caret);
    const std::int32_t lineStart = GetLineStart(line);
    std::int32_t start, end, nextStart, nextEnd;
    GetWordRange(line, caret - lineStart, &start, &end);
    if (GetWordRange(line, end, &nextStart, &nextEnd) == 0) end = std::max(end, nextEnd);
    const std::int32_t position = lineStart + end;
    // Moves at least one position, so the key cannot get stuck where the range found does not
    // reach past the caret.
    return position > caret ? position : caret + 1;
}

// Builds the shifted text of the whole lines touched by the selection, then replaces them in one
// go, so a single undo step reverses it.
void VTextEditSprite::BlockIndent(bool outdent) {
    std::int32_t anchor, caret;
    GetSelection(&anchor, &caret);
    const std::int32_t low = std::min(anchor, caret), high = std::max(anchor, caret);
    const std::int32_t first = LineFromPosition(low);
    std::int32_t last = LineFromPosition(high);
    // A selection that ends right at the start of a line holds none of its characters, so that
    // line is not shifted.
    if (last > first && high == GetLineStart(last)) --last;
    std::u16string text;
    for (std::int32_t i = first; i <= last; ++i) {
        const std::u16string line = GetLineText(i);
        // Only a line that follows a line feed, or the first one, is shifted. Wrapped continuation
        // lines are copied as they are, or a tab would land in the middle of a paragraph.
        const bool paragraph = i == 0 || GetLine(i - 1) == nullptr || GetLine(i - 1)->EndsWithLineFeed();
        if (!paragraph) {
            text += line;
        } else if (!outdent) {
            text += kTab;
            text += line;
        } else if (!line.empty() && (line.front() == u' ' || line.front() == kTab)) {
            // One leading space or tab is removed per call.
            text.append(line, 1);
        } else {
            text += line;
        }
    }
    const std::int32_t start = GetLineStart(first);
    const std::int32_t end = GetLineStart(last + 1);
    SetSelection(start, end);
    ReplaceSelection(text);
    // The end works out to start plus the new length: with start 10, end 20 and 12 characters of
    // new text it is 22. The shifted lines stay selected, ready for another tab.
    SetSelection(start, end + static_cast<std::int32_t>(text.size()) - (end - start));
}

bool VTextEditSprite::OnMenuCommand(std::uint32_t command) {
    // Copying changes nothing, so it is the one command a read-only edit accepts, select-all
    // included among those refused.
    if ((m_nFlags & kEditReadOnly) != 0 && command != kEditCommandCopy) return false;
    switch (command) {
        case kEditCommandClear:
            Clear();
            return true;
        case kEditCommandCopy:
            Copy();
            return true;
        case kEditCommandCut:
            Cut();
            return true;
        case kEditCommandPaste:
            Paste();
            return true;
        case kEditCommandSelectAll:
            SetSelection(0, -1);
            return true;
        case kEditCommandUndo:
            Undo();
            return true;
        case kEditCommandRedo:
            Redo();
            return true;
        default:
            return false;
    }
}

void VTextEditSprite::ShowPopupMenu() {
    VWindow* window = WindowOf(this);
    if (window == nullptr) return;
    // A menu still open on the window is closed before a new one is shown.
    platform::ClosePopupMenu(window->GetHandle());
    // The commands are the ones OnMenuCommand handles, and the last value enables the entry
    // according to the state at this moment.
    const std::vector<platform::MenuItem> items = {
        {"切り取り\tCtrl+X", kEditCommandCut, CanCut()},
        {"コピー\tCtrl+C", kEditCommandCopy, HasSelection()},
        {"貼り付け\tCtrl+V", kEditCommandPaste, CanPaste()},
        {"削除\tDel", kEditCommandClear, CanCut()},
    };
    platform::Point cursor;
    if (!platform::GetCursorPos(&cursor) || !platform::ScreenToClient(window->GetHandle(), &cursor)) return;
    platform::TrackPopupMenu(window->GetHandle(), items, cursor);
}

// The far edges are exclusive: an area at x 10 with width 100 covers 10 to 109. Coordinates must
// already be converted by PointToImage. Without an image nothing is inside.
bool VTextEditSprite::InTextArea(std::int32_t x, std::int32_t y) const {
    const ImageBuffer* area = m_textSprite.GetImage();
    if (area == nullptr) return false;
    ImagePoint origin;
    m_textSprite.GetPosition(&origin);
    return x >= origin.x && x < origin.x + area->width && y >= origin.y && y < origin.y + area->height;
}

void VTextEditSprite::TakeFocus() {
    if (VSpriteInterface* parent = GetParentInterface()) parent->SetFocus(this);
}

bool VTextEditSprite::OnLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    if (InTextArea(p.x, p.y)) {
        const std::int32_t position = PositionFromPoint(p.x, p.y);
        SetSelection(position, position);
        m_nMouseMode = kMouseChars;
        // Zero means no waiting, so the first mouse move is followed at once.
        m_nLastDragUpdate = 0;
        // Capture keeps the moves coming when the pointer leaves the area, which is how a drag can
        // scroll.
        SetCapture(this);
    }
    TakeFocus();
    return true;
}

// Selects the word under the pointer and switches to word mode, in which OnMouseMove extends the
// selection by whole words.
bool VTextEditSprite::OnLButtonDblClk(std::uint32_t, std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    if (InTextArea(p.x, p.y)) {
        const std::int32_t position = PositionFromPoint(p.x, p.y);
        const std::int32_t line = LineFromPosition(position);
        const std::int32_t lineStart = GetLineStart(line);
        std::int32_t start, end;
        GetWordRange(line, position - lineStart, &start, &end);
        SetSelection(lineStart + start, lineStart + end);
        m_nMouseMode = kMouseWords;
        m_nLastDragUpdate = 0;
        SetCapture(this);
    }
    return true;
}

// Extends the selection from its anchor to the pointer. Also reached from OnTimer, which repeats
// the move while the pointer rests.
void VTextEditSprite::OnMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
    if (m_nMouseMode == kMouseNone) return;
    const std::uint32_t now = platform::GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to zero.
    if (m_nLastDragUpdate != 0 && now - m_nLastDragUpdate < kDragUpdateInterval) return;
    const ImagePoint p = PointToImage(x, y);
    const std::int32_t position = PositionFromPoint(p.x, p.y);
    const std::int32_t scrollX = m_nScrollX, firstLine = m_nFirstLine;
    std::int32_t anchor, caret;
    GetSelection(&anchor, &caret);
    if (m_nMouseMode == kMouseChars) {
        SetSelection(anchor, position);
    } else {
        const std::int32_t line = LineFromPosition(position);
        const std::int32_t lineStart = GetLineStart(line);
        std::int32_t start, end;
        GetWordRange(line, position - lineStart, &start, &end);
        // The caret takes the word's far side as seen from the anchor: with the anchor at 10, a
        // word at 4 to 7 gives 4 and one at 12 to 15 gives 15.
        SetSelection(anchor, lineStart + start < anchor ? lineStart + start : lineStart + end);
    }
    m_nLastDragUpdate = now;
    RepaintNow();
    // The time is kept only if this move scrolled the text. Scrolling is thus held to one step per
    // interval, while a drag within the visible text follows without delay.
    if (scrollX == m_nScrollX && firstLine == m_nFirstLine) m_nLastDragUpdate = 0;
}

void VTextEditSprite::RepaintNow() {
    if (VWindow* window = WindowOf(this)) platform::UpdateWindow(window->GetHandle());
}

bool VTextEditSprite::OnLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
    if (m_nMouseMode != kMouseNone) {
        m_nMouseMode = kMouseNone;
        ReleaseCapture(nullptr);
    }
    return true;
}

bool VTextEditSprite::OnRButtonDown(std::uint32_t, std::int32_t, std::int32_t) {
    if (VWindow* window = WindowOf(this)) platform::ClosePopupMenu(window->GetHandle());
    return true;
}

bool VTextEditSprite::OnRButtonUp(std::uint32_t, std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    if (InTextArea(p.x, p.y)) ShowPopupMenu();
    TakeFocus();
    return true;
}

bool VTextEditSprite::OnMouseWheel(std::uint32_t, std::int32_t delta, std::int32_t, std::int32_t) {
    if (m_nMultiline == 0) return false;
    // The integer division drops less than a full notch: twice WHEEL_DELTA scrolls up two lines,
    // half of it none.
    ScrollTo(m_nScrollX, m_nFirstLine - delta / platform::WHEEL_DELTA);
    return true;
}

bool VTextEditSprite::OnSetCursor(std::int32_t, std::int32_t) {
    // Cursor requests carry numbers: a name is read as one, the I-beam when it holds none.
    std::int32_t cursor = 0;
    for (std::int32_t i = 0; i < m_cursorName.GetLength(); ++i) {
        const char16_t c = m_cursorName.CharAt(i);
        // Checking the size before multiplying bounds the value at 655359, so long digit strings
        // cannot overflow. They fall back to the I-beam, as does a name with any non-digit.
        if (c < u'0' || c > u'9' || cursor > 0xFFFF) {
            cursor = 0;
            break;
        }
        cursor = cursor * 10 + (c - u'0');
    }
    return SetMouseCursor(cursor != 0 ? cursor : kCursorIBeam) == 0;
}

// The one place that combines the three conditions for showing the caret; call it after changing
// one of them.
void VTextEditSprite::ShowCaret() {
    m_caret.SetVisible(m_bCaretEnabled && m_bFocused && !m_bComposing);
}

void VTextEditSprite::SetCaretEnabled(bool enabled) {
    m_bCaretEnabled = enabled;
    ShowCaret();
}

void VTextEditSprite::OnSetFocus() {
    m_bFocused = true;
    ShowCaret();
    if (VWindow* window = WindowOf(this)) platform::StartTextInput(window->GetHandle());
    UpdateSelection(m_nAnchor, m_nCaret);
}

void VTextEditSprite::OnKillFocus() {
    m_bFocused = false;
    // Hidden directly, since without focus no condition could show it.
    m_caret.SetVisible(false);
    if (VWindow* window = WindowOf(this)) platform::StopTextInput(window->GetHandle());
    Notify(this, kEditNotifyKillFocus, 0);
}

// Tells the input method where the caret is, so the composition appears at the text.
void VTextEditSprite::PlaceComposition() {
    VWindow* window = WindowOf(this);
    if (window == nullptr) return;
    ImagePoint origin;
    m_textSprite.GetPosition(&origin);
    const std::int32_t fontHeight = FontHeight() >= 1 ? FontHeight() : m_nLineHeight;
    // The rectangle sits at the bottom of the caret's line: with a line height of 20, a font
    // height of 16 and the third visible line, its top is 20 * 3 - 16 = 44 below the area's
    // origin. An unusable font height falls back to the line height, which gives the line's top.
    ImagePoint at{origin.x + GetPositionX(m_nCaret) - m_nScrollX,
                  origin.y + m_nLineHeight * (LineFromPosition(m_nCaret) - m_nFirstLine + 1) - fontHeight};
    if (ToWindowPosition(&at) != 0) return;
    platform::SetCompositionRect(window->GetHandle(), {at.x, at.y, at.x + 1, at.y + fontHeight});
}

bool VTextEditSprite::OnTimer(std::uintptr_t) {
    if (m_bFocused) {
        // Fades out over the first half interval, stays hidden, fades in, stays shown.
        const std::uint32_t now = platform::GetTickCount();
        const std::uint32_t interval = m_nBlinkInterval;
        const std::uint32_t elapsed = now - m_nBlinkStart;
        // With an interval of 500, the value is 128 at 125 ms, 256 from 250 to 500, 128 again at
        // 625 and 0 from 750 on. An interval of 0 fails this test and so never reaches the
        // divisions.
        if (elapsed < 2 * interval) {
            const std::uint32_t fade =
                elapsed <= interval
                    ? std::min<std::uint32_t>(elapsed * 512 / interval, 256)
                    : 256 - std::min<std::uint32_t>((elapsed - interval) * 512 / interval, 256);
            m_caret.SetTransparency(static_cast<std::int32_t>(fade));
        } else {
            // Starts the next cycle in step with the last: with an interval of 500 and 1300 ms
            // elapsed, the start is set 300 ms back, so a late timer does not shift the rhythm.
            m_nBlinkStart = interval == 0 ? now : now - (elapsed - 2 * interval) % (2 * interval);
        }
    }
    // A pointer held still outside the area sends no moves, so the timer asks for one and the drag
    // goes on scrolling. The interval test matches the one in OnMouseMove.
    if (m_nMouseMode != kMouseNone &&
        (m_nLastDragUpdate == 0 || platform::GetTickCount() - m_nLastDragUpdate >= kDragUpdateInterval)) {
        if (VWindowSpriteInterface* root =
                VWindowSpriteInterfaceCast(static_cast<VSprite*>(FindWindowSprite())))
            root->CallMouseMove();
    }
    return true;
}

// The whole text area counts as hit even where the base test says no, so a click beside the
// letters still reaches the edit.
bool VTextEditSprite::HitTest(std::int32_t x, std::int32_t y) {
    if (VSpriteInterface::HitTest(x, y)) return true;
    const ImagePoint p = PointToImage(x, y);
    return InTextArea(p.x, p.y);
}
