/*
 * Makes text drawable in two passes. First the font's advances go to the inherited layout, which
 * returns a list of placed characters; then AddGlyph renders each of them into a sprite that joins
 * m_glyphImages. The lambda handed to AddGlyph turns the layout's pen position into the corner of
 * the glyph's bitmap, which is where horizontal, vertical and justified text differ. Sprites pile
 * up over successive calls until DeleteAllCharImages, so indices into the list run across all text
 * output since then.
 */
#include "sprite/font/real_font_image.h"

#include <cstring>
#include <string>

#include "foundation/system/glyph_smoothing.h"
#include "graphics/draw/image_transfer.h"
#include "graphics/font/glyph_image.h"

namespace {

// The default font: the system's default face at the default size.
std::unique_ptr<platform::Font> OpenDefaultFont() {
    return platform::OpenFont(platform::FontRequest{});
}

std::int32_t TextLength(const char16_t* text) {
    return static_cast<std::int32_t>(std::char_traits<char16_t>::length(text));
}

}  // namespace

VRealFontImage::~VRealFontImage() = default;

platform::Font* VRealFontImage::CurrentFont() {
    // The chosen font is looked up on each call, so changing m_pFont takes effect with the next
    // text. A default font that failed to open is tried again next time, and callers treat null as
    // no text.
    if (m_pFont != nullptr) return m_pFont;
    if (m_defaultFont == nullptr) m_defaultFont = OpenDefaultFont();
    return m_defaultFont.get();
}

std::vector<std::int32_t> VRealFontImage::MeasureAdvances(platform::Font* font, const char16_t* text,
                                                          std::int32_t length) {
    std::vector<std::int32_t> advances(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
        // Control characters get an advance of 0 but keep their slot, because the layout needs
        // advances[i] to belong to text[i].
        advances[i] = text[i] >= 0x20 ? font->GetAdvance(text[i]) : 0;
    }
    return advances;
}

std::int32_t VRealFontImage::GetTextWidth(const char16_t* text) {
    platform::Font* font = text != nullptr ? CurrentFont() : nullptr;
    if (font == nullptr) return 0;
    std::int32_t width = 0;
    for (std::int32_t advance : MeasureAdvances(font, text, TextLength(text))) width += advance;
    return width;
}

template <typename Place>
void VRealFontImage::AddGlyph(platform::Font* font, char16_t character, bool turn, Place place) {
    const bool grey = m_bSmooth && IsGlyphSmoothing();
    platform::GlyphBitmap glyph;
    // When the font has no grey rendering of the character, the monochrome one is tried. If that
    // fails too, the character gets no sprite, though the layout has already given it its room.
    if (!font->GetGlyph(character, grey, &glyph) && !(grey && font->GetGlyph(character, false, &glyph)))
        return;
    // A glyph without a black box, such as a space, adds no sprite, so image indices can't be used
    // as character indices.
    if (glyph.width <= 0 || glyph.height <= 0) return;
    const VGlyphImage image = ConvertGlyphImage(glyph, turn);
    std::unique_ptr<VImageSprite> sprite(CreateCharImage());
    if (sprite == nullptr) return;
    ImageBuffer* buffer = sprite->CreateImage(kImageFormatGrey, image.width, image.height, 8, 0);
    if (buffer == nullptr) return;
    // Copied row by row because the buffer's pitch may exceed the width, while the source rows are
    // packed without padding.
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::memcpy(buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->pitch,
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width);
    }
    VSpriteParam param;
    param.nFlags = kTransferAlpha | kTransferRamp;
    param.ptDstPos = place(glyph);
    param.rgbDimColor = m_rgbColor;
    param.rgbLightColor = m_rgbColor;
    param.nTransparency = m_nTransparency;
    sprite->SetParameter(param);
    AddCharImage(sprite.release());
}

std::int32_t VRealFontImage::OutputText(const char16_t* text) {
    platform::Font* font = text != nullptr ? CurrentFont() : nullptr;
    if (font == nullptr) return 0;
    const std::int32_t length = TextLength(text);
    const std::vector<std::int32_t> advances = MeasureAdvances(font, text, length);
    std::vector<VPlacedChar> placed;
    // The advance of '-' goes along as a separate value, since the hyphen need not occur in the
    // text being measured.
    const std::int32_t consumed = LayOut(text, length, advances.data(), font->GetAdvance(u'-'), &placed);
    const std::int32_t descent = font->GetMetrics().descent;
    for (const VPlacedChar& at : placed) {
        AddGlyph(font, at.character, m_bVertical, [&](const platform::GlyphBitmap& glyph) {
            // Upright, the baseline lies at y + line height - descent: with y 10, height 20,
            // descent 4 and originY 12 the bitmap starts at 10 + 20 - 12 - 4 = 14. Turned, the
            // baseline is a vertical line at x + descent and the glyph's bottom faces left: x 100,
            // originY 12 and height 15 give 100 + 12 + 4 - 15 = 101.
            if (m_bVertical)
                return ImagePoint{at.x + glyph.originY + descent - glyph.height, at.y + glyph.originX};
            return ImagePoint{at.x + glyph.originX, at.y + m_nLineHeight - glyph.originY - descent};
        });
    }
    return consumed;
}

std::int32_t VRealFontImage::OutputJustifiedText(const char16_t* text, std::int32_t x, std::int32_t y,
                                                 std::int32_t width) {
    platform::Font* font = text != nullptr ? CurrentFont() : nullptr;
    if (font == nullptr) return 0;
    const std::int32_t length = TextLength(text);
    const std::vector<std::int32_t> advances = MeasureAdvances(font, text, length);
    std::vector<VPlacedChar> placed;
    Justify(text, length, advances.data(), x, y, width, &placed);
    const std::int32_t descent = font->GetMetrics().descent;
    for (const VPlacedChar& at : placed) {
        const std::int32_t leftBearing = font->GetLeftBearing(at.character);
        AddGlyph(font, at.character, false, [&](const platform::GlyphBitmap& glyph) {
            return ImagePoint{at.x + leftBearing, at.y + m_nLineHeight - glyph.originY - descent};
        });
    }
    return 0;
}

VImageSprite* VRealFontImage::CreateCharImage() {
    return new VImageSprite;
}

void VRealFontImage::AddCharImage(VImageSprite* sprite) {
    if (sprite != nullptr) m_glyphImages.emplace_back(sprite);
}

VImageSprite* VRealFontImage::GetCharImage(std::int32_t index) const {
    if (index < 0 || index >= GetCharImageCount()) return nullptr;
    return m_glyphImages[index].get();
}

std::int32_t VRealFontImage::DrawCharImages(VRenderContext* target, std::int32_t first, std::int32_t end) {
    const std::int32_t count = GetCharImageCount();
    // An end past the list is cut to the count and a negative first starts at 0: with 10 images,
    // first -2 and end 4 draw images 0 to 3.
    const std::int32_t stop = end < 0 || end > count ? count : end;
    for (std::int32_t i = first < 0 ? 0 : first; i < stop; ++i) m_glyphImages[i]->Draw(target);
    return 0;
}
