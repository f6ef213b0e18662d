// The text edit's document operations: replacing, inserting and removing text under the options and
// the limit, the selection, undo and redo, and the clipboard.
#include <algorithm>
#include <climits>

#include "foundation/text/char_codes.h"
#include "platform/window.h"
#include "sprite/edit/text_edit_sprite.h"

namespace {

// Bytes of the character's Shift-JIS form; a line feed counts as the CR LF it becomes.
std::int32_t AnsiLength(char16_t c) {
    if (c == kLineFeed) return 2;
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) return 1;
    // Each half of a surrogate pair is counted by itself, so a full pair costs 4.
    if (c >= 0xD800 && c <= 0xDFFF) return 2;
    char bytes[4];
    // The floor of 1 keeps a character from being free when its conversion yields nothing.
    return std::max(WideToAnsi(&c, 1, bytes, static_cast<int>(sizeof(bytes))), 1);
}

}  // namespace

// A carriage return is refused, so CR LF in incoming text is stored as a bare line feed;
// GetTextString puts the CR back.
bool VTextEditSprite::AcceptsChar(char16_t c) const {
    if (c == kLineFeed) return m_nMultiline != 0 && (m_nFlags & kEditReturn) != 0;
    return c >= 32 || c == kTab;
}

// Looks in the direct table for low codes first, then in the sorted cache, and creates the sprite
// on a miss. The result stays owned by the document's cache, and lines hold plain pointers to it.
VCharImageSprite* VTextEditSprite::TakeGlyph(char16_t code) {
    VTextEditSprite* document = Document();
    if (code < document->m_asciiGlyphs.size() && document->m_asciiGlyphs[code] != nullptr)
        return document->m_asciiGlyphs[code];
    auto& cache = document->m_glyphCache;
    // Binary search needs the cache sorted by code; inserting at the position found keeps it so.
    // Entries may shift on insertion, but the sprites are held through pointers and stay where
    // they are.
    auto it = std::lower_bound(cache.begin(), cache.end(), code,
                               [](const CachedGlyph& entry, char16_t c) { return entry.code < c; });
    if (it == cache.end() || it->code != code) it = cache.insert(it, CachedGlyph{code, nullptr});
    if (it->sprite == nullptr) it->sprite = document->CreateCharImage(code);
    VCharImageSprite* glyph = it->sprite.get();
    if (code < document->m_asciiGlyphs.size()) document->m_asciiGlyphs[code] = glyph;
    return glyph;
}

// Returns how many acceptable characters of the text still fit. A limit of 0 means none is set, a
// positive one counts characters, and a negative one counts Shift-JIS bytes.
std::int32_t VTextEditSprite::AllowanceFor(std::u16string_view text) {
    if (m_nLimit == 0) return INT_MAX;
    if (m_nLimit > 0) return std::max(m_nLimit - GetTextLength(), 0);
    std::int32_t bytesLeft = -m_nLimit;
    for (const auto& line : Lines())
        for (const char16_t c : line->text) bytesLeft -= AnsiLength(c);
    std::int32_t allowance = 0;
    // With a limit of -10 and 7 bytes in use, 3 remain for "aあb": a leaves 2, あ leaves 0, and b
    // would go below zero, so the result is 2.
    for (const char16_t c : text) {
        if (!AcceptsChar(c)) continue;
        bytesLeft -= AnsiLength(c);
        if (bytesLeft < 0) break;
        ++allowance;
    }
    return allowance;
}

