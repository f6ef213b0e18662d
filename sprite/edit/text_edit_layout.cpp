// The text edit's lines: positions and pixels, line breaking with word wrap, tab stops and the
// line-start rule for punctuation, the selection's caret and scrolling.
#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/window.h"
#include "sprite/edit/char_class.h"
#include "sprite/edit/text_edit_sprite.h"

std::int32_t VTextEditSprite::GetLineCount() {
    return static_cast<std::int32_t>(Lines().size());
}

// Null outside the stored lines, which includes the empty line that LineFromPosition reports after
// a final line feed. The list keeps ownership and a later layout may delete the line, so don't
// hold the pointer across one.
const TextEditLine* VTextEditSprite::GetLine(std::int32_t index) {
    auto& lines = Lines();
    if (index < 0 || index >= static_cast<std::int32_t>(lines.size())) return nullptr;
    return lines[static_cast<std::size_t>(index)].get();
}

std::int32_t VTextEditSprite::GetLineStart(std::int32_t line) {
    auto& lines = Lines();
    if (lines.empty() || line < 0) return 0;
    if (line >= static_cast<std::int32_t>(lines.size())) return lines.back()->End();
    return lines[static_cast<std::size_t>(line)]->start;
}

std::int32_t VTextEditSprite::GetLineLength(std::int32_t line) {
    const TextEditLine* l = GetLine(line);
    return l != nullptr ? l->Length() : 0;
}

std::u16string VTextEditSprite::GetLineText(std::int32_t line) {
    const TextEditLine* l = GetLine(line);
    return l != nullptr ? l->text : std::u16string();
}

// In multiline mode the result can equal the line count, one past the stored lines, when the
// position is at the end of a text that ends with a line feed. Callers must cope with GetLine
// answering null for it. A position on a wrap boundary belongs to the line that starts there.
std::int32_t VTextEditSprite::LineFromPosition(std::int32_t position) {
    auto& lines = Lines();
    if (m_nMultiline == 0 || lines.empty()) return 0;
    if (position >= lines.back()->End()) {
        const auto count = static_cast<std::int32_t>(lines.size());
        return lines.back()->EndsWithLineFeed() ? count : count - 1;
    }
    // The last line that starts at or before the position.
    const auto it = std::upper_bound(lines.begin(), lines.end(), position,
                                     [](std::int32_t p, const auto& line) { return p < line->start; });
    return std::max(static_cast<std::int32_t>(it - lines.begin()) - 1, 0);
}

// Sums the advances that the last layout stored, tabs included, and leaves the scroll out: callers
// subtract m_nScrollX themselves. Where no line is stored, x is 0.
std::int32_t VTextEditSprite::GetPositionX(std::int32_t position) {
    const TextEditLine* line = GetLine(LineFromPosition(position));
    if (line == nullptr) return 0;
    const std::int32_t count = std::clamp(position - line->start, 0, line->Length());
    std::int32_t x = 0;
    for (std::int32_t j = 0; j < count; ++j) x += line->glyphs[static_cast<std::size_t>(j)].advance;
    return x;
}

std::int32_t VTextEditSprite::PositionFromLineX(std::int32_t index, std::int32_t x) {
    auto& lines = Lines();
    if (lines.empty()) return 0;
    if (m_nMultiline == 0) {
        index = 0;
    } else if (index < 0) {
        return 0;
    } else {
        index = std::min(index, static_cast<std::int32_t>(lines.size()) - 1);
    }
    const TextEditLine& line = *lines[static_cast<std::size_t>(index)];
    // From view pixels to pixels of the whole line, the reverse of what PlaceCaret does.
    x += m_nScrollX;
    for (std::int32_t j = 0; j < line.Length(); ++j) {
        // A point beyond the visible text lands before the line feed; after it the caret would
        // show on the next line.
        if (line.text[static_cast<std::size_t>(j)] == kLineFeed) return line.start + j;
        const std::int32_t advance = line.glyphs[static_cast<std::size_t>(j)].advance;
        // Picks the nearer side of the character. With an advance of 10, x up to 6 stays before it
        // and 7 goes after it; a negative x gives the line's start.
        if (x < advance) return x > advance / 2 + 1 ? line.start + j + 1 : line.start + j;
        x -= advance;
    }
    return line.End();
}

