/*
 * Places a character's sprite, works out how large an image a glyph needs once shadow, bold and
 * border are added, and outlines what was drawn. Measuring and outlining depend on each other: the
 * frame leaves two pixels on each side for a border, because the outline reaches one pixel out and
 * the outermost rows and columns are not drawn on.
 */
#include "script/objects/visual/message/message_char_sprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/core/text_compare.h"

bool VMsgImageSprite::IsKindOf(const char* kindName) const {
    return CompareText(kindName, kClassName) == 0 || VImageSprite::IsKindOf(kindName);
}

void* VMsgImageSprite::DynamicCast(const char* kindName) {
    // The cast to void* is made from this class, so the caller gets the address that fits the name
    // it asked for.
    if (CompareText(kindName, kClassName) == 0) return static_cast<void*>(this);
    return VImageSprite::DynamicCast(kindName);
}

// An image of 20 by 24 placed at (100, 50) has its centre at (10, 12) and rests at (110, 62). Odd
// sizes round down, and without an image the rest position is (x, y) itself.
void VMsgImageSprite::PlaceAt(std::int32_t x, std::int32_t y) {
    const ImageBuffer* image = GetImage();
    const std::int32_t halfWidth = image != nullptr ? image->width / 2 : 0;
    const std::int32_t halfHeight = image != nullptr ? image->height / 2 : 0;
    m_nRestX = x + halfWidth;
    m_nRestY = y + halfHeight;
    VSpriteParam param;
    // Read first so that the parameters not set here keep their values.
    GetParameter(&param);
    param.ptRevCenter = {halfWidth, halfHeight};
    param.ptDstPos = {m_nRestX, m_nRestY};
    SetParameter(param);
}

bool HasCharBorder(const VCharDrawing& drawing) {
    return drawing.bordering || (drawing.style->flags & kStaticTextBorder) != 0;
}

// A 16 by 16 glyph with shadow (-2, 3) needs 18 by 19 with padLeft 2, since a shadow to the left
// pushes the glyph right. Bold makes it 19 by 20, and a border 23 by 24 with padLeft 4 and padTop
// 2.
VCharFrame MeasureCharFrame(const VCharDrawing& drawing, std::int32_t glyphWidth, std::int32_t glyphHeight) {
    const StaticTextStyle& style = *drawing.style;
    VCharFrame frame{glyphWidth + std::abs(style.shadowX), glyphHeight + std::abs(style.shadowY),
                     style.shadowX < 0 ? -style.shadowX : 0, style.shadowY < 0 ? -style.shadowY : 0};
    if (drawing.syntheticBold) {
        ++frame.width;
        ++frame.height;
    }
    if (HasCharBorder(drawing)) {
        frame.width += 4;
        frame.height += 4;
        frame.padLeft += 2;
        frame.padTop += 2;
    }
    return frame;
}

namespace {

std::uint32_t Channel(std::uint32_t pixel, std::int32_t shift) {
    return (pixel >> shift) & 0xFF;
}

}  // namespace

void DrawCharBorder(ImageBuffer* image, std::uint32_t colour) {
    const std::int32_t w = image->width;
    const std::int32_t h = image->height;
    // A smaller image has no pixel inside its outermost rows and columns.
    if (w < 3 || h < 3) return;
    // Coverage is read from the alpha as it was before any pixel changed.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            image->pixels + static_cast<std::ptrdiff_t>(y) * image->pitch);
        for (std::int32_t x = 0; x < w; ++x)
            alpha[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    // Only the RGB part of the colour counts; its top byte is not used in either branch.
    const bool coloured = (colour & 0xFFFFFF) != 0;
    for (std::int32_t y = 1; y < h - 1; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(image->pixels + static_cast<std::ptrdiff_t>(y) * image->pitch);
        const std::uint8_t* above = &alpha[static_cast<std::size_t>(y - 1) * w];
        const std::uint8_t* here = above + w;
        const std::uint8_t* below = here + w;
        for (std::int32_t x = 1; x < w - 1; ++x) {
            const std::uint32_t a = here[x];
            // Nothing drawn beneath a fully covered pixel would show.
            if (a >= 255) continue;
            const std::uint32_t c =
                std::max(std::max(std::max(a, std::uint32_t{here[x - 1]}),
                                  std::max(std::uint32_t{here[x + 1]}, std::uint32_t{above[x]})),
                         std::uint32_t{below[x]});
            const std::uint32_t pixel = row[x];
            if (c == 0 && pixel == 0) continue;
            if (!coloured) {
                // The pixel keeps its own RGB, so where nothing was drawn and the RGB is 0 the
                // outline comes out black.
                row[x] = (pixel & 0xFFFFFF) | (c << 24);
                continue;
            }
            // The border colour scaled by the coverage, composited beneath what is drawn.
            const auto channel = [&](std::int32_t shift, std::uint32_t value) {
                // With value 200, c 255, a 128 and a drawn channel of 60, border is 199, of which
                // 99 shows through, giving 159. The drawn channel is added without being scaled by
                // a. Dividing by 256 rounds down, so an empty pixel beside a full one gets alpha
                // 254.
                const std::uint32_t border = value * c / 256;
                if (a == 0) return border << shift;
                return std::min<std::uint32_t>(Channel(pixel, shift) + border * (256 - a) / 256, 255)
                       << shift;
            };
            row[x] = channel(0, Channel(colour, 0)) | channel(8, Channel(colour, 8)) |
                     channel(16, Channel(colour, 16)) | channel(24, 255);
        }
    }
}