// Replaces the selection with the acceptable part of the text, as far as the limit allows.
// RemoveSelection fills the record's start and removed text and this method its end, which
// together are what Undo needs to reverse the step.
void VTextEditSprite::InsertText(std::u16string_view text, TextEditUndoRecord* record) {
    VTextEditSprite* document = Document();
    // The work is done on the document, so its flags and limit decide what is accepted, not those
    // of the view that was asked.
    if (document != this) return document->InsertText(text, record);
    RemoveSelection(record);
    const std::int32_t position = SelectionStart();
    m_nAnchor = m_nCaret = position;
    std::int32_t index = LineFromPosition(position);
    // A document without lines has nothing to insert into, so an empty line is appended first.
    if (index >= static_cast<std::int32_t>(m_lines.size())) {
        auto line = std::make_unique<TextEditLine>();
        line->start = GetTextLength();
        index = static_cast<std::int32_t>(m_lines.size());
        m_lines.push_back(std::move(line));
    }
    TextEditLine& line = *m_lines[static_cast<std::size_t>(index)];
    // Asked after the selection is gone, so the room it took can be used by the new text.
    std::int32_t allowance = AllowanceFor(text);
    std::u16string accepted;
    for (const char16_t c : text) {
        if (allowance <= 0) break;
        if (!AcceptsChar(c)) continue;
        accepted.push_back(c);
        --allowance;
    }
    const auto at = static_cast<std::size_t>(position - line.start);
    line.text.insert(at, accepted);
    // text and glyphs run in parallel, one glyph entry per character, line feeds included. Drawing
    // indexes one by positions of the other, so each edit must change both alike.
    const auto first = line.glyphs.insert(line.glyphs.begin() + static_cast<std::ptrdiff_t>(at),
                                          accepted.size(), TextEditGlyph{nullptr, 0});
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        VCharImageSprite* glyph = TakeGlyph(accepted[i]);
        first[static_cast<std::ptrdiff_t>(i)] = {glyph, glyph->GetAdvance()};
    }
    LayoutLines(index, true);
    const std::int32_t end = position + static_cast<std::int32_t>(accepted.size());
    if (record != nullptr) record->end = end;
    SetSelection(end, end);
    // Replacing a non-empty selection notifies twice, once from RemoveSelection and once here.
    Notify(this, kEditNotifyChanged, 0);
}

void VTextEditSprite::RemoveSelection(TextEditUndoRecord* record) {
    VTextEditSprite* document = Document();
    if (document != this) return document->RemoveSelection(record);
    const std::int32_t s0 = SelectionStart(), s1 = SelectionEnd();
    // Filled before the early return, because InsertText passes its record here and relies on
    // start being set even when nothing is selected.
    if (record != nullptr) {
        record->start = record->end = s0;
        record->removed = GetTextRange(s0, s1);
    }
    if (s0 == s1) return;
    const std::int32_t first = LineFromPosition(s0);
    const std::int32_t last = LineFromPosition(s1 - 1);
    TextEditLine& head = *m_lines[static_cast<std::size_t>(first)];
    if (first == last) {
        const auto from = static_cast<std::size_t>(s0 - head.start);
        const auto count = static_cast<std::size_t>(s1 - s0);
        head.text.erase(from, count);
        head.glyphs.erase(head.glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                          head.glyphs.begin() + static_cast<std::ptrdiff_t>(from + count));
    } else {
        // Cuts the end of the first line and the start of the last, then drops the lines between.
        // With "abc\n", "def\n" and "ghi" at 0, 4 and 8, the selection 2 to 9 leaves "ab" and "hi"
        // as two entries for LayoutLines to deal with.
        TextEditLine& tail = *m_lines[static_cast<std::size_t>(last)];
        const auto keepHead = static_cast<std::size_t>(s0 - head.start);
        const auto dropTail = static_cast<std::size_t>(s1 - tail.start);
        head.text.erase(keepHead);
        head.glyphs.erase(head.glyphs.begin() + static_cast<std::ptrdiff_t>(keepHead), head.glyphs.end());
        tail.text.erase(0, dropTail);
        tail.glyphs.erase(tail.glyphs.begin(), tail.glyphs.begin() + static_cast<std::ptrdiff_t>(dropTail));
        m_lines.erase(m_lines.begin() + first + 1, m_lines.begin() + last);
    }
    // Set directly before the layout, so that the selection never points past the shortened text
    // while it runs. SetSelection below then passes the new position on to the views.
    m_nAnchor = m_nCaret = s0;
    LayoutLines(first, first == last);
    // Removing across lines can move everything below, so the whole area is drawn again here and
    // in the views.
    if (first != last) RedrawText(true);
    SetSelection(s0, s0);
    Notify(this, kEditNotifyChanged, 0);
}

// Only stores the line: layout and drawing are left to the caller, as SetTextString does once
// after its last piece.
void VTextEditSprite::AppendLine(std::u16string_view text) {
    VTextEditSprite* document = Document();
    if (document != this) return document->AppendLine(text);
    auto line = std::make_unique<TextEditLine>();
    line->start = GetTextLength();
    for (const char16_t c : text) {
        if (!AcceptsChar(c)) continue;
        VCharImageSprite* glyph = TakeGlyph(c);
        line->text.push_back(c);
        line->glyphs.push_back({glyph, glyph->GetAdvance()});
    }
    m_lines.push_back(std::move(line));
}

std::u16string VTextEditSprite::GetTextString() {
    std::u16string text;
    for (const auto& line : Lines()) {
        for (const char16_t c : line->text) {
            if (c == kLineFeed) text.push_back(u'\r');
            text.push_back(c);
        }
    }
    return text;
}

