// Fonts: a face found by name at a size, its metrics, and the bitmap of one glyph. Characters are
// Unicode code points. Not locked: one caller at a time per font.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FontRequest {
    std::string faceName;  // UTF-8; empty: the system's default face
    // Negative: the character (em) height in pixels; positive: the cell height (ascent plus
    // descent); 0: a default size.
    std::int32_t height = 0;
    std::int32_t width = 0;   // average character width; 0 keeps the face's own proportions
    std::int32_t weight = 0;  // 0 or 400 normal, 600 and above bold
    bool italic = false;
};

struct FontMetrics {
    std::int32_t ascent = 0;   // above the baseline
    std::int32_t descent = 0;  // below the baseline, positive
    std::int32_t height = 0;   // ascent plus descent
};

// Grey glyphs have 65 levels (0 to 64), mono glyphs 2 (0 and 1).
constexpr std::int32_t kGlyphGreyLevels = 65;
constexpr std::int32_t kGlyphMonoLevels = 2;

struct GlyphBitmap {
    std::int32_t width = 0;  // the black box; 0 by 0 for a glyph that draws nothing
    std::int32_t height = 0;
    std::int32_t originX = 0;  // from the pen to the black box's left edge
    std::int32_t originY = 0;  // from the baseline up to the black box's top edge
    std::int32_t advance = 0;
    std::int32_t levels = kGlyphGreyLevels;
    std::vector<std::uint8_t> pixels;  // rows top-down, `width` levels each
};

class Font {
public:
    virtual ~Font() = default;
    virtual FontMetrics GetMetrics() const = 0;
    // How far the pen moves after the character.
    virtual std::int32_t GetAdvance(char32_t character) = 0;
    // From the pen to the left edge of the character's black box.
    virtual std::int32_t GetLeftBearing(char32_t character) = 0;
    // The character's glyph in grey levels or in mono; false when the face cannot render it.
    virtual bool GetGlyph(char32_t character, bool grey, GlyphBitmap* glyph) = 0;
};

// The face that a requested name stands for here: the Windows Japanese faces (by their English or
// Japanese names) become the IPA faces; other names are kept.
std::string MapFaceName(std::string_view faceName);
// Whether the system has an outline (scalable) face of that family, the name mapped as above.
bool IsOutlineFace(std::string_view faceName);
// Whether the face nearest to that name has a bold form of its own (else bold is drawn from the
// regular outlines).
bool HasBoldFace(std::string_view faceName);
// The face nearest to the request; null when the font libraries or every face are missing.
std::unique_ptr<Font> OpenFont(const FontRequest& request);
// A font with fixed metrics for tests: characters below U+0100 are half the size wide, others the
// full size; the ascent is three quarters of the size. Each glyph is a full box inside its advance,
// one pixel in from either side, whose grey form has a left column of level 32; blanks (U+0020,
// U+3000) and control characters draw nothing.
std::unique_ptr<Font> CreateBoxFont(std::int32_t size);

}  // namespace platform
