// Text drawn as one grey image sprite per character: the text is laid out in the area from the
// current position, each character's glyph becomes a sprite placed at its position with the text
// colour, and the caller draws the sprites, all at once or a few at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object/object.h"
#include "graphics/font/text_layout.h"
#include "platform/font.h"
#include "sprite/base/image_sprite.h"

class VRealFontImage : public TZKObject, public VTextLayout {
    TZK_DECLARE_CLASS(VRealFontImage, TZKObject)
public:
    VRealFontImage() = default;
    VRealFontImage(const VRealFontImage&) = delete;
    VRealFontImage& operator=(const VRealFontImage&) = delete;
    ~VRealFontImage() override;

    // Set directly by the user before laying out text, with the layout's fields.
    platform::Font* m_pFont = nullptr;  // not owned; null: the default font
    std::uint32_t m_rgbColor = 0xFFFFFF;
    std::int32_t m_nTransparency = 0;
    bool m_bSmooth = true;  // grey glyphs while the process-wide switch allows them

    // The sum of the characters' advances; 0 for null.
    std::int32_t GetTextWidth(const char16_t* text);
    // Lays the text out from the position and makes its glyph images; the number of characters
    // consumed.
    virtual std::int32_t OutputText(const char16_t* text);
    // One line from (x, y) spread over the width; the position is not changed. 0.
    virtual std::int32_t OutputJustifiedText(const char16_t* text, std::int32_t x, std::int32_t y,
                                             std::int32_t width);
    // A new sprite for a glyph; null when there is no memory.
    virtual VImageSprite* CreateCharImage();
    // Appends the sprite, which the object then owns.
    virtual void AddCharImage(VImageSprite* sprite);

    std::int32_t GetCharImageCount() const { return static_cast<std::int32_t>(m_glyphImages.size()); }
    VImageSprite* GetCharImage(std::int32_t index) const;
    void DeleteAllCharImages() { m_glyphImages.clear(); }
    // Draws the glyph images first <= i < end (a negative end: to the last). 0.
    std::int32_t DrawCharImages(VRenderContext* target, std::int32_t first, std::int32_t end);

private:
    // The font to measure and render with: the chosen one, else the default opened on first use.
    platform::Font* CurrentFont();
    std::vector<std::int32_t> MeasureAdvances(platform::Font* font, const char16_t* text,
                                              std::int32_t length);
    // A sprite of the character's glyph, its black box placed by `place` (glyph, turned image).
    template <typename Place>
    void AddGlyph(platform::Font* font, char16_t character, bool turn, Place place);

    std::unique_ptr<platform::Font> m_defaultFont;
    std::vector<std::unique_ptr<VImageSprite>> m_glyphImages;
};
