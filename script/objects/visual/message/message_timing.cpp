// How a message comes into view: each character fades in from its start time on the message
// clock, eased from the appearance effect to rest, and the text scrolls up while a shown
// character reaches the bottom of the surface.
#include <algorithm>
#include <cmath>
#include <limits>

#include "script/objects/visual/message/message_text.h"

// Only the delay is scaled by the ratio; the duration is used as given.
void VMessageText::SetDefaultSpeed(std::int32_t delay, std::int32_t duration, std::int32_t ratio) {
    m_nSpeedRatio = ratio;
    m_nDefaultDelay = delay;
    // The ratio counts in 256ths, so 256 leaves the delay as it is: a delay of 40 at ratio 128
    // gives 40 * 128 / 256 = 20. The product is formed in 64 bits so that a large delay cannot
    // overflow before the division.
    m_nDelay = static_cast<std::int32_t>(std::int64_t{delay} * ratio / 256);
    m_nDefaultDuration = duration;
    m_nDuration = duration;
}

void VMessageText::SetDelays(std::int32_t defaultDelay, std::int32_t delay, std::int32_t defaultDuration,
                             std::int32_t duration) {
    m_nDefaultDelay = defaultDelay;
    m_nDelay = delay;
    m_nDefaultDuration = defaultDuration;
    m_nDuration = duration;
}

void VMessageText::SetArea(const ImageRect& area, bool clip) {
    m_layout.m_rArea = area;
    m_bClip = clip;
}

std::int32_t VMessageText::SurfaceHeight() const {
    const ImageBuffer* image = m_host.GetImage();
    return image != nullptr ? image->height : kMessageNoLimit;
}

// Starts from the sprite's present parameters so that those not set here keep their values. The
// rest position is never changed by scrolling, so the scroll offset has to be taken off each time.
void VMessageText::ShowAtRest(VMsgImageSprite* sprite) const {
    VSpriteParam param;
    sprite->GetParameter(&param);
    param.ptDstPos = {sprite->m_nRestX, sprite->m_nRestY - m_nScrollOffset};
    param.rHorzUnit = 1.0f;
    param.rVertUnit = 1.0f;
    param.rRevAngle = 0.0f;
    param.nTransparency = 0;
    sprite->SetParameter(param);
}

void VMessageText::AdvanceTime(std::int32_t milliseconds) {
    // Summed in 64 bits and clamped, so the clock stops at the largest value instead of wrapping,
    // and a negative step cannot take it below 0.
    m_nElapsed = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{m_nElapsed} + milliseconds, 0, std::numeric_limits<std::int32_t>::max()));
    const std::int32_t surface = SurfaceHeight();
    bool overflow = false;
    bool completing = true;
    for (std::int32_t i = m_nFirstPending; i < GetCharacterCount(); ++i) {
        VMsgImageSprite* sprite = m_characters[i];
        const std::int64_t t = std::int64_t{m_nElapsed} - sprite->m_nStartTime;
        bool complete = false;
        if (t >= 0) {
            // A duration of 0 or less is complete at once, so the divisions in the other branch
            // always have a positive divisor.
            complete = t >= sprite->m_nDuration;
            if (complete) {
                ShowAtRest(sprite);
            } else {
                const double p = static_cast<double>(t) / sprite->m_nDuration;
                // The distance left shrinks with the square of the time left: at half time e is
                // 0.25, so an effect with dx 40 still holds the character 10 pixels from rest.
                const double e = (1.0 - p) * (1.0 - p);
                VSpriteParam param;
                sprite->GetParameter(&param);
                // Falls from 256 and stays at 1 or more while t is below the duration: 50 of 200
                // ms gives 256 - 64 = 192.
                param.nTransparency = static_cast<std::int32_t>(256 - t * 256 / sprite->m_nDuration);
                param.ptDstPos = {sprite->m_nRestX + static_cast<std::int32_t>(std::lrint(e * m_effect.dx)),
                                  sprite->m_nRestY + static_cast<std::int32_t>(std::lrint(e * m_effect.dy)) -
                                      m_nScrollOffset};
                param.rHorzUnit = static_cast<float>((m_effect.zoomX - 1.0) * e + 1.0);
                param.rVertUnit = static_cast<float>((m_effect.zoomY - 1.0) * e + 1.0);
                param.rRevAngle = static_cast<float>(e * m_effect.rotation);
                sprite->SetParameter(param);
            }
            if (sprite->GetTransparency() == 0) {
                ImageRect rect;
                sprite->GetRect(&rect);
                if (rect.bottom >= surface && !m_bClip) overflow = true;
            }
        }
        // An overflow also ends the finished run, so the character that caused it stays pending
        // and is tested again on the next step, until enough one-pixel scrolls have brought it
        // inside.
        completing = completing && complete && !overflow;
        if (completing) m_nFirstPending = i + 1;
    }
    // Done after the loop because scrolling can erase characters and shift the indexes.
    if (overflow) ScrollUp(1);
}

void VMessageText::ScrollUp(std::int32_t pixels) {
    for (std::int32_t i = 0; i < GetCharacterCount();) {
        VMsgImageSprite* sprite = m_characters[i];
        VSpriteParam param;
        sprite->GetParameter(&param);
        param.ptDstPos.y -= pixels;
        sprite->SetParameter(param);
        ImageRect rect;
        sprite->GetRect(&rect);
        if (rect.bottom >= 0) {
            ++i;
            continue;
        }
        m_host.DeleteSprite(sprite);
        m_characters.erase(m_characters.begin() + i);
        // An erased character before the pending one moves that one down a place; i stays, as the
        // next character now sits there.
        if (m_nFirstPending > i) --m_nFirstPending;
    }
    m_nScrollOffset += pixels;
}

std::int32_t VMessageText::FlushCharacters() {
    const std::int32_t surface = SurfaceHeight();
    std::int32_t overhang = 0;
    for (std::int32_t i = m_nFirstPending; i < GetCharacterCount(); ++i) {
        VMsgImageSprite* sprite = m_characters[i];
        ShowAtRest(sprite);
        sprite->SetVisible(true);
        ImageRect rect;
        sprite->GetRect(&rect);
        // The bottom row is inclusive: on a surface 480 high, a bottom of 489 needs 10 pixels,
        // which brings it to row 479.
        overhang = std::max(overhang, rect.bottom - surface + 1);
    }
    if (overhang > 0) ScrollUp(overhang);
    // Counted after the scroll, which may have deleted characters.
    m_nFirstPending = GetCharacterCount();
    return 0;
}

std::int32_t VMessageText::ClearCharacters() {
    for (VMsgImageSprite* sprite : m_characters) {
        sprite->SetVisible(false);
        m_host.DeleteSprite(sprite);
    }
    m_characters.clear();
    // A vertical column is placed by its left edge: the first one ends at the area's right.
    const ImageRect& area = m_layout.m_rArea;
    // With a right edge of 639 and a line height of 24, the first column starts at 616 and covers
    // 616 to 639.
    m_layout.m_ptPosition = {m_layout.m_bVertical ? area.right - m_layout.m_nLineHeight + 1 : area.left,
                             area.top};
    m_nFirstPending = 0;
    m_nScrollOffset = 0;
    // The text goes too, so a caller that wants to show it again must copy it first.
    m_messageText = VWideString();
    return 0;
}