std::int32_t VTextEditSprite::PositionFromPoint(std::int32_t x, std::int32_t y) {
    ImagePoint origin;
    m_textSprite.GetPosition(&origin);
    return PositionFromLineX((y - origin.y) / m_nLineHeight + m_nFirstLine, x - origin.x);
}

void VTextEditSprite::GetScrollPosition(std::int32_t* x, std::int32_t* firstLine) const {
    *x = m_nScrollX;
    *firstLine = m_nFirstLine;
}

void VTextEditSprite::ScrollTo(std::int32_t x, std::int32_t firstLine) {
    // The left space lies at negative x, so the view may scroll that far left. The line may go up
    // to the count itself, which is the empty line after a final line feed.
    x = std::max(x, -m_nLeftSpace);
    firstLine = std::clamp(firstLine, 0, GetLineCount());
    if (x == m_nScrollX && firstLine == m_nFirstLine) return;
    ImageRect caret;
    m_caret.GetRect(&caret);
    // The caret is shifted by the scroll difference rather than placed anew, so both differences
    // must be taken before the members change. Scrolling from 0 to 30 moves it 30 pixels left.
    const std::int32_t dx = m_nScrollX - x;
    const std::int32_t dy = m_nLineHeight * (m_nFirstLine - firstLine);
    m_caret.SetRect({caret.left + dx, caret.top + dy, caret.right + dx, caret.bottom + dy});
    m_nScrollX = x;
    m_nFirstLine = firstLine;
    RedrawText(false);
    OnScrolled();
}

// A negative m_nWrap fits lines to the text image, 0 never wraps by width, and a positive one is
// the width in pixels. The negative case also resets m_nLayoutWidth, the value LayoutLines then
// compares its lines with.
std::int32_t VTextEditSprite::WrapWidth() {
    std::int32_t wrap = INT_MAX;
    if (m_nWrap < 0) {
        const ImageBuffer* area = m_textSprite.GetImage();
        // Leaves room for the caret and one font height at the right: an image of 200, caret 2,
        // left space 4 and font height 12 give 182.
        wrap = (area != nullptr ? area->width : 0) - m_nCaretWidth - m_nLeftSpace - FontHeight();
        m_nLayoutWidth = wrap;
    } else if (m_nWrap > 0) {
        wrap = m_nWrap;
    }
    // A tiny or absent image would give a useless or negative width; two font heights are the
    // least.
    return std::max(wrap, 2 * FontHeight());
}

// Cuts the line at its inner line feeds and then at the wrap width, and sets its width and tab
// advances. Text and glyphs are cut at the same index, because they must stay one to one. New
// lines have no valid start until LayoutLines reaches them. Returns whether lines were added.
bool VTextEditSprite::BreakLine(std::size_t index, std::int32_t wrap, bool* byPunctuation) {
    *byPunctuation = false;
    TextEditLine& line = *m_lines[index];
    bool split = false;
    // Every inner line feed ends a line: the pieces after them become lines at once.
    const std::size_t feed = line.text.find(kLineFeed);
    // A feed at the very end is the line's own and needs no cut. "a\nb\nc" becomes "a\n", "b\n"
    // and "c".
    if (feed != std::u16string::npos && feed + 1 < line.text.size()) {
        std::vector<std::unique_ptr<TextEditLine>> pieces;
        for (std::size_t from = feed + 1; from < line.text.size();) {
            const std::size_t next = line.text.find(kLineFeed, from);
            const std::size_t end = next == std::u16string::npos ? line.text.size() : next + 1;
            auto piece = std::make_unique<TextEditLine>();
            piece->text = line.text.substr(from, end - from);
            piece->glyphs.assign(line.glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                                 line.glyphs.begin() + static_cast<std::ptrdiff_t>(end));
            pieces.push_back(std::move(piece));
            from = end;
        }
        line.text.erase(feed + 1);
        line.glyphs.erase(line.glyphs.begin() + static_cast<std::ptrdiff_t>(feed + 1), line.glyphs.end());
        // The reference to the line survives this insertion, since the list holds pointers and
        // only those move.
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index + 1),
                       std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
        split = true;
    }
    std::int64_t running = 0;
    std::size_t cut = line.glyphs.size();
    for (std::size_t j = 0; j < line.glyphs.size(); ++j) {
        TextEditGlyph& glyph = line.glyphs[j];
        // A tab reaches to the next stop, so its advance depends on what stands before it and must
        // be set before the width test. With stops every 40, a tab at 50 is 30 wide and one at 40
        // is a full 40.
        if (line.text[j] == kTab && m_nTabWidth > 0)
            glyph.advance = m_nTabWidth - static_cast<std::int32_t>(running % m_nTabWidth);
        // Two characters stay on a line however narrow the wrap, so each cut leaves something
        // behind and the layout ends. Zero-width characters never overflow. At wrap 100 with
        // advances of 30, the fourth character would reach 120, so the cut is 3 and the width 90.
        if (j >= 2 && glyph.advance > 0 && running + glyph.advance > wrap) {
            cut = j;
            // A punctuation mark never begins a line: the character before it goes along.
            if (IsPunctuation(line.text[j]) && !IsPunctuation(line.text[j - 1])) {
                // As j is at least 2, the line still keeps a character. In the example above, a
                // mark at index 3 moves the cut to 2 and the width to 60.
                cut = j - 1;
                running -= line.glyphs[j - 1].advance;
                *byPunctuation = true;
            }
            break;
        }
        running += glyph.advance;
    }
    line.width = static_cast<std::int32_t>(std::min<std::int64_t>(running, INT_MAX));
    if (cut < line.glyphs.size()) {
        auto tail = std::make_unique<TextEditLine>();
        tail->text = line.text.substr(cut);
        tail->glyphs.assign(line.glyphs.begin() + static_cast<std::ptrdiff_t>(cut), line.glyphs.end());
        line.text.erase(cut);
        line.glyphs.erase(line.glyphs.begin() + static_cast<std::ptrdiff_t>(cut), line.glyphs.end());
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(tail));
        split = true;
    }
    return split;
}

