/*
 * Keeps a rectangle and one 256-entry lookup table per colour channel, and when drawn rewrites the
 * target's existing pixels through those tables. The tone setters all funnel into SetToneTypes,
 * which rebuilds the tables, while SetToneTables copies ready-made ones. Each setter ends by
 * invalidating the sprite, so a change becomes visible through a later Draw and not at once.
 * Because Draw reads what is already in the target, the result depends on what was drawn there
 * before it.
 */
#include "sprite/shape/filter_sprite.h"

#include <algorithm>
#include <cstring>

#include "graphics/tone/tone_table.h"
#include "render3d/context/render_context.h"

VFilterSprite::VFilterSprite() {
    for (std::int32_t i = 0; i < 256; ++i) {
        // Each entry maps to itself, 200 to 200 for instance, so a new filter changes nothing
        // until a tone is set.
        m_red[i] = m_green[i] = m_blue[i] = m_alpha[i] = static_cast<std::uint8_t>(i);
    }
}

void VFilterSprite::SetRect(const ImageRect& rect) {
    // Reported while m_rect still holds the old area, so that the pixels toned there get redrawn;
    // the second call reports the new area.
    Invalidate(nullptr);
    m_rect = rect;
    Invalidate(nullptr);
}

void VFilterSprite::SetTone(std::int32_t parameter) {
    SetToneTypes(parameter, kToneScale, parameter, kToneScale, parameter, kToneScale, parameter, kToneScale);
}

void VFilterSprite::SetTone0(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha) {
    SetToneTypes(red, kToneScale, green, kToneScale, blue, kToneScale, alpha, kToneScale);
}

void VFilterSprite::SetTone1(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha) {
    SetToneTypes(red, kToneContrast, green, kToneContrast, blue, kToneContrast, alpha, kToneContrast);
}

void VFilterSprite::SetTone2(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha) {
    SetToneTypes(red, kToneShift, green, kToneShift, blue, kToneShift, alpha, kToneShift);
}

void VFilterSprite::SetToneTypes(std::int32_t red, std::int32_t redType, std::int32_t green,
                                 std::int32_t greenType, std::int32_t blue, std::int32_t blueType,
                                 std::int32_t alpha, std::int32_t alphaType) {
    // An unknown type leaves its table as it was.
    ImageMakeToneTable(m_red, red, redType);
    ImageMakeToneTable(m_green, green, greenType);
    ImageMakeToneTable(m_blue, blue, blueType);
    ImageMakeToneTable(m_alpha, alpha, alphaType);
    Invalidate(nullptr);
}

void VFilterSprite::SetToneTables(const std::uint8_t* red, const std::uint8_t* green,
                                  const std::uint8_t* blue, const std::uint8_t* alpha) {
    // All four pointers must be non-null and give 256 readable bytes; the contents are copied, so
    // the caller may free them afterwards.
    std::memcpy(m_red, red, sizeof m_red);
    std::memcpy(m_green, green, sizeof m_green);
    std::memcpy(m_blue, blue, sizeof m_blue);
    std::memcpy(m_alpha, alpha, sizeof m_alpha);
    Invalidate(nullptr);
}

void VFilterSprite::Draw(VRenderContext* context) {
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    ImageDrawTarget target{};
    draw->operations.getTarget(draw, &target);
    if (target.target == nullptr) return;
    const ImageRect overlap{std::max(m_rect.left, target.clip.left), std::max(m_rect.top, target.clip.top),
                            std::min(m_rect.right, target.clip.right),
                            std::min(m_rect.bottom, target.clip.bottom)};
    // Both rectangles are inclusive, so equal edges still leave one pixel, and the default right
    // edge of -1 ends here as empty.
    if (overlap.left > overlap.right || overlap.top > overlap.bottom) return;
    // Inclusive edges need the extra one: columns 10 to 50 clipped to 0 to 30 leave 10 to 30, a
    // width of 21.
    const ImageArea area{overlap.left, overlap.top, overlap.right - overlap.left + 1,
                         overlap.bottom - overlap.top + 1};
    ImageBufferInfo part{};
    if (ImageMakeSubImage(&part, target.target, &area) != 0) return;
    // Source and destination are the same sub-image, so toning happens in place; the tables go in
    // blue, green, red, alpha order, unlike the setters' parameters.
    ImageApplyToneTables(&part, &part, m_blue, m_green, m_red, m_alpha);
}
