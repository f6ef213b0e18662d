/*
 * Turns mouse input, arrow notifications and outside calls into one clamped position and mirrors
 * it to the thumb and to an optional linked control. CreateScrollBar comes first, because it
 * builds the images and the travel length that the placement and hit tests work with. Afterwards
 * range and position change through SetRange and SetPos, while the input handlers report to the
 * parent themselves, so moves made by program stay silent. The arrows, track and thumb are member
 * objects placed in the child tree, so they are detached before the tree deletes its children.
 */
#include "sprite/scroll/scroll_bar_sprite.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <string_view>

#include "sprite/progress/piece_canvas.h"

namespace {

constexpr const char* kBufferFailure = "画像バッファの生成に失敗しました。";

// The arrows' press repeat.
constexpr std::int32_t kArrowBeforeRepeat = 1000;
constexpr std::int32_t kArrowInterval = 200;

// The track lies behind the thumb.
constexpr std::int32_t kTrackPriority = 17;
constexpr std::int32_t kThumbPriority = 16;

// One wheel notch.
constexpr std::int32_t kWheelDelta = 120;

// Right and bottom are inclusive: a rectangle from 0 to 9 contains 9. An inverted rectangle
// contains no point.
bool Contains(const ImageRect& r, ImagePoint p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

void SetScrollBarLength(ScrollBarStyle& style, std::int32_t length) {
    // For length 200 and arrows of 16 the down arrow starts at 184 and the track is 168 long. At
    // length 20 the arrow starts at 4 and the track is 0 instead of -12. CreateScrollBar reads
    // these fields, so the length has to be set before it.
    const bool horizontal = style.horizontal != 0;
    (horizontal ? style.width : style.height) = length;
    const std::int32_t down = horizontal ? style.downButton.width : style.downButton.height;
    const std::int32_t up = horizontal ? style.upButton.width : style.upButton.height;
    (horizontal ? style.downX : style.downY) = length - down;
    style.trackLength = std::max(0, length - down - up);
}

VScrollBarSprite::VScrollBarSprite(const VFontFaceCatalog& catalog)
    : m_prevArrow(catalog), m_nextArrow(catalog) {}

VScrollBarSprite::~VScrollBarSprite() {
    DetachParts();
}

void VScrollBarSprite::DetachParts() {
    for (VSprite* part : std::initializer_list<VSprite*>{&m_prevArrow, &m_nextArrow, &m_track, &m_thumb}) {
        // A part that was never added, or was already taken out, has another owner or none. The
        // test lets this run before creation, after a creation that stopped halfway, and again in
        // the destructor.
        if (part->GetOwner() == this) DetachSprite(part);
    }
}

// Can be called again on a live bar. An error returns midway and leaves the parts added so far in
// the tree.
TZKError VScrollBarSprite::CreateScrollBar(const ScrollBarStyle& style) {
    // The parts are members; anything else added to the bar is the tree's to delete.
    DetachParts();
    DeleteAllSprites();
    // Cleared before anything can fail, so HitTest does not ask an arrow that belonged to the
    // former style.
    m_bHasPrev = m_bHasNext = false;
    if (CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0) == nullptr) return kBufferFailure;
    m_bHorizontal = style.horizontal != 0;
    const struct {
        VButtonSprite& arrow;
        bool& present;
        const ButtonStyle& style;
        ImagePoint at;
        const char16_t* id;
    } arrows[] = {{m_prevArrow, m_bHasPrev, style.upButton, {style.upX, style.upY}, u"ID_PREV"},
                  {m_nextArrow, m_bHasNext, style.downButton, {style.downX, style.downY}, u"ID_NEXT"}};
    for (const auto& a : arrows) {
        if (a.style.type == kButtonNone) continue;
        // Created before it is added, so an arrow that fails never enters the tree.
        if (TZKError error = a.arrow.CreateButton(a.style)) return error;
        a.arrow.SetRepeat(kArrowBeforeRepeat, kArrowInterval);
        a.arrow.SetPosition(a.at.x, a.at.y);
        AddControl(VWideString(a.id), &a.arrow);
        a.arrow.SetVisible(true);
        a.present = true;
    }
    SetAttributeFlags(GetAttributeFlags() | kAttributeTimer);
    for (std::int32_t look = 0; look < kThumbStateCount; ++look) {
        if (!BuildTrackImage(look, style)) return kBufferFailure;
    }
    for (std::int32_t look = 0; look < kThumbStateCount; ++look) {
        // A look without its own image borrows the normal one. It is an error only when that is
        // missing too.
        const ImageBufferInfo* thumb =
            style.thumbImages[look] != nullptr ? style.thumbImages[look] : style.thumbImages[kThumbNormal];
        if (thumb == nullptr) return kNoThumbImageText;
        if (m_thumbImages[look].CopyImage(thumb, 0) == nullptr) return kBufferFailure;
    }
    const ImageBuffer* thumb = m_thumbImages[kThumbNormal].GetImage();
    // The thumb's top left at position 0, which ThumbPosition and ValueAt measure from.
    m_thumbBase = {style.trackX + style.track.left, style.trackY + style.track.top};
    const std::int32_t margins =
        m_bHorizontal ? style.track.left + style.track.right : style.track.top + style.track.bottom;
    // The pixels the thumb can move: track 168, thumb 20 and margins 2 + 2 leave 144. It is kept
    // at 1 or more because ValueAt divides by it.
    m_nTravel = std::max(style.trackLength - (m_bHorizontal ? thumb->width : thumb->height) - margins, 1);
    m_nPosition = 0;
    m_nRange = 0;
    // Replaces a step set before creation, so SetStep belongs after this call.
    m_nStep = 32;
    ShowTrack(kThumbDisabled);
    ShowThumb(kThumbDisabled);
    m_track.SetPosition(style.trackX, style.trackY);
    m_thumb.SetPosition(m_thumbBase.x, m_thumbBase.y);
    AddSprite(kTrackPriority, &m_track);
    AddSprite(kThumbPriority, &m_thumb);
    m_track.SetVisible(true);
    m_thumb.SetVisible(true);
    // Range and position are 0 already. The call also disables the arrows and passes the zero
    // range to a control linked earlier.
    SetRange(0);
    return nullptr;
}

bool VScrollBarSprite::BuildTrackImage(std::int32_t look, const ScrollBarStyle& style) {
    const ImageBufferInfo* column =
        style.columnImages[look] != nullptr ? style.columnImages[look] : style.columnImages[kThumbNormal];
    // The thickness across the bar comes from the column image, or from the whole bar when there
    // is none.
    const std::int32_t across = m_bHorizontal ? (column != nullptr ? column->height : style.height)
                                              : (column != nullptr ? column->width : style.width);
    ImageBuffer* image =
        m_trackImages[look].CreateImage(kImageFormatAlphaRGB, m_bHorizontal ? style.trackLength : across,
                                        m_bHorizontal ? across : style.trackLength, 32, 0);
    if (image == nullptr) return false;
    ImageFill(image, 0);
    // Without a column image the track stays filled with zeros, which still counts as success.
    if (column == nullptr) return true;
    VPieceCanvas canvas(image);
    // At least 1, or a column image of zero length would keep the loop below from advancing.
    const std::int32_t pitch = std::max(m_bHorizontal ? column->width : column->height, 1);
    // A track of 168 with pitch 50 gets copies at 0, 50, 100 and 150, so the last one may reach
    // past the end.
    for (std::int32_t at = 0; at < style.trackLength; at += pitch) {
        canvas.Draw(column, m_bHorizontal ? at : 0, m_bHorizontal ? 0 : at, 0);
    }
    return true;
}

void VScrollBarSprite::ShowTrack(std::int32_t look) {
    assert(look >= 0 && look < kThumbStateCount);
    ImageBuffer* image = m_trackImages[look].GetImage();
    // Mouse moves call this again and again, so the image is attached only when the look really
    // changes.
    if (m_track.GetImage() != image) m_track.AttachImage(image);
}

void VScrollBarSprite::ShowThumb(std::int32_t look) {
    assert(look >= 0 && look < kThumbStateCount);
    ImageBuffer* image = m_thumbImages[look].GetImage();
    if (m_thumb.GetImage() != image) m_thumb.AttachImage(image);
}

// Changes looks only. Range and position survive, which lets Enable bring the bar back where it
// was.
void VScrollBarSprite::ShowDisabled() {
    m_prevArrow.Enable(false);
    m_nextArrow.Enable(false);
    ShowTrack(kThumbDisabled);
    ShowThumb(kThumbDisabled);
}

void VScrollBarSprite::SetRange(std::int32_t range) {
    if (range < 1) {
        m_nRange = 0;
        m_nPosition = 0;
        ShowDisabled();
        // SetPos does nothing at range 0, so the thumb is put back to its start directly.
        m_thumb.SetPosition(m_thumbBase.x, m_thumbBase.y);
    } else {
        m_nRange = range;
        // A disabled bar keeps its disabled look until it is enabled again.
        if (IsEnabled()) {
            m_prevArrow.Enable(true);
            m_nextArrow.Enable(true);
            ShowTrack(kThumbNormal);
            ShowThumb(kThumbNormal);
        } else {
            ShowDisabled();
        }
        // Clamps the old position to the new range, 80 becoming 50 when the range shrinks to 50.
        // It also moves the thumb, since the same value now lies at another pixel.
        SetPos(m_nPosition);
    }
    if (m_pTarget == nullptr) return;
    if (m_bHorizontal) {
        m_pTarget->SetHorzScrollRange(m_nRange);
    } else {
        m_pTarget->SetVertScrollRange(m_nRange);
    }
}

void VScrollBarSprite::SetPos(std::int32_t position) {
    if (m_nRange == 0) return;
    m_nPosition = std::clamp(position, 0, m_nRange);
    const ImagePoint at = ThumbPosition(m_nPosition);
    m_thumb.SetPosition(at.x, at.y);
    if (m_pTarget == nullptr) return;
    if (m_bHorizontal) {
        m_pTarget->SetHorzScrollPos(m_nPosition);
    } else {
        m_pTarget->SetVertScrollPos(m_nPosition);
    }
}

void VScrollBarSprite::SetTarget(VSpriteInterface* target) {
    // The old target must not take the new one's range on the way.
    m_pTarget = nullptr;
    if (target != nullptr) {
        // The range goes first because SetPos clamps to it and ignores calls while it is 0.
        SetRange(m_bHorizontal ? target->GetHorzScrollRange() : target->GetVertScrollRange());
        SetPos(m_bHorizontal ? target->GetHorzScrollPos() : target->GetVertScrollPos());
    }
    m_pTarget = target;
}

void VScrollBarSprite::SetFocusSound(VWaveSound* sound) {
    m_prevArrow.SetFocusSound(sound);
    m_nextArrow.SetFocusSound(sound);
}

void VScrollBarSprite::SetPushedSound(VWaveSound* sound) {
    m_prevArrow.SetPushedSound(sound);
    m_nextArrow.SetPushedSound(sound);
}

ImagePoint VScrollBarSprite::ThumbPosition(std::int32_t value) const {
    // With travel 144 and range 100, value 50 lies at offset 72 and value 33 at 47, the fraction
    // dropped. The product is taken in 64 bits because a large range times the travel can exceed
    // 32.
    const auto offset =
        m_nRange > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(value) * m_nTravel / m_nRange) : 0;
    return m_bHorizontal ? ImagePoint{m_thumbBase.x + offset, m_thumbBase.y}
                         : ImagePoint{m_thumbBase.x, m_thumbBase.y + offset};
}