// Moves characters from the front of the next line to this one while they fit. The line's width
// must be current, so BreakLine goes first. The next line may end up empty; removing it is the
// caller's job.
bool VTextEditSprite::PullGlyphs(std::size_t index, std::int32_t wrap) {
    TextEditLine& line = *m_lines[index];
    TextEditLine& next = *m_lines[index + 1];
    std::int64_t running = line.width;
    std::size_t count = 0;
    while (count < next.glyphs.size()) {
        const char16_t c = next.text[count];
        std::int32_t advance = next.glyphs[count].advance;
        // The tab now stands at another x, so its old advance no longer holds.
        if (c == kTab && m_nTabWidth > 0)
            advance = m_nTabWidth - static_cast<std::int32_t>(running % m_nTabWidth);
        if (running + advance > wrap) break;
        running += advance;
        next.glyphs[count].advance = advance;
        ++count;
        // Nothing may follow a line feed on its line, so the pull ends with it.
        if (c == kLineFeed) break;
    }
    if (count == 0) return false;
    line.text.append(next.text, 0, count);
    line.glyphs.insert(line.glyphs.end(), next.glyphs.begin(),
                       next.glyphs.begin() + static_cast<std::ptrdiff_t>(count));
    next.text.erase(0, count);
    next.glyphs.erase(next.glyphs.begin(), next.glyphs.begin() + static_cast<std::ptrdiff_t>(count));
    line.width = static_cast<std::int32_t>(running);
    return true;
}

