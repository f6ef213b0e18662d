// The filter sprite: re-tones whatever lies under its rectangle through four channel tables. It
// has no picture of its own and is never opaque.
#pragma once
#include <cstdint>

#include "sprite/base/sprite.h"

class VFilterSprite : public VSprite {
    TZK_DECLARE_CLASS(VFilterSprite, VSprite)
public:
    VFilterSprite();

    void GetRect(ImageRect* rect) const override { *rect = m_rect; }
    // Tones the part of the rectangle inside the target's clip area, in target coordinates.
    void Draw(VRenderContext* context) override;

    // Inclusive, in target coordinates.
    void SetRect(const ImageRect& rect);
    // All four tables of the scale type with one parameter.
    void SetTone(std::int32_t parameter);
    void SetTone0(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha);
    void SetTone1(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha);
    void SetTone2(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha);
    void SetToneTypes(std::int32_t red, std::int32_t redType, std::int32_t green, std::int32_t greenType,
                      std::int32_t blue, std::int32_t blueType, std::int32_t alpha, std::int32_t alphaType);
    void SetToneTables(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                       const std::uint8_t* alpha);

private:
    ImageRect m_rect{0, 0, -1, -1};
    std::uint8_t m_red[256];
    std::uint8_t m_green[256];
    std::uint8_t m_blue[256];
    std::uint8_t m_alpha[256];
};