std::int32_t VScrollBarSprite::ValueAt(std::int32_t coordinate) const {
    assert(m_nTravel >= 1);
    // Rounded to the nearest value; points beyond the ends of the travel give the ends, so the
    // product stays far inside 64 bits.
    const std::int64_t offset =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(coordinate) - Along(m_thumbBase), 0, m_nTravel);
    // Doubling, adding 1 and halving rounds to nearest: offset 47, travel 144 and range 100 give
    // 9400 / 144 = 65, then 66 >> 1 = 33. This undoes the truncation in ThumbPosition, where 33
    // gave 47.
    return static_cast<std::int32_t>((2 * offset * m_nRange / m_nTravel + 1) >> 1);
}

std::int32_t VScrollBarSprite::PositionFromPoint(std::int32_t x, std::int32_t y) const {
    return ValueAt(Along({x, y}));
}

// The point must already be in the bar's image coordinates, as PointToImage gives it, because the
// thumb is placed in them.
bool VScrollBarSprite::IsOverThumb(ImagePoint p) const {
    ImageRect r;
    m_thumb.GetRect(&r);
    return Contains(r, p);
}

bool VScrollBarSprite::IsOverTrack(ImagePoint p) const {
    ImageRect r;
    m_track.GetRect(&r);
    return Contains(r, p);
}