// Lays out from the given line down, or the whole text when it is negative. The first line's start
// must already be right, since each later start is derived from the line before. A view passes the
// call to its document, whose own wrap and tab widths count.
void VTextEditSprite::LayoutLines(std::int32_t firstLine, bool redraw) {
    VTextEditSprite* document = Document();
    if (document != this) return document->LayoutLines(firstLine, redraw);
    const std::size_t oldCount = m_lines.size();
    const bool whole = firstLine < 0;
    const std::int32_t wrap = WrapWidth();
    bool changed = false;
    bool raised = false;
    std::size_t i = whole ? 0 : static_cast<std::size_t>(firstLine);
    if (!m_lines.empty()) {
        i = std::min(i, m_lines.size() - 1);
        // After an edit a mark may stand first on a wrapped line. It is joined to the line above
        // and breaking resumes there, so BreakLine can send a character along with it.
        if (i > 0 && !m_lines[i]->text.empty() && IsPunctuation(m_lines[i]->text.front()) &&
            !m_lines[i - 1]->EndsWithLineFeed()) {
            TextEditLine& previous = *m_lines[i - 1];
            previous.text += m_lines[i]->text;
            previous.glyphs.insert(previous.glyphs.end(), m_lines[i]->glyphs.begin(),
                                   m_lines[i]->glyphs.end());
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
            changed = true;
        }
    }
    bool rebreak = m_nMultiline != 0;
    while (i < m_lines.size()) {
        const bool rebroken = rebreak;
        bool split = false, pulled = false;
        // Repeats for the same line while the pull empties its successor, since the line after
        // that may fit too.
        for (;;) {
            bool byPunctuation = false;
            if (rebroken) {
                split = BreakLine(i, wrap, &byPunctuation) || split;
                if (m_lines[i]->width > m_nLayoutWidth) {
                    m_nLayoutWidth = m_lines[i]->width;
                    raised = true;
                }
            }
            OnLineLaidOut(m_lines[i].get());
            while (i + 1 < m_lines.size() && m_lines[i + 1]->text.empty()) {
                m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
                changed = true;
            }
            // After a punctuation cut there is no pull: the character just sent down would fit and
            // come straight back.
            if (rebroken && i + 1 < m_lines.size() && !m_lines[i]->EndsWithLineFeed() && !byPunctuation &&
                PullGlyphs(i, wrap)) {
                pulled = true;
                if (m_lines[i + 1]->text.empty()) {
                    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
                    changed = true;
                    continue;
                }
            }
            break;
        }
        changed = changed || split || pulled;
        // Done for each line, even when nothing is broken anew, because an insertion shifts all
        // later positions.
        if (i + 1 < m_lines.size()) m_lines[i + 1]->start = m_lines[i]->End();
        // Once lines were added, removed or refilled, those below may have moved and are redrawn
        // too.
        if (redraw && (rebroken || changed)) RedrawLine(static_cast<std::int32_t>(i), true);
        // In a partial layout, breaking goes on only while the last line passed text down or took
        // some up. After that the old breaks still hold.
        rebreak = m_nMultiline != 0 && (whole || split || pulled);
        ++i;
    }
    // Lines that went away leave their bands: they are cleared down to the image's bottom.
    if (redraw && m_lines.size() < oldCount) RedrawLine(static_cast<std::int32_t>(m_lines.size()), true);
    // Each way out reports at most once per layout.
    if (raised) {
        OnLayoutChanged();
        return;
    }
    // Without fitting to the image, the layout width follows the widest line, so it also shrinks
    // after a deletion.
    if (m_nWrap >= 0) {
        std::int32_t widest = 0;
        for (const auto& line : m_lines) widest = std::max(widest, line->width);
        if (widest != m_nLayoutWidth) {
            m_nLayoutWidth = widest;
            OnLayoutChanged();
            return;
        }
    }
    if (m_lines.size() != oldCount) OnLayoutChanged();
}

// Stores the selection, scrolls the caret into view if focused, then places the caret and redraws.
// The members are set first because PlaceCaret reads m_nCaret; scrolling precedes it because it
// subtracts the scroll. Without a text image only the positions are kept.
void VTextEditSprite::UpdateSelection(std::int32_t anchor, std::int32_t caret) {
    const std::int32_t oldAnchor = m_nAnchor, oldCaret = m_nCaret;
    m_nAnchor = anchor;
    m_nCaret = caret;
    const ImageBuffer* area = m_textSprite.GetImage();
    if (area == nullptr) return;
    const std::int32_t scrollX = m_nScrollX, firstLine = m_nFirstLine;
    const std::int32_t x = GetPositionX(caret);
    if (m_bFocused) {
        if (m_nMultiline != 0) {
            if (x < m_nScrollX + m_nLeftSpace) {
                m_nScrollX = x - m_nLeftSpace;
            } else if (m_nWrap >= 0 && x + m_nCaretWidth + FontHeight() >= area->width + m_nScrollX) {
                m_nScrollX = x + m_nCaretWidth + FontHeight() - area->width;
            }
            const std::int32_t m = LineFromPosition(caret);
            if (m_nLineHeight * (m - m_nFirstLine + 1) >= area->height)
                m_nFirstLine = m - area->height / m_nLineHeight + 1;
            // Also corrects an image lower than one line, where the step above would give m + 1.
            if (m < m_nFirstLine) m_nFirstLine = m;
            if (m_nFirstLine < 0) m_nFirstLine = 0;
        } else {
            if (x < m_nScrollX) m_nScrollX = x;
            if (x + kSingleLineCaretMargin >= area->width + m_nScrollX)
                m_nScrollX = x - area->width + kSingleLineCaretMargin;
        }
    }
    const bool scrolled = scrollX != m_nScrollX || firstLine != m_nFirstLine;
    PlaceCaret(x);
    // Without scrolling, just the lines spanned by the old and new selection can look different,
    // the old ones to lose their highlight.
    if (!scrolled && m_nMultiline != 0) {
        const std::int32_t low = LineFromPosition(std::min({oldAnchor, oldCaret, anchor, caret}));
        const std::int32_t high = LineFromPosition(std::max({oldAnchor, oldCaret, anchor, caret}));
        for (std::int32_t line = low; line <= high; ++line) RedrawLine(line, false);
    } else {
        RedrawText(false);
        if (scrolled) OnScrolled();
    }
    if (m_bComposing) PlaceComposition();
    m_nBlinkStart = platform::GetTickCount();
}

