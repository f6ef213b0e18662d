// One character of a message: an image sprite that knows where it rests once fully shown and
// when and how long it takes to appear; and the drawing of a glyph into such a character's image.
#pragma once
#include <cstdint>

#include "sprite/base/image_sprite.h"
#include "sprite/style/style_records.h"

class VMsgImageSprite : public VImageSprite {
public:
    static constexpr const char* kClassName = "VQSMessageSprite::VMsgImageSprite";

    const char* GetClassName() const override { return kClassName; }
    bool IsKindOf(const char* kindName) const override;
    void* DynamicCast(const char* kindName) override;

    // Where the revolve centre sits at rest, in unscrolled message coordinates.
    std::int32_t m_nRestX = 0;
    std::int32_t m_nRestY = 0;
    std::int32_t m_nStartTime = 0;  // on the message clock, ms
    std::int32_t m_nDuration = 0;   // ms; 0 shows the character at once

    // Puts the image's top-left corner at (x, y): the revolve centre in the middle of the image,
    // the destination and the rest position there.
    void PlaceAt(std::int32_t x, std::int32_t y);
};

// How a glyph is drawn into a character image.
struct VCharDrawing {
    const StaticTextStyle* style;
    bool syntheticBold;
    bool bordering;  // the member's switch; a style with a border outlines as well
};

// The character image's size and where the glyph's box lies in it.
struct VCharFrame {
    std::int32_t width;
    std::int32_t height;
    std::int32_t padLeft;
    std::int32_t padTop;
};

bool HasCharBorder(const VCharDrawing& drawing);
VCharFrame MeasureCharFrame(const VCharDrawing& drawing, std::int32_t glyphWidth, std::int32_t glyphHeight);

// Outlines what is drawn in a 32-bit image with alpha: every pixel not fully covered takes the
// border colour under it by the largest coverage of itself and its four neighbours (the outermost
// rows and columns stay). A colour without RGB only widens the alpha.
void DrawCharBorder(ImageBuffer* image, std::uint32_t colour);