void VScrollBarSprite::NotifyParent(std::int32_t notification) {
    VSpriteInterface::Notify(this, notification, m_nPosition);
}

void VScrollBarSprite::Enable(bool enable) {
    // The base goes first because SetRange asks IsEnabled to choose the look. With range 0 an
    // enabled bar still looks disabled.
    VSpriteInterface::Enable(enable);
    if (enable) {
        SetRange(m_nRange);
    } else {
        ShowDisabled();
    }
}

bool VScrollBarSprite::HitTest(std::int32_t x, std::int32_t y) {
    const ImageBuffer* image = GetImage();
    const ImagePoint p = PointToImage(x, y);
    if (image == nullptr || p.x < 0 || p.y < 0 || p.x >= image->width || p.y >= image->height) return false;
    // Image area that belongs to no part does not count as a hit. The flags keep out an arrow the
    // style did not ask for.
    return (m_bHasPrev && m_prevArrow.HitTest(p.x, p.y)) || (m_bHasNext && m_nextArrow.HitTest(p.x, p.y)) ||
           IsOverTrack(p) || IsOverThumb(p);
}

void VScrollBarSprite::OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    // While dragging, the pointer may be anywhere, so the hover logic and the base handling are
    // skipped.
    if (m_nDragState == 2) {
        const std::int32_t value = ValueAt(Along(p) - m_nGrabOffset);
        // Several pixels can map to one value. The parent hears only of real changes.
        if (value != m_nPosition) {
            SetPos(value);
            NotifyParent(kScrollThumbDrag);
        }
        return;
    }
    VSpriteInterface::OnMouseMove(keys, x, y);
    if (m_nRange == 0 || !IsEnabled()) return;
    const bool overThumb = IsOverThumb(p);
    m_bHover = overThumb || IsOverTrack(p);
    m_nDragState = overThumb ? 1 : 0;
    ShowThumb(overThumb ? kThumbFocus : kThumbNormal);
    ShowTrack(m_bHover ? kThumbFocus : kThumbNormal);
}

