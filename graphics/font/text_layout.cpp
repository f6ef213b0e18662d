/*
 * Breaks text into lines and records where each visible character goes. LayOut runs the loop:
 * FindBreak measures how much fits, MoveForProhibition and then BreakLatinWord may pull that break
 * back, and LayOut places the characters and calls BreakLine. The pen position is shared state
 * that outlives a call, so a later call goes on where the last one stopped. In vertical writing y
 * runs along the line and x across the lines. Justify stands apart and uses none of this state.
 */
#include "graphics/font/text_layout.h"

#include <cassert>

namespace {

// The default characters that may not start a line: closing punctuation, small kana and the
// prolonged sound mark.
constexpr char16_t kDefaultProhibitedChars[] =
    u",.!?;:)]，．、。！？；：」】）〕｝〉》』ぁぃぅぇぉっゃゅょァィゥェォッャュョー～";

constexpr char16_t kLineFeed = 10;

bool IsLatinLetter(char16_t character) {
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z');
}

}  // namespace

VTextLayout::VTextLayout() {
    SetProhibitedChars(kDefaultProhibitedChars);
}

void VTextLayout::SetProhibitedChars(const char16_t* text) {
    m_prohibited.AssignText(text);
}

bool VTextLayout::IsProhibitedChar(char16_t character) const {
    const char16_t* prohibited = m_prohibited.GetText();
    for (std::int32_t i = 0; i < m_prohibited.GetLength(); ++i) {
        if (prohibited[i] == character) return true;
    }
    return false;
}

void VTextLayout::BreakLine(std::int32_t indent) {
    if (m_bVertical) {
        m_ptPosition.x -= m_nLineHeight;
        m_ptPosition.y = m_rArea.top + indent;
    } else {
        m_ptPosition.y += m_nLineHeight;
        m_ptPosition.x = m_rArea.left + indent;
    }
}

bool VTextLayout::LineFits() const {
    return m_bVertical ? m_ptPosition.x + m_nLineHeight >= 0 : m_ptPosition.y <= m_rArea.bottom;
}

// Pulls the break back while the character that would start the next line is prohibited. If three
// characters of あい、。 fit, the break goes from 3 to 2 to 1, and い、。 moves down together. The
// character at `end` is read, so `end` must lie inside the text, as it does when FindBreak has
// found the line full.
std::int32_t VTextLayout::MoveForProhibition(const char16_t* text, std::int32_t start,
                                             std::int32_t end) const {
    std::int32_t moved = end;
    for (std::int32_t moves = 0; text[moved] >= 0x20 && IsProhibitedChar(text[moved]); ++moves) {
        // Too many, or nothing would be left on the line: the break stays where the width put it.
        if (moves == m_nMaxProhibitionMoves || moved - 1 == start) return end;
        --moved;
    }
    return moved;
}

VTextLayout::LineBreak VTextLayout::BreakLatinWord(const char16_t* text, std::int32_t length,
                                                   const std::int32_t* advances, std::int32_t hyphenAdvance,
                                                   std::int32_t start, std::int32_t end,
                                                   std::int32_t extent) const {
    if (!IsLatinLetter(text[end])) return {end, false};
    std::int32_t wordStart = end;
    while (wordStart > start && IsLatinLetter(text[wordStart - 1])) --wordStart;
    // Letters of the word before the break; none means that the break already falls at the word's
    // start.
    const std::int32_t before = end - wordStart;
    if (before == 0) return {end, false};
    std::int32_t after = 0;
    while (end + after < length && IsLatinLetter(text[end + after])) ++after;
    // A word that fills the line from its start stays broken where the width put it: moving it
    // whole would leave the line empty.
    const LineBreak beforeWord = wordStart > start ? LineBreak{wordStart, false} : LineBreak{end, false};
    // At least three letters must precede the break, and the whole word must reach the minimum
    // length. With the minimum of 6, a four-letter word moves whole, while a six-letter word cut
    // after its third letter may be hyphenated.
    if (before < 3 || after + before < m_nMinHyphenation) return beforeWord;
    std::int32_t hyphenAt = end;
    std::int32_t withHyphen = extent + hyphenAdvance;
    const std::int32_t limit = m_bVertical ? m_rArea.bottom : m_rArea.right;
    // Letters are given back one at a time until the hyphen fits. With a limit of 640, an extent
    // of 640 and advances of 8, the hyphen would end at 648; giving back one letter brings it to
    // 640. If no letter of the word would remain before the hyphen, the word is not hyphenated.
    while (withHyphen > limit && hyphenAt > wordStart) {
        --hyphenAt;
        withHyphen -= advances[hyphenAt];
    }
    if (withHyphen <= limit && hyphenAt > wordStart) return {hyphenAt, true};
    return beforeWord;
}

