// The static frame: a resizable panel built from nine pieces, four corners, four edges and a centre
// pane repeated (whole pieces only) to fill the asked size.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "graphics/image/vzr_image.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_records.h"

// HitFramePart's answer for a point outside the panel.
constexpr std::int32_t kFramePartOutside = 9;

class VStaticFrameSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VStaticFrameSprite, VSpriteInterface)
public:
    VStaticFrameSprite() = default;
    ~VStaticFrameSprite() override;

    // Copies every present piece (the skin's images may go away) and builds the panel: 0, or 1
    // without a pane.
    std::int32_t SetFrameImages(const FrameImages& images, std::int32_t width, std::int32_t height);
    // 0, or 1 without a pane or when the panel cannot be made (then the control shows what it did).
    std::int32_t BuildFrame(std::int32_t width, std::int32_t height);
    // The piece under the point of the panel, row · 3 + column; kFramePartOutside outside it or
    // without a panel.
    std::int32_t HitFramePart(std::int32_t x, std::int32_t y) const;

    std::int32_t GetHorizontalCount() const { return m_nHorzCount; }
    std::int32_t GetVerticalCount() const { return m_nVertCount; }

private:
    const ImageBufferInfo* Piece(std::int32_t part) const;

    std::unique_ptr<VZRImage> m_composite;  // the control shows it borrowed
    std::array<VZRImage, kFramePieceCount> m_pieces;
    std::int32_t m_nLeftWidth = 0;
    std::int32_t m_nTopHeight = 0;
    std::int32_t m_nMiddleWidth = 0;
    std::int32_t m_nMiddleHeight = 0;
    std::int32_t m_nHorzCount = 0;
    std::int32_t m_nVertCount = 0;
};
