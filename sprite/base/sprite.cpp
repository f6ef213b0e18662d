/*
 * Carries redraw requests from a sprite to its owner and maps image coordinates to owner
 * coordinates. A request climbs through the virtual Invalidate of each owner, and stops at a
 * sprite that is hidden or has no owner. The two free functions read a prepared transfer, which
 * may hold a matrix, a 16.16 position or a whole-pixel one.
 */
#include "sprite/base/sprite.h"

#include <algorithm>
#include <cmath>

void VSprite::SetVisible(bool visible) {
    if (visible == m_bVisible) return;
    ImageRect rect;
    // The owner is called directly because Invalidate refuses while the sprite is hidden, which is
    // the case on one side of the change.
    if (m_pOwner != nullptr) {
        GetRect(&rect);
        m_pOwner->Invalidate(&rect);
    }
    m_bVisible = visible;
    if (m_pOwner != nullptr) {
        GetRect(&rect);
        m_pOwner->Invalidate(&rect);
    }
}

bool VSprite::Invalidate(ImageRect* rect) {
    if (m_pOwner == nullptr || !IsVisible()) return false;
    ImageRect copy;
    if (rect != nullptr) {
        copy = *rect;
    } else {
        GetRect(&copy);
    }
    // The owner gets a copy, so whatever it does to the rectangle does not reach the caller.
    return m_pOwner->Invalidate(&copy);
}

bool VSprite::ReportToOwner(const ImageRect& rect) {
    // The qualified call bypasses overrides: VImageSprite::Invalidate would map the rectangle a
    // second time and call back here. The const_cast holds because VSprite::Invalidate only reads
    // the rectangle.
    return VSprite::Invalidate(const_cast<ImageRect*>(&rect));
}

void VSprite::SetChildPriority(VSprite* child, std::int32_t priority) {
    child->m_nPriority = priority;
}

void VSprite::SetPriority(std::int32_t priority) {
    if (m_pOwner != nullptr) {
        m_pOwner->SetChildPriority(this, priority);
    } else {
        m_nPriority = priority;
    }
}

namespace {

// The integer part of a prepared coordinate.
std::int32_t IntegerPart(std::int32_t v, std::uint32_t flags) {
    // The shift rounds down for negative values too: -1.5 gives -2.
    return (flags & kTransferFixed) != 0 ? v >> 16 : v;
}
std::int32_t Round(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

}  // namespace

ImagePoint TransformSpritePoint(std::int32_t x, std::int32_t y, const ImageTransferParam& transfer) {
    const std::int32_t px = IntegerPart(transfer.x, transfer.flags);
    const std::int32_t py = IntegerPart(transfer.y, transfer.flags);
    const float* m = transfer.matrix;
    if (m == nullptr) return ImagePoint{x + px, y + py};
    // The matrix is stored by columns. A quarter turn {0, 1, -1, 0} takes (3, 0) to (0, 3) before
    // the position is added.
    return ImagePoint{Round(double{m[0]} * x + double{m[2]} * y) + px,
                      Round(double{m[1]} * x + double{m[3]} * y) + py};
}

void TransformSpriteRect(ImageRect* out, const ImageRect& r, const ImageTransferParam& transfer) {
    if (transfer.matrix != nullptr) {
        // Rotation or shear can make any corner the outermost, so all four are mapped, each one
        // pixel outside the rectangle to allow for rounding. With a scale of 2 at position 0, {0,
        // 0, 10, 10} ends as {-3, -3, 24, 24}.
        const ImagePoint corners[4] = {TransformSpritePoint(r.left - 1, r.top - 1, transfer),
                                       TransformSpritePoint(r.right + 1, r.top - 1, transfer),
                                       TransformSpritePoint(r.left - 1, r.bottom + 1, transfer),
                                       TransformSpritePoint(r.right + 1, r.bottom + 1, transfer)};
        ImageRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const ImagePoint& c : corners) {
            box.left = std::min(box.left, c.x);
            box.top = std::min(box.top, c.y);
            box.right = std::max(box.right, c.x);
            box.bottom = std::max(box.bottom, c.y);
        }
        *out = ImageRect{box.left - 1, box.top - 1, box.right + 2, box.bottom + 2};
    } else if ((transfer.flags & kTransferFixed) != 0) {
        const std::int32_t floorX = transfer.x >> 16, floorY = transfer.y >> 16;
        const std::int32_t ceilX = (transfer.x + 0xFFFF) >> 16, ceilY = (transfer.y + 0xFFFF) >> 16;
        *out = ImageRect{r.left + floorX, r.top + floorY, r.right + ceilX, r.bottom + ceilY};
    } else {
        *out =
            ImageRect{r.left + transfer.x, r.top + transfer.y, r.right + transfer.x, r.bottom + transfer.y};
    }
}