void VTextEditSprite::SetTextString(const std::u16string* text) {
    VTextEditSprite* document = Document();
    if (document != this) {
        // A view cannot replace its owner's text wholesale: it inserts under the rules.
        return document->InsertText(text != nullptr ? std::u16string_view(*text) : std::u16string_view(),
                                    nullptr);
    }
    // The old text goes before the selection is set, so SetSelection clamps against the empty
    // document.
    EmptyDocument();
    m_nScrollX = 0;
    m_nFirstLine = 0;
    SetSelection(0, 0);
    // Null and empty text differ here: where line feeds are kept, null leaves a document without
    // lines, while an empty string goes on to append one empty line.
    if (text == nullptr && m_nMultiline != 0 && (m_nFlags & kEditReturn) != 0) return;
    const std::u16string_view all = text != nullptr ? std::u16string_view(*text) : std::u16string_view();
    std::int32_t remaining = m_nLimit > 0 ? m_nLimit : m_nLimit < 0 ? -m_nLimit : INT_MAX;
    // Lines are cut only where line feeds are kept: elsewhere the text stays one piece.
    const bool cutAtFeeds = AcceptsChar(kLineFeed);
    std::size_t from = 0;
    for (;;) {
        const std::size_t feed = cutAtFeeds ? all.find(kLineFeed, from) : std::u16string_view::npos;
        // Each piece keeps its line feed: "a\nb" gives "a\n" and "b". Text ending in a line feed,
        // such as "a\n", gives one piece and no empty line after it.
        const std::size_t end = feed == std::u16string_view::npos ? all.size() : feed + 1;
        const std::u16string_view piece = all.substr(from, end - from);
        // The piece cut to what the limit leaves, counted as the limit counts.
        std::size_t kept = 0;
        std::int32_t used = 0;
        while (kept < piece.size()) {
            const char16_t c = piece[kept];
            // A refused character costs nothing; it stays in the piece and is dropped by
            // AppendLine.
            const std::int32_t cost = !AcceptsChar(c) ? 0 : m_nLimit < 0 ? AnsiLength(c) : 1;
            if (m_nLimit != 0 && used + cost > remaining) break;
            used += cost;
            ++kept;
        }
        AppendLine(piece.substr(0, kept));
        if (m_nLimit != 0) {
            remaining -= used;
            if (remaining == 0) break;
        }
        if (end >= all.size()) break;
        from = end;
    }
    LayoutLines(-1, false);
    // The whole area, also below the new last line and in a single-line edit, shows the new text.
    RedrawText(true);
    OnLayoutChanged();
}

// Views read the document's selection, so all of them share one. The anchor stays put while the
// caret moves, so it may be the larger of the two.
void VTextEditSprite::GetSelection(std::int32_t* anchor, std::int32_t* caret) {
    VTextEditSprite* document = Document();
    *anchor = document->m_nAnchor;
    *caret = document->m_nCaret;
}

void VTextEditSprite::SetSelection(std::int32_t anchor, std::int32_t caret) {
    VTextEditSprite* document = Document();
    if (document != this) return document->SetSelection(anchor, caret);
    const std::int32_t length = GetTextLength();
    // The pair 0 and a negative caret selects the whole text. With another anchor a negative caret
    // is clamped instead: 3 and -1 become 3 and 0.
    if (anchor == 0 && caret < 0) {
        caret = length;
    } else {
        anchor = std::clamp(anchor, 0, length);
        caret = std::clamp(caret, 0, length);
    }
    UpdateSelection(anchor, caret);
    for (VTextEditSprite* view : m_views) view->UpdateSelection(anchor, caret);
}

