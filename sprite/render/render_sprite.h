// The 3D render sprite: a sprite whose picture is the scene its renderer part gathered. Preparing
// a frame reports the rectangle of the last frame and that of the new one, so a moving scene
// leaves nothing behind.
#pragma once
#include <cstdint>

#include "render3d/scene/render_polygon.h"
#include "sprite/base/sprite.h"

class V3DRenderSprite : public VSprite, public V3DRenderPolygon {
    TZK_DECLARE_CLASS2(V3DRenderSprite, VSprite, V3DRenderPolygon)
public:
    V3DRenderSprite() = default;

    void GetRect(ImageRect* rect) const override { *rect = m_rRendered; }
    // Draws the prepared scene into the context the server passes.
    void Draw(VRenderContext* context) override;
    // The renderer's ordering, then the screen rectangle of the entries becomes the sprite's.
    std::int32_t PrepareRendering() override;

private:
    ImageRect m_rRendered{0, 0, -1, -1};
};
