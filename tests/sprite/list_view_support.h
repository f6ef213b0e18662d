// Helpers of the list view tests: a list whose state fonts are box fonts of fixed metrics (size
// 16: ascent 12, descent 4, Latin characters 8 wide with 6 × 12 boxes one pixel in from the pen,
// Japanese ones 16 wide), a parent that records notifications, and a style with one back colour
// and one text colour per row state.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/system/glyph_smoothing.h"
#include "sprite/list/list_view_sprite.h"

namespace list_view_test {

struct Notification {
    std::int32_t code;
    std::int32_t row;
    bool operator==(const Notification& other) const { return code == other.code && row == other.row; }
};

inline void PrintTo(const Notification& n, std::ostream* out) {
    *out << "{" << n.code << ", " << n.row << "}";
}

// The list's parent: records what the list notifies and gives it the focus when asked.
class Panel : public VSpriteInterface {
public:
    Panel() { CreateImage(kImageFormatAlphaRGB, 300, 300, 32, 0); }
    void Notify(VSpriteInterface*, std::int32_t notification, std::int32_t parameter) override {
        notifications.push_back({notification, parameter});
    }
    std::vector<Notification> notifications;
};

// Box fonts of `fontSize` for every state; remembers the face each was asked for.
class BoxList : public VListViewSprite {
public:
    platform::Font* MakeStateFont(VFontObject& font) override {
        faces.emplace_back(font.GetFaceName());
        fonts.push_back(platform::CreateBoxFont(fontSize));
        return fonts.back().get();
    }
    std::int32_t fontSize = 16;
    std::vector<std::string> faces;
    std::vector<std::unique_ptr<platform::Font>> fonts;
};

// Per state: back colours 0xFF1000xx and text colours of channels 0 and 0xFF.
constexpr std::uint32_t kBack[kListRowStateCount] = {0xFF100000, 0xFF100001, 0xFF100002, 0xFF100003};
constexpr std::uint32_t kText[kListRowStateCount] = {0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF};
// The text as a glyph shows it over its back: a glyph covers 255/256, so a channel of 0xFF over
// one below 0x80 shows (0xFF · 255 + b) / 256 = 0xFE, and 0 stays 0.
constexpr std::uint32_t kShown[kListRowStateCount] = {0xFFFEFEFE, 0xFF00FE00, 0xFFFE0000, 0xFF0000FE};

inline ListViewStyle BoxStyle(std::int32_t width, std::int32_t height, bool multiple) {
    ListViewStyle style{};
    style.multipleSelection = multiple ? 1 : 0;
    style.width = width;
    style.height = height;
    style.lineHeight = 16;
    for (std::int32_t state = 0; state < kListRowStateCount; ++state) {
        StaticTextStyle& text = style.states[state].textStyle;
        text.font.lfHeight = 16;
        text.textColor = kText[state];
        text.shadowTransparency = kStyleInvisible;
        text.borderTransparency = kStyleInvisible;
        text.lineHeight = 16;
        style.states[state].backColor = kBack[state];
    }
    return style;
}

// Mono glyphs while alive: every text pixel is either the text colour or untouched.
struct MonoGlyphs {
    MonoGlyphs() { g_glyphSmoothing = false; }
    ~MonoGlyphs() { g_glyphSmoothing = true; }
    MonoGlyphs(const MonoGlyphs&) = delete;
    MonoGlyphs& operator=(const MonoGlyphs&) = delete;
};

}  // namespace list_view_test