void VScrollBarSprite::OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface::OnMouseLeave(keys, x, y);
    m_bHover = false;
    m_nDragState = 0;
    // Reused to restore the normal or the disabled look, whichever fits range and enabled state.
    // It also sends the position and range to the linked control again.
    SetRange(m_nRange);
}

bool VScrollBarSprite::OnSetCursor(std::int32_t, std::int32_t) {
    if (!m_cursor.has_value()) return false;
    platform::SetSystemCursor(*m_cursor);
    return true;
}

bool VScrollBarSprite::OnMouseWheel(std::uint32_t, std::int32_t delta, std::int32_t, std::int32_t) {
    // The low 16 bits are read as signed, and multiplying first keeps partial notches: with step
    // 32, delta 120 gives 32 and delta 60 gives 16, while delta 3 gives 0 and is ignored. A
    // positive delta lowers the position.
    const std::int32_t notches = static_cast<std::int16_t>(delta) * m_nStep / kWheelDelta;
    if (notches != 0) {
        SetPos(m_nPosition - notches);
        NotifyParent(kScrollWheel);
    }
    return true;
}

bool VScrollBarSprite::OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    // A press the base class consumes goes no further, and a bar with nothing to scroll swallows
    // the press as well.
    if (VSpriteInterface::OnLButtonDown(keys, x, y) || m_nRange == 0 || !IsEnabled()) return true;
    const ImagePoint p = PointToImage(x, y);
    if (IsOverThumb(p)) {
        ImagePoint thumb;
        m_thumb.GetPosition(&thumb);
        // Remembers where the thumb was gripped so that it does not jump: thumb at 72 and press at
        // 80 give 8, and moving to 90 asks for a start of 82.
        m_nGrabOffset = Along(p) - Along(thumb);
        ShowThumb(kThumbTracking);
        m_nDragState = 2;
        SetCapture(this);
    } else if (IsOverTrack(p)) {
        const ImageBuffer* thumb = m_thumbImages[kThumbNormal].GetImage();
        // Half the thumb's length is taken off so that the thumb centres on the click: a thumb of
        // 20 clicked at 100 starts at 90. ValueAt clamps near the ends.
        SetPos(ValueAt(Along(p) - (m_bHorizontal ? thumb->width : thumb->height) / 2));
        NotifyParent(kScrollTrackClick);
    }
    return true;
}