VTextLayout::LineBreak VTextLayout::FindBreak(const char16_t* text, std::int32_t length,
                                              const std::int32_t* advances, std::int32_t hyphenAdvance,
                                              std::int32_t start, bool* lastLineEmpty) const {
    const std::int32_t limit = m_bVertical ? m_rArea.bottom : m_rArea.right;
    std::int32_t extent = m_bVertical ? m_ptPosition.y : m_ptPosition.x;
    std::int32_t end = start;
    bool full = false;
    while (end < length) {
        const char16_t character = text[end];
        if (character == kLineFeed) {
            *lastLineEmpty = false;
            // The line feed belongs to the line it ends, so the next line starts behind it.
            return {end + 1, false};
        }
        // Control characters take no room; LayOut skips them as well, so measuring and placing
        // agree.
        if (character >= 0x20) {
            // One unit past the limit is tolerated: at a limit of 640 a character may end at 641
            // but not at 642.
            if (extent + advances[end] > limit + 1) {
                full = true;
                break;
            }
            extent += advances[end];
        }
        ++end;
    }
    if (!full) return {end, false};
    // Returning the start unchanged makes LayOut move to a new line and try again. The second try
    // takes a character whatever its width, so the loop cannot stall. The flag stays set after
    // that, so further lines that are too narrow take one character each without another empty
    // line between them.
    if (end == start) {
        // No room for even one character: the line stays empty once, then one is forced onto it.
        if (!*lastLineEmpty) {
            *lastLineEmpty = true;
            return {end, false};
        }
        return {end + 1, false};
    }
    *lastLineEmpty = false;
    const std::int32_t moved = MoveForProhibition(text, start, end);
    // The extent has to shrink with the break, or the hyphen test would count characters that have
    // gone to the next line. Control characters added nothing and so take nothing back.
    for (std::int32_t i = moved; i < end; ++i) {
        if (text[i] >= 0x20) extent -= advances[i];
    }
    return BreakLatinWord(text, length, advances, hyphenAdvance, start, moved, extent);
}

std::int32_t VTextLayout::LayOut(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                                 std::int32_t hyphenAdvance, std::vector<VPlacedChar>* placed) {
    if (text == nullptr) return 0;
    std::int32_t next = 0;
    bool lastLineEmpty = false;
    while (next < length && LineFits()) {
        const std::int32_t start = next;
        const LineBreak lineBreak = FindBreak(text, length, advances, hyphenAdvance, start, &lastLineEmpty);
        assert(lineBreak.end >= start && lineBreak.end <= length);
        std::int32_t& along = m_bVertical ? m_ptPosition.y : m_ptPosition.x;
        for (std::int32_t i = start; i < lineBreak.end; ++i) {
            const char16_t character = text[i];
            if (character < 0x20) continue;
            // Spaces move the pen but are not placed, as there is nothing to draw.
            if (character != u' ' && character != kIdeographicSpace) {
                placed->push_back({character, m_ptPosition.x, m_ptPosition.y});
            }
            along += advances[i];
        }
        if (lineBreak.hyphen) {
            placed->push_back({u'-', m_ptPosition.x, m_ptPosition.y});
            along += hyphenAdvance;
        }
        next = lineBreak.end;
        // An empty line at the start of the text leaves `next` at 0, and the first test then keeps
        // the second from reading before the text.
        const bool lineFeed = next > start && text[next - 1] == kLineFeed;
        // Text that ends without a line feed leaves the pen behind its last character, so the next
        // call continues the same line.
        if (lineFeed || next < length) BreakLine(m_nIndentWidth);
    }
    return next;
}

std::int32_t VTextLayout::Justify(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                                  std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::vector<VPlacedChar>* placed) {
    if (text == nullptr || length <= 0) return 0;
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < length; ++i) sum += advances[i];
    // Half a gap goes before the first character and a whole one after each. Four characters of 20
    // in a width of 100 give a gap of 5 and pens at x + 2, 27, 52 and 77. The remainder of the
    // division is not distributed, and text wider than the width gives a negative gap that draws
    // the characters together.
    const std::int32_t gap = (width - sum) / length;
    std::int32_t pen = x + (gap >> 1);
    for (std::int32_t i = 0; i < length; ++i) {
        if (text[i] != kIdeographicSpace) placed->push_back({text[i], pen, y});
        pen += advances[i] + gap;
    }
    return gap;
}
