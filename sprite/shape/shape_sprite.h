// Shape sprites: a polyline, a filled rectangle, ellipse or polygon in one colour, drawn through the
// primitives of the render context's drawing context. The caret of a text field is a rectangle.
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/base/sprite.h"

class VShapeSprite : public VSprite {
    TZK_DECLARE_CLASS(VShapeSprite, VSprite)
public:
    // Visible while the flag is set and the shape is not wholly transparent.
    bool IsVisible() const override { return IsVisibleFlag() && m_nTransparency < 256; }

    std::uint32_t GetColor() const { return m_rgbColor; }
    std::int32_t GetTransparency() const { return m_nTransparency; }
    std::uint32_t GetFlags() const { return m_nFlags; }
    void SetColor(std::uint32_t colour);
    // 0 opaque … 256 invisible; reaching 256 removes the last picture.
    void SetTransparency(std::int32_t transparency);
    // Passed to the drawing primitive as its flags.
    void SetFlags(std::uint32_t flags);

protected:
    std::uint32_t m_rgbColor = 0;
    std::int32_t m_nTransparency = 0;
    std::uint32_t m_nFlags = 0;
};

// Straight segments between consecutive points.
class VLineSprite : public VShapeSprite {
    TZK_DECLARE_CLASS(VLineSprite, VShapeSprite)
public:
    void GetRect(ImageRect* rect) const override { *rect = m_rBounding; }
    void Draw(VRenderContext* context) override;
    void SetPoints(const ImagePoint* points, std::uint32_t count);

private:
    ImageRect m_rBounding{0, 0, -1, -1};
    std::vector<ImagePoint> m_points;
};

class VRectangleSprite : public VShapeSprite {
    TZK_DECLARE_CLASS(VRectangleSprite, VShapeSprite)
public:
    void GetRect(ImageRect* rect) const override { *rect = m_rect; }
    void Draw(VRenderContext* context) override;
    void SetRect(const ImageRect& rect);

private:
    ImageRect m_rect{0, 0, -1, -1};
};

class VEllipseSprite : public VShapeSprite {
    TZK_DECLARE_CLASS(VEllipseSprite, VShapeSprite)
public:
    void GetRect(ImageRect* rect) const override;
    void Draw(VRenderContext* context) override;
    void SetCenter(std::int32_t x, std::int32_t y);
    void SetRadius(std::int32_t rx, std::int32_t ry);

private:
    ImagePoint m_ptCenter{0, 0};
    ImageSize m_radius{0, 0};
};

// Fewer than three points make no polygon: an empty rectangle and no drawing.
class VPolygonSprite : public VShapeSprite {
    TZK_DECLARE_CLASS(VPolygonSprite, VShapeSprite)
public:
    void GetRect(ImageRect* rect) const override { *rect = m_rBounding; }
    void Draw(VRenderContext* context) override;
    void SetPoints(const ImagePoint* points, std::uint32_t count);
    std::uint32_t GetPointCount() const { return m_nCount; }

private:
    ImageRect m_rBounding{0, 0, -1, -1};
    std::vector<ImagePoint> m_points;
    std::uint32_t m_nCount = 0;
};
