// Text layout in an area: lines (or, in vertical writing, columns from right to left) broken at the
// area's edge, with the line-start prohibition for closing punctuation and small kana, word wrap
// and hyphenation of Latin words, and one line spread evenly over a width. The layout places
// characters; drawing them is its user's part. Characters are UTF-16 units.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"
#include "foundation/text/wide_string.h"

constexpr char16_t kIdeographicSpace = 0x3000;

// A character to draw, with the pen position before it.
struct VPlacedChar {
    char16_t character;
    std::int32_t x;
    std::int32_t y;
};

class VTextLayout {
public:
    VTextLayout();

    // Set directly by the user before laying out text. The area's right and bottom are limits.
    ImageRect m_rArea{0, 0, 640, 480};
    ImagePoint m_ptPosition{0, 0};  // advanced by the layout
    std::int32_t m_nLineHeight = 16;
    std::int32_t m_nIndentWidth = 0;
    std::int32_t m_nMinHyphenation = 6;
    std::int32_t m_nMaxProhibitionMoves = 3;
    bool m_bVertical = false;

    // Characters that may not start a line; null: none.
    void SetProhibitedChars(const char16_t* text);
    bool IsProhibitedChar(char16_t character) const;
    const VWideString& GetProhibitedChars() const { return m_prohibited; }

    // Horizontal: the next line's start, `indent` from the area's left; vertical: the next column's.
    void BreakLine(std::int32_t indent);

    // Lays the text out from the position, one advance per character, while lines fit; appends
    // what to draw. Returns the number of characters consumed, so that the rest can go on in
    // another area.
    std::int32_t LayOut(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                        std::int32_t hyphenAdvance, std::vector<VPlacedChar>* placed);
    // One line from (x, y) spread over the width: the pen position of every character that draws
    // (all but the ideographic space), with the gap that every character is followed by.
    static std::int32_t Justify(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                                std::int32_t x, std::int32_t y, std::int32_t width,
                                std::vector<VPlacedChar>* placed);

private:
    struct LineBreak {
        std::int32_t end;  // the first character of the next line
        bool hyphen;
    };

    // The line from `start`; `lastLineEmpty` says whether the line before it stayed empty for lack
    // of room, and is updated.
    LineBreak FindBreak(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                        std::int32_t hyphenAdvance, std::int32_t start, bool* lastLineEmpty) const;
    std::int32_t MoveForProhibition(const char16_t* text, std::int32_t start, std::int32_t end) const;
    // A Latin word across the break moves to the next line whole or is hyphenated; `extent` is
    // where the line ends at the break.
    LineBreak BreakLatinWord(const char16_t* text, std::int32_t length, const std::int32_t* advances,
                             std::int32_t hyphenAdvance, std::int32_t start, std::int32_t end,
                             std::int32_t extent) const;
    bool LineFits() const;

    VWideString m_prohibited;
};
