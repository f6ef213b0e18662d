/*
 * Draws the gathered 3D scene through the inherited renderer and keeps the sprite's screen
 * rectangle current.
 */
#include "sprite/render/render_sprite.h"

void V3DRenderSprite::Draw(VRenderContext* context) {
    Render(context, 0);
}

std::int32_t V3DRenderSprite::PrepareRendering() {
    // Has to run before m_rRendered changes, while GetRect still gives the previous frame's area.
    Invalidate(nullptr);
    const std::int32_t result = V3DRenderPolygon::PrepareRendering();
    if (result != 0) return result;
    VRenderContext* context = GetRenderContext();
    if (context == nullptr) {
        // An inverted rectangle means that nothing is on screen.
        m_rRendered = ImageRect{0, 0, -1, -1};
        Invalidate(nullptr);
        return 0;
    }
    const std::int32_t bounds =
        context->operations.getScreenBounds(context, &m_rRendered, GetPolygonEntries(), GetPolygonCount());
    Invalidate(nullptr);
    return bounds;
}
