// The sprite: anything that can be placed in a sprite tree. It knows its priority (smaller is
// drawn in front), the server it is attached to and whether it is visible; a server asks it for its
// rectangle, its opaque area and its drawing, and it reports areas that must be redrawn upwards.
// Rectangles are {left, top, right, bottom} in the owner's image coordinates.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"
#include "foundation/object/object.h"
#include "graphics/draw/image_transfer.h"

struct VRenderContext;

class VSprite : public TZKObject {
    TZK_DECLARE_CLASS(VSprite, TZKObject)
public:
    VSprite() = default;
    VSprite(const VSprite&) = delete;
    VSprite& operator=(const VSprite&) = delete;

    virtual bool IsVisible() const { return m_bVisible; }
    // A change reports the rectangle before and after it, so a sprite shown or hidden is redrawn.
    virtual void SetVisible(bool visible);
    // The bounding rectangle in owner coordinates.
    virtual void GetRect(ImageRect* rect) const = 0;
    // False: no area is known to be fully opaque.
    virtual bool GetOpaqueRect(ImageRect* rect) const { return false; }
    virtual void Draw(VRenderContext* context) = 0;
    // Reports the rectangle (null: the whole sprite) to the owner when attached and visible; the
    // owner's answer, else false.
    virtual bool Invalidate(ImageRect* rect);
    // Stores the priority into the child; servers re-sort.
    virtual void SetChildPriority(VSprite* child, std::int32_t priority);
    virtual std::int32_t AdvanceTime(std::int32_t milliseconds) { return 0; }

    std::int32_t GetPriority() const { return m_nPriority; }
    // Attached, the owner re-sorts its children; detached, the value is stored.
    void SetPriority(std::int32_t priority);
    // The server that holds this sprite (not owning), or null.
    VSprite* GetOwner() const { return m_pOwner; }
    // For the server that attaches or detaches the sprite.
    void SetOwner(VSprite* owner) { m_pOwner = owner; }
    void StorePriority(std::int32_t priority) { m_nPriority = priority; }

protected:
    bool IsVisibleFlag() const { return m_bVisible; }
    // Passes a copy of the owner-coordinate rectangle to the owner: its answer, or false unattached.
    bool ReportToOwner(const ImageRect& rect);

private:
    std::int32_t m_nPriority = 0;
    VSprite* m_pOwner = nullptr;
    bool m_bVisible = false;
};

// Image coordinates to owner coordinates through a prepared transfer: with a matrix each point is
// rounded to nearest (ties to even) and moved by the integer part of the position.
ImagePoint TransformSpritePoint(std::int32_t x, std::int32_t y, const ImageTransferParam& transfer);
// The rectangle covering r's pixels once mapped, with a margin where a matrix rotates or scales.
void TransformSpriteRect(ImageRect* out, const ImageRect& r, const ImageTransferParam& transfer);
