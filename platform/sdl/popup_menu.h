// The popup menu that the SDL backend shows inside a window: the items laid out in rows (a label,
// and the shortcut after a tab at the right), painted into a picture of its own and hit by points.
// Nothing here calls SDL.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/font.h"
#include "platform/menu.h"

namespace platform {

class PopupMenuPicture {
public:
    // Placed with its top-left corner at the point, moved inside the window when it fits there.
    // Without a font (null) the rows keep their boxes but show no text.
    PopupMenuPicture(std::vector<MenuItem> items, Point at, int windowWidth, int windowHeight, Font* font);

    // In client coordinates; right and bottom exclusive.
    const Rect& Bounds() const { return bounds_; }
    // The row under the client point, or -1.
    int ItemAt(Point client) const;
    const MenuItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    // The picture with the row highlighted (-1: none; a disabled row is never highlighted), top row
    // first, 0xAARRGGBB, Bounds' size.
    const std::vector<std::uint32_t>& Paint(int highlight);

    static constexpr std::uint32_t kBackground = 0xFFF0F0F0u;
    static constexpr std::uint32_t kBorder = 0xFF808080u;
    static constexpr std::uint32_t kHighlight = 0xFF3366CCu;
    static constexpr std::uint32_t kText = 0xFF000000u;
    static constexpr std::uint32_t kHighlightText = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDisabledText = 0xFFA0A0A0u;
    static constexpr int kPadding = 8;  // left of the labels, right of the shortcuts
    static constexpr int kGap = 24;     // between the widest label and the widest shortcut

private:
    struct Row {
        std::u32string label;
        std::u32string shortcut;
    };
    int TextWidth(const std::u32string& text) const;
    void DrawText(const std::u32string& text, int x, int top, std::uint32_t colour);
    void Fill(const Rect& r, std::uint32_t colour);

    std::vector<MenuItem> items_;
    std::vector<Row> rows_;
    Font* font_;
    int rowHeight_ = 0;
    int ascent_ = 0;
    int shortcutRight_ = 0;
    Rect bounds_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace platform
