/*
 * Lays a popup menu out once, then paints it and finds rows by the same measures. The constructor
 * splits and measures the texts and fixes the row height, the shortcut column and the bounds,
 * which ItemAt and Paint rely on. The bounds are in client coordinates, while painting counts from
 * the picture's own top-left corner. Each Paint redraws the whole picture into one buffer, so a
 * later call overwrites what an earlier one returned.
 */
#include "platform/sdl/popup_menu.h"

#include <algorithm>

#include "platform/codepage.h"

namespace platform {

namespace {

constexpr int kRowMargin = 3;  // above and below the text of a row
constexpr int kFrame = 2;      // border and space around the rows

std::u32string ToCodePoints(const std::string& narrow) {
    const std::u16string wide = Utf8ToWide(AnsiToUtf8(narrow));
    std::u32string points;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // A surrogate pair becomes one code point: D842 DFB7 gives 0x10000 + 0x10800 + 0x3B7 =
        // 0x20BB7. A high surrogate at the very end is kept as it is.
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        points.push_back(c);
    }
    return points;
}

// Level 0 keeps the lower colour and levels - 1 gives the upper one, so levels must be above 1.
// For a channel going from 240 to 0, level 8 of 17 gives 240 - 240 * 8 / 16 = 120. The result is
// opaque.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, int level, int levels) {
    const auto mix = [&](int shift) {
        const int a = static_cast<int>((under >> shift) & 0xFF), b = static_cast<int>((over >> shift) & 0xFF);
        return static_cast<std::uint32_t>(a + (b - a) * level / (levels - 1)) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

}  // namespace

PopupMenuPicture::PopupMenuPicture(std::vector<MenuItem> items, Point at, int windowWidth, int windowHeight,
                                   Font* font)
    : items_(std::move(items)), font_(font) {
    const FontMetrics metrics = font_ != nullptr ? font_->GetMetrics() : FontMetrics{12, 4, 16};
    ascent_ = metrics.ascent;
    // ItemAt divides by this height, so it must stay above zero.
    rowHeight_ = metrics.height + 2 * kRowMargin;
    int labelWidth = 0, shortcutWidth = 0;
    for (const MenuItem& item : items_) {
        const std::u32string text = ToCodePoints(item.label);
        const std::size_t tab = text.find(U'\t');
        // Without a tab, find gives npos and the label keeps the whole text. Only the first tab
        // splits; later ones stay in the shortcut.
        Row row{text.substr(0, tab), tab == std::u32string::npos ? U"" : text.substr(tab + 1)};
        labelWidth = std::max(labelWidth, TextWidth(row.label));
        shortcutWidth = std::max(shortcutWidth, TextWidth(row.shortcut));
        rows_.push_back(std::move(row));
    }
    // A label of 100 and a shortcut of 40 make 2 + 8 + 100 + 24 + 40 + 8 + 2 = 184. The gap counts
    // even when no item has a shortcut.
    const int width = kFrame + kPadding + labelWidth + kGap + shortcutWidth + kPadding + kFrame;
    const int height = 2 * kFrame + rowHeight_ * static_cast<int>(rows_.size());
    shortcutRight_ = width - kFrame - kPadding;
    int x = at.x, y = at.y;
    // In a window 640 wide, a menu of 184 opened at 600 moves to 456. One wider than the window
    // starts at 0 and runs over the right edge.
    if (x + width > windowWidth) x = std::max(windowWidth - width, 0);
    if (y + height > windowHeight) y = std::max(windowHeight - height, 0);
    bounds_ = Rect{x, y, x + width, y + height};
}

int PopupMenuPicture::TextWidth(const std::u32string& text) const {
    int width = 0;
    if (font_ != nullptr)
        for (const char32_t c : text) width += font_->GetAdvance(c);
    return width;
}

int PopupMenuPicture::ItemAt(Point client) const {
    if (client.x < bounds_.left || client.x >= bounds_.right) return -1;
    const int offset = client.y - bounds_.top - kFrame;
    // Checked before the division, which rounds towards zero and would turn an offset of -1 into
    // row 0.
    if (offset < 0) return -1;
    const int row = offset / rowHeight_;
    return row < static_cast<int>(rows_.size()) ? row : -1;
}

void PopupMenuPicture::Fill(const Rect& r, std::uint32_t colour) {
    const int width = bounds_.Width();
    // The rectangle is clipped to the picture, so no write falls outside the buffer.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, bounds_.Height()); ++y)
        std::fill(pixels_.begin() + y * width + std::max(r.left, 0),
                  pixels_.begin() + y * width + std::min(r.right, width), colour);
}

void PopupMenuPicture::DrawText(const std::u32string& text, int x, int top, std::uint32_t colour) {
    if (font_ == nullptr) return;
    const int width = bounds_.Width(), height = bounds_.Height();
    const int baseline = top + kRowMargin + ascent_;
    GlyphBitmap glyph;
    for (const char32_t c : text) {
        if (font_->GetGlyph(c, true, &glyph)) {
            for (int gy = 0; gy < glyph.height; ++gy) {
                const int py = baseline - glyph.originY + gy;
                if (py < 0 || py >= height) continue;
                for (int gx = 0; gx < glyph.width; ++gx) {
                    const int px = x + glyph.originX + gx;
                    const int level = glyph.pixels[static_cast<std::size_t>(gy * glyph.width + gx)];
                    if (px < 0 || px >= width || level == 0) continue;
                    std::uint32_t& pixel = pixels_[static_cast<std::size_t>(py * width + px)];
                    pixel = Blend(pixel, colour, level, glyph.levels);
                }
            }
        }
        // Advances even when the font has no glyph, which keeps the drawn width equal to
        // TextWidth.
        x += font_->GetAdvance(c);
    }
}

const std::vector<std::uint32_t>& PopupMenuPicture::Paint(int highlight) {
    const int width = bounds_.Width(), height = bounds_.Height();
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBorder);
    // Leaves one pixel of border colour on each side; the rest of kFrame shows the background.
    Fill({1, 1, width - 1, height - 1}, kBackground);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const int top = kFrame + i * rowHeight_;
        const bool enabled = items_[static_cast<std::size_t>(i)].enabled;
        const bool lit = enabled && i == highlight;
        if (lit) Fill({kFrame, top, width - kFrame, top + rowHeight_}, kHighlight);
        const std::uint32_t colour = !enabled ? kDisabledText : lit ? kHighlightText : kText;
        const Row& row = rows_[static_cast<std::size_t>(i)];
        DrawText(row.label, kFrame + kPadding, top, colour);
        // Shortcuts end at a common right edge: with the edge at 174, one 40 wide starts at 134.
        DrawText(row.shortcut, shortcutRight_ - TextWidth(row.shortcut), top, colour);
    }
    return pixels_;
}

}  // namespace platform
