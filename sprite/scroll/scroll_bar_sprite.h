// The scroll bar sprite: two arrow buttons ("ID_PREV" and "ID_NEXT"), a track and a thumb made
// from a scroll bar style. It holds a range and a position, places the thumb along the track in
// proportion, steps on arrow clicks and their repeat, jumps on track clicks, follows a dragged
// thumb and the wheel, notifies its parent of each change and keeps a linked control's scroll
// position and range in step.
#pragma once
#include <cstdint>
#include <optional>

#include "foundation/core/error.h"
#include "graphics/image/vzr_image.h"
#include "platform/window.h"
#include "sound/source/wave_sound.h"
#include "sprite/button/button_sprite.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_records.h"

inline constexpr const char* kNoThumbImageText = "つまみ画像が指定されていません。";

// Notifications of a scroll bar, sent up with the position as parameter.
enum ScrollNotification : std::int32_t {
    kScrollWheel = 0,
    kScrollArrowStep = 1,
    kScrollTrackClick = 3,
    kScrollThumbDrag = 4,
    kScrollDragEnd = 5
};

// The looks of the track and the thumb.
enum ThumbState : std::int32_t { kThumbNormal, kThumbFocus, kThumbTracking, kThumbDisabled };

class VScrollBarSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VScrollBarSprite, VSpriteInterface)
public:
    // The catalog (not owned) is the arrows' and must outlive the bar.
    explicit VScrollBarSprite(const VFontFaceCatalog& catalog);
    // The parts are members: they leave the tree before they go; other children are deleted.
    ~VScrollBarSprite() override;

    // Null, "画像バッファの生成に失敗しました。", "つまみ画像が指定されていません。" or an
    // arrow's creation error.
    TZKError CreateScrollBar(const ScrollBarStyle& style);
    // Below 1 the bar has nothing to scroll and shows itself disabled; the linked control takes
    // the range either way.
    void SetRange(std::int32_t range);
    // Clamped to the range, without notification; nothing while the range is 0.
    void SetPos(std::int32_t position);
    // Takes the control's range and position along the bar's axis, then follows it (not owned;
    // null unlinks).
    void SetTarget(VSpriteInterface* target);
    // Below 1 becomes 1.
    void SetStep(std::int32_t step) { m_nStep = step > 0 ? step : 1; }
    // The cursor shown over the bar; none leaves it to the window.
    void SetCursor(std::optional<platform::SystemCursor> cursor) { m_cursor = cursor; }
    // The sounds of both arrows (not owned).
    void SetFocusSound(VWaveSound* sound);
    void SetPushedSound(VWaveSound* sound);

    std::int32_t GetRange() const { return m_nRange; }
    std::int32_t GetPos() const { return m_nPosition; }
    std::int32_t GetStep() const { return m_nStep; }
    std::int32_t GetTravel() const { return m_nTravel; }
    VSpriteInterface* GetTarget() const { return m_pTarget; }
    // The thumb's top left for a value, in the bar's image.
    ImagePoint ThumbPosition(std::int32_t value) const;
    // The value nearest to the thumb's top left at a point of the bar's image (not clamped).
    std::int32_t PositionFromPoint(std::int32_t x, std::int32_t y) const;
    VButtonSprite& GetPrevArrow() { return m_prevArrow; }
    VButtonSprite& GetNextArrow() { return m_nextArrow; }
    const VImageSprite& GetTrack() const { return m_track; }
    const VSpriteInterface& GetThumb() const { return m_thumb; }

    void Enable(bool enable) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnSetCursor(std::int32_t x, std::int32_t y) override;
    bool OnMouseWheel(std::uint32_t keys, std::int32_t delta, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) override;
    // Reads "bar" (range, then pos), then the attribute elements.
    std::int32_t SendCommand(const VDescription& description) override;
    void CancelCapture() override;
    // Both directions answer and set the one position and range.
    std::int32_t GetVertScrollPos() const override { return m_nPosition; }
    void SetVertScrollPos(std::int32_t position) override { SetPos(position); }
    std::int32_t GetVertScrollRange() const override { return m_nRange; }
    void SetVertScrollRange(std::int32_t range) override { SetRange(range); }
    std::int32_t GetHorzScrollPos() const override { return m_nPosition; }
    void SetHorzScrollPos(std::int32_t position) override { SetPos(position); }
    std::int32_t GetHorzScrollRange() const override { return m_nRange; }
    void SetHorzScrollRange(std::int32_t range) override { SetRange(range); }

private:
    // Takes the member parts out of the tree, which must not delete them.
    void DetachParts();
    // The coordinate along the bar's axis.
    std::int32_t Along(ImagePoint p) const { return m_bHorizontal ? p.x : p.y; }
    // The value whose thumb starts at the coordinate along the axis.
    std::int32_t ValueAt(std::int32_t coordinate) const;
    bool IsOverThumb(ImagePoint p) const;
    bool IsOverTrack(ImagePoint p) const;
    void ShowTrack(std::int32_t look);
    void ShowThumb(std::int32_t look);
    // Disabled arrows, track and thumb.
    void ShowDisabled();
    // Builds the track look from the column image, repeated along the track.
    bool BuildTrackImage(std::int32_t look, const ScrollBarStyle& style);
    // Sends the notification up with the position.
    void NotifyParent(std::int32_t notification);

    bool m_bHorizontal = false;
    bool m_bHover = false;
    std::int32_t m_nDragState = 0;  // 0 none, 1 over the thumb, 2 dragging
    bool m_bHasPrev = false;
    bool m_bHasNext = false;
    VButtonSprite m_prevArrow;
    VButtonSprite m_nextArrow;
    VImageSprite m_track;
    VSpriteInterface m_thumb;
    VZRImage m_trackImages[kThumbStateCount];
    VZRImage m_thumbImages[kThumbStateCount];
    ImagePoint m_thumbBase{};
    std::int32_t m_nTravel = 1;
    std::int32_t m_nPosition = 0;
    std::int32_t m_nRange = 0;
    std::int32_t m_nStep = 32;
    std::int32_t m_nGrabOffset = 0;
    std::optional<platform::SystemCursor> m_cursor;
    VSpriteInterface* m_pTarget = nullptr;  // not owned
};

// Makes the style's bar `length` long along its direction: the down arrow ends it and the track
// takes what the two arrows leave (none when they leave nothing).
void SetScrollBarLength(ScrollBarStyle& style, std::int32_t length);
