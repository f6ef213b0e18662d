// The text edit's pictures: glyph sprites rendered once per character code, and the lines copied
// from them into the text area band by band with the selection behind them.
#include <algorithm>

#include "graphics/draw/shapes.h"
#include "sprite/edit/text_edit_sprite.h"

namespace {

// The selection's band is filled by blending; the cleared band stores zero.
constexpr std::uint32_t kRectangleBlend = 1;

}  // namespace

// Measures the character but draws nothing; the picture follows when DrawChar first needs it.
// Control codes other than the tab keep an advance of 0, so a line feed can hold a glyph slot
// without taking width.
std::unique_ptr<VCharImageSprite> VTextEditSprite::CreateCharImage(char16_t code) {
    std::int32_t advance = 0;
    if (code >= 32 || code == kTab) {
        const char16_t text[2] = {code, 0};
        advance = m_fontImage.GetTextWidth(text);
    }
    return std::make_unique<VCharImageSprite>(code, advance);
}

// Uses m_fontImage as a scratch surface: its old characters are dropped and its position reset to
// the origin, so the picture's position becomes the glyph's offset from the pen.
void VTextEditSprite::RenderCharImage(VCharImageSprite* glyph) {
    // Marked before the attempt, so that a character without a picture is not rendered again at
    // every draw.
    glyph->SetRendered();
    m_fontImage.DeleteAllCharImages();
    m_fontImage.m_ptPosition = {0, 0};
    const char16_t text[2] = {glyph->GetCode(), 0};
    m_fontImage.OutputText(text);
    if (m_fontImage.GetCharImageCount() == 0) return;
    const VImageSprite* picture = m_fontImage.GetCharImage(0);
    if (picture->GetImage() == nullptr) return;
    glyph->CopyImage(picture->GetImage(), 0);
    ImagePoint at;
    picture->GetPosition(&at);
    glyph->SetPosition(at.x, at.y);
}

void VTextEditSprite::RedrawText(bool toViews) {
    const ImageBuffer* area = m_textSprite.GetImage();
    if (area != nullptr) {
        if (m_nMultiline != 0) {
            m_textSprite.Invalidate(nullptr);
            const std::int32_t count = GetLineCount();
            // Runs one index past the last line. Where GetLine yields nothing for that index,
            // RedrawLine clears down to the bottom of the area and so wipes what removed lines
            // left behind.
            for (std::int32_t i = m_nFirstLine;
                 i <= count && m_nLineHeight * (i - m_nFirstLine) < area->height; ++i)
                RedrawLine(i, false);
        } else {
            RedrawLine(0, false);
        }
    }
    if (toViews) ForEachView(&VTextEditSprite::RedrawText, false);
}

void VTextEditSprite::RedrawLine(std::int32_t index, bool toViews) {
    // The views come before the early returns below, because each has its own area and scroll
    // position: a line out of sight here may be visible there.
    if (toViews) {
        for (VTextEditSprite* view : m_views) view->RedrawLine(index, false);
    }
    ImageBuffer* area = m_textSprite.GetImage();
    if (area == nullptr || index < m_nFirstLine) return;
    const std::int32_t y0 = m_nLineHeight * (index - m_nFirstLine);
    if (y0 >= area->height) return;
    if (m_drawContext == nullptr) m_drawContext.reset(ImageCreateDrawContext());
    if (m_drawContext == nullptr || ImageDrawSetTarget(m_drawContext.get(), area, nullptr, nullptr) != 0)
        return;
    ImageDrawContext* context = m_drawContext.get();
    const TextEditLine* line = GetLine(index);
    // Rectangle edges are inclusive. With a line height of 16, the third visible line covers rows
    // 32 to 47.
    ImageRect band{0, y0, area->width - 1, line != nullptr ? y0 + m_nLineHeight - 1 : area->height - 1};
    if (ImageDrawRectangle(context, &band, 0, 0, 0) == 0) ImageDrawFillShape(context);
    if (line != nullptr) {
        std::int32_t anchor, caret;
        GetSelection(&anchor, &caret);
        const std::int32_t s0 = std::min(anchor, caret), s1 = std::max(anchor, caret);
        if (s0 != s1 && s0 < line->End() && s1 > line->start) {
            // A selection that began on an earlier line is filled from the left edge of this one.
            const std::int32_t x0 =
                s0 >= line->start ? GetPositionX(s0) - m_nScrollX : std::max(0, -m_nScrollX);
            // At a wrap, the position End() may already belong to the next line, where
            // GetPositionX would give an x of that line. The band then runs to this line's width
            // instead.
            const std::int32_t x1 = s1 <= line->End() && LineFromPosition(s1) == index
                                        ? GetPositionX(s1) - m_nScrollX
                                        : line->width - m_nScrollX;
            ImageRect selected{x0, y0, x1 - 1, y0 + m_nLineHeight - 1};
            if (x1 > x0 && ImageDrawRectangle(context, &selected, m_rgbCaret, 0, kRectangleBlend) == 0)
                ImageDrawFillShape(context);
        }
        std::int32_t x = -m_nScrollX;
        // The pen starts left of the area by the scroll offset, and characters there still pass
        // through DrawChar because their advances move the pen into place.
        for (std::int32_t j = 0; j < line->Length() && x < area->width; ++j) {
            const std::int32_t position = line->start + j;
            x += DrawChar(context, index, j, x, y0, s0 <= position && position < s1);
        }
    }
    m_textSprite.Invalidate(&band);
}

// Returns the advance even when nothing could be drawn, so the characters that follow keep their
// places.
std::int32_t VTextEditSprite::DrawChar(ImageDrawContext* context, std::int32_t index, std::int32_t j,
                                       std::int32_t x, std::int32_t y, bool selected) {
    const TextEditLine* line = GetLine(index);
    if (line == nullptr || j < 0 || j >= line->Length()) return 0;
    const TextEditGlyph& entry = line->glyphs[static_cast<std::size_t>(j)];
    VCharImageSprite* glyph = entry.sprite;
    if (glyph == nullptr) return entry.advance;
    // The document renders the glyph, since its sprites are shared with the views and one picture
    // serves them all.
    if (!glyph->IsRendered()) Document()->RenderCharImage(glyph);
    if (glyph->GetImage() != nullptr) {
        ImagePoint at;
        glyph->GetPosition(&at);
        ImageTransferParam param{};
        param.flags = kTransferAlpha | kTransferRamp;
        param.x = x + at.x;
        param.y = y + at.y;
        param.source = glyph->GetImage();
        // m_rgbSelection colours the selected characters themselves; the band behind them is
        // filled with m_rgbCaret.
        param.colour1 = param.colour2 = selected ? m_rgbSelection : m_rgbText;
        if (context->operations.prepareTransfer(context, &param) == 0) context->operations.transfer(context);
    }
    return entry.advance;
}