// Takes its ends in either order and collects the overlap with each line from the one holding the
// lower end. Line feeds stay bare here, unlike in GetTextString.
std::u16string VTextEditSprite::GetTextRange(std::int32_t from, std::int32_t to) {
    if (from > to) std::swap(from, to);
    std::u16string text;
    auto& lines = Lines();
    for (std::int32_t i = std::max(LineFromPosition(from), 0); i < static_cast<std::int32_t>(lines.size());
         ++i) {
        const TextEditLine& line = *lines[static_cast<std::size_t>(i)];
        if (line.start >= to) break;
        const std::int32_t a = std::max(from, line.start) - line.start;
        const std::int32_t b = std::min(to, line.End()) - line.start;
        if (b > a) text.append(line.text, static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    }
    return text;
}

std::u16string VTextEditSprite::GetSelectedText() {
    VTextEditSprite* document = Document();
    return GetTextRange(document->m_nAnchor, document->m_nCaret);
}

bool VTextEditSprite::HasSelection() {
    VTextEditSprite* document = Document();
    return document->m_nAnchor != document->m_nCaret;
}

// The selection is the document's but the flag is this edit's own, so a read-only view can exist
// on an editable document.
bool VTextEditSprite::CanCut() {
    return HasSelection() && (m_nFlags & kEditReadOnly) == 0;
}

bool VTextEditSprite::CanPaste() {
    std::u16string text;
    return (m_nFlags & kEditReadOnly) == 0 && platform::GetClipboardText(&text);
}

// Neither this method nor Cut and Paste tests the read-only flag; OnKeyDown and OnMenuCommand do
// so before they call them.
void VTextEditSprite::Clear() {
    TextEditUndoRecord record;
    RemoveSelection(&record);
    PushUndo(std::move(record));
}

void VTextEditSprite::Cut() {
    TextEditUndoRecord record;
    CutTo(&record);
    PushUndo(std::move(record));
}

// The copy must come first, as RemoveSelection empties the range it reads.
void VTextEditSprite::CutTo(TextEditUndoRecord* record) {
    CopyToClipboard();
    RemoveSelection(record);
}

void VTextEditSprite::Copy() {
    CopyToClipboard();
}

void VTextEditSprite::CopyToClipboard() {
    platform::SetClipboardText(GetSelectedText());
}

void VTextEditSprite::Paste() {
    TextEditUndoRecord record;
    PasteTo(&record);
    PushUndo(std::move(record));
}

void VTextEditSprite::PasteTo(TextEditUndoRecord* record) {
    std::u16string text;
    // When the clipboard gives no text, the record keeps its initial state and the selection is
    // left in place.
    if (platform::GetClipboardText(&text)) InsertText(text, record);
}

void VTextEditSprite::ReplaceSelection(std::u16string_view text) {
    TextEditUndoRecord record;
    InsertText(text, &record);
    PushUndo(std::move(record));
}

// Takes over the record of a finished edit and keeps the history on the document, so views undo
// the same steps.
void VTextEditSprite::PushUndo(TextEditUndoRecord record) {
    VTextEditSprite* document = Document();
    if (document != this) return document->PushUndo(std::move(record));
    if (record.RecordsNothing()) return;
    // The redo records hold positions in the text as it was before this edit and no longer fit it.
    m_redo.clear();
    if (!m_undo.empty()) {
        TextEditUndoRecord& last = m_undo.back();
        // Joins pure insertions that follow one another: typing "a" at 0 and "b" at 1 gives 0 to 1
        // and then 1 to 2, merged into 0 to 2 and undone together. A record that removed text
        // stays separate, since its text belongs to its own start.
        if (last.end == record.start && last.start < last.end && record.start < record.end &&
            last.removed.empty() && record.removed.empty()) {
            last.end = record.end;
            return;
        }
    }
    while (m_undo.size() > static_cast<std::size_t>(m_nUndoLimit)) m_undo.pop_front();
    m_undo.push_back(std::move(record));
}

bool VTextEditSprite::CanUndo() {
    return !Document()->m_undo.empty();
}

bool VTextEditSprite::CanRedo() {
    return !Document()->m_redo.empty();
}

// Selects what the edit put in and inserts what it took out. If "b" in "abc" became "XY", the
// record is 1 to 3 with "b"; undoing restores "abc" and yields the reverse record 1 to 2 with
// "XY", which Redo applies the same way.
void VTextEditSprite::Undo() {
    VTextEditSprite* document = Document();
    if (document != this) return document->Undo();
    if (m_undo.empty()) return;
    const TextEditUndoRecord last = std::move(m_undo.back());
    m_undo.pop_back();
    TextEditUndoRecord reverse;
    SetSelection(last.start, last.end);
    InsertText(last.removed, &reverse);
    // Pushed directly, because PushUndo would clear the redo list.
    m_redo.push_back(std::move(reverse));
}

// Mirrors Undo with the two lists exchanged. Pushing straight to m_undo keeps the remaining redo
// steps and prevents merging with the step before.
void VTextEditSprite::Redo() {
    VTextEditSprite* document = Document();
    if (document != this) return document->Redo();
    if (m_redo.empty()) return;
    const TextEditUndoRecord last = std::move(m_redo.back());
    m_redo.pop_back();
    TextEditUndoRecord reverse;
    SetSelection(last.start, last.end);
    InsertText(last.removed, &reverse);
    m_undo.push_back(std::move(reverse));
}
