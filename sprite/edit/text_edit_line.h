// The pieces of a text edit's document: the glyph sprite of one character code, a laid-out line
// with one glyph entry per character, and an undo record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sprite/base/image_sprite.h"

// One character's picture (made on first use, placed by its sprite position inside the character
// cell), its advance and its code. It answers to the image sprite's class name.
class VCharImageSprite : public VImageSprite {
public:
    VCharImageSprite(char16_t code, std::int32_t advance) : m_nAdvance(advance), m_code(code) {}

    std::int32_t GetAdvance() const { return m_nAdvance; }
    char16_t GetCode() const { return m_code; }
    bool IsRendered() const { return m_bRendered; }
    void SetRendered() { m_bRendered = true; }

private:
    std::int32_t m_nAdvance;
    char16_t m_code;
    bool m_bRendered = false;
};

struct TextEditGlyph {
    VCharImageSprite* sprite;  // owned by the glyph cache
    std::int32_t advance;      // the sprite's, except for a tab at a tab stop
};

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kTab = u'\t';

struct TextEditLine {
    std::u16string text;                // with the line feed that ends it, if any
    std::vector<TextEditGlyph> glyphs;  // one per character of the text
    std::int32_t start = 0;             // position of the first character in the whole text
    std::int32_t width = 0;             // sum of the advances after layout

    std::int32_t Length() const { return static_cast<std::int32_t>(text.size()); }
    std::int32_t End() const { return start + Length(); }
    bool EndsWithLineFeed() const { return !text.empty() && text.back() == kLineFeed; }
};

// The text from start to end was put where `removed` had been.
struct TextEditUndoRecord {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::u16string removed;

    bool RecordsNothing() const { return removed.empty() && start == end; }
};