bool VScrollBarSprite::OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface::OnLButtonUp(keys, x, y);
    if (m_nDragState == 2) {
        // Leaves state 2 before the capture is released, so a CancelCapture that follows from the
        // release finds no drag to end.
        m_nDragState = IsOverThumb(PointToImage(x, y)) ? 1 : 0;
        NotifyParent(kScrollDragEnd);
        ShowThumb(m_nDragState == 1 ? kThumbFocus : kThumbNormal);
        ReleaseCapture(nullptr);
    }
    return true;
}

void VScrollBarSprite::CancelCapture() {
    VSpriteInterface::CancelCapture();
    // Losing the capture ends a drag at its current position without notifying the parent. At
    // range 0 the disabled look is left alone.
    if (m_nDragState != 2) return;
    m_nDragState = 0;
    if (m_nRange != 0) ShowThumb(kThumbNormal);
}

void VScrollBarSprite::Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) {
    // The bar's own messages go up unchanged. Those from an arrow become a step whatever their
    // code, and those from other children stop here.
    if (sender == this || sender == nullptr) {
        VSpriteInterface::Notify(sender, notification, parameter);
        return;
    }
    if (sender == &m_prevArrow) {
        // SetPos clamps the result: position 20 with step 32 gives -12, which becomes 0. The
        // parent is notified even if the position was already at the end.
        SetPos(m_nPosition - m_nStep);
    } else if (sender == &m_nextArrow) {
        SetPos(m_nPosition + m_nStep);
    } else {
        return;
    }
    NotifyParent(kScrollArrowStep);
}

std::int32_t VScrollBarSprite::SendCommand(const VDescription& description) {
    if (const VDescription* bar = description.GetChildByTag(0, u"bar")) {
        // The range goes first, or the new position would be clamped to the old range.
        SetRange(bar->GetInteger(u"range", 0));
        SetPos(bar->GetInteger(u"pos", 0));
    }
    return VSpriteInterface::SendCommand(description);
}
