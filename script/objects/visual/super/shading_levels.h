// ShadingOff and ShadingLight: five ever blurrier copies of the image (16 smoothing passes per
// level, built on demand), and the work image that blends two neighbouring levels for a degree.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "graphics/image/vzr_image.h"
#include "script/objects/visual/super/effect_drawing.h"

class VSuperShading {
public:
    static constexpr std::int32_t kLevels = 5;
    static constexpr std::int32_t kPassesPerLevel = 16;

    VSuperShading();

    // Levels up to the one given are current for the image (all are made again when its format
    // or size changed); false when memory ran out.
    bool MakeLevels(const ImageBufferInfo* image, std::int32_t upTo);
    void MarkStale() { current_ = 0; }
    void Release();
    // The work image for the degree: level L blended with level L + 1, L = a / 64 for a the degree
    // held in 0 … 255; for light, filled with white at transparency 256 − d × d / 256. Null when
    // the levels cannot be made.
    ImageBuffer* Compose(const ImageBufferInfo* image, std::int32_t degree, bool light);
    const ImageBuffer* GetLevel(std::int32_t level) const { return levels_[level].GetImage(); }
    bool IsCurrent(std::int32_t level) const { return (current_ >> level & 1u) != 0; }

private:
    bool Fits(const VZRImage& held, const ImageBufferInfo* image) const;

    VZRImage work_;
    std::array<VZRImage, kLevels> levels_;
    std::uint32_t current_ = 0;  // bit n: level n is up to date
    ImageDrawContextPointer draw_;
};

// The level below the blend and the transparency of the level above it at the degree.
struct VShadingBlend {
    std::int32_t level;
    std::int32_t transparency;
};
VShadingBlend ShadingBlendAt(std::int32_t degree);

// Draws the composed work image with the sprite's draw block; for ShadingOff with fadeOut at
// transparency d × d / 256.
void DrawShading(ImageDrawContext* ctx, const VSuperDrawSource& source, VSuperShading* shading,
                 std::int32_t degree, bool light, bool fadeOut);
