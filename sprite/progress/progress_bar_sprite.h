// The progress bar: a frame and a bar, each laid out once from a left, a repeated way and a right
// piece, with as much of the bar over the frame as the position takes of the range. A horizontal
// bar grows from the left, a vertical one from the bottom.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/image/vzr_image.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_records.h"

class VProgressBarSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VProgressBarSprite, VSpriteInterface)
public:
    VProgressBarSprite() = default;

    // 0, or 1 when a piece is missing or an image cannot be made (then nothing changes).
    std::int32_t CreateProgressBar(const ProgressBarStyle& style);
    // A negative range becomes 0; the position is clamped to it.
    void SetRange(std::int32_t range);
    // Clamped to [0, range].
    void SetPos(std::int32_t position);
    std::int32_t GetRange() const { return m_nRange; }
    std::int32_t GetPos() const { return m_nPosition; }

    // Child "bar": attributes "range" and "pos"; then the base's elements.
    std::int32_t SendCommand(const VDescription& description) override;
    std::int32_t GetVertScrollPos() const override { return m_nPosition; }
    void SetVertScrollPos(std::int32_t position) override { SetPos(position); }
    std::int32_t GetVertScrollRange() const override { return m_nRange; }
    void SetVertScrollRange(std::int32_t range) override { SetRange(range); }
    std::int32_t GetHorzScrollPos() const override { return m_nPosition; }
    void SetHorzScrollPos(std::int32_t position) override { SetPos(position); }
    std::int32_t GetHorzScrollRange() const override { return m_nRange; }
    void SetHorzScrollRange(std::int32_t range) override { SetRange(range); }

private:
    // Stores the range and position clamped; true when either changed.
    bool StoreRange(std::int32_t range);
    bool StorePosition(std::int32_t position);
    // Draws the frame, then the part of the bar the position takes, into the control image.
    void UpdateBar();

    bool m_bHorizontal = true;
    std::unique_ptr<VZRImage> m_frameImage;  // the frame pieces laid out once
    std::unique_ptr<VZRImage> m_barImage;    // the bar pieces laid out once
    std::int32_t m_nBarX = 0;
    std::int32_t m_nBarY = 0;
    std::int32_t m_nStartMargin = 0;  // the bar's left piece along the axis
    std::int32_t m_nEndMargin = 0;    // the bar's right piece along the axis
    std::int32_t m_nRange = 100;
    std::int32_t m_nPosition = 0;
};