// Takes the caret's x before scrolling and needs the text image, which UpdateSelection has
// checked. The edges are inclusive, hence the - 1 terms.
void VTextEditSprite::PlaceCaret(std::int32_t caretX) {
    const ImageBuffer* area = m_textSprite.GetImage();
    ImagePoint origin;
    m_textSprite.GetPosition(&origin);
    const std::int32_t left = caretX - m_nScrollX;
    std::int32_t top, bottom;
    if (m_nMultiline != 0) {
        // The caret stands on the bottom of its line: on the first visible line, with line height
        // 20 and caret height 14, it covers 6 to 19.
        bottom = m_nLineHeight * (LineFromPosition(m_nCaret) - m_nFirstLine + 1) - 1;
        top = m_nCaretHeight > 0 ? bottom - m_nCaretHeight + 1 : bottom - m_nLineHeight + 1;
    } else {
        bottom = area->height - 1;
        top = m_nCaretHeight > 0 ? bottom - m_nCaretHeight + 1 : 0;
    }
    std::int32_t right;
    if (m_nCaretWidth > 0) {
        right = left + m_nCaretWidth - 1;
    } else {
        // The character under the caret gives the width; a zero-width one (a line feed) the
        // default width, so that the caret never vanishes at a line's end.
        const TextEditLine* line = GetLine(LineFromPosition(m_nCaret));
        std::int32_t advance = 0;
        if (line != nullptr && line->Length() > 0) {
            // At the end of an unfinished last line no character follows, so the last one gives
            // the width.
            const std::int32_t index = std::min(m_nCaret - line->start, line->Length() - 1);
            advance = line->glyphs[static_cast<std::size_t>(std::max(index, 0))].advance;
        }
        right = advance > 0 ? left + advance - 1 : left + 7;
    }
    if (m_nMultiline == 0) right = std::min(right, area->width - 1);
    m_caret.SetRect({left + origin.x, top + origin.y, right + origin.x, bottom + origin.y});
}

std::int32_t VTextEditSprite::GetCharClass(char16_t character) {
    return EditCharClass(character, m_punctuation);
}

// Start is inclusive and end exclusive. The search stays within the line, so a word broken by
// wrapping ends at the line's edge. An index outside gives an empty range and 0.
std::int32_t VTextEditSprite::GetWordRange(std::int32_t line, std::int32_t index, std::int32_t* start,
                                           std::int32_t* end) {
    const TextEditLine* l = GetLine(line);
    if (l == nullptr || index < 0 || index >= l->Length()) {
        *start = *end = index;
        return 0;
    }
    const std::int32_t kind = GetCharClass(l->text[static_cast<std::size_t>(index)]);
    std::int32_t a = index, b = index + 1;
    // A class 1 character is a range by itself; others extend both ways over neighbours of the
    // same class.
    if (kind != 1) {
        while (a > 0 && GetCharClass(l->text[static_cast<std::size_t>(a - 1)]) == kind) --a;
        while (b < l->Length() && GetCharClass(l->text[static_cast<std::size_t>(b)]) == kind) ++b;
    }
    *start = a;
    *end = b;
    return kind;
}
