/*
 * Holds the geometry and colour of simple shapes and turns them into outline and fill calls on the
 * drawing context. Setters only store values and invalidate; the primitives run later, in Draw,
 * with the colour, transparency and flags kept in the shared base. A setter that moves or resizes
 * a shape invalidates before and after the change, since the old and the new area both need
 * redrawing. The line and polygon compute their bounding rectangle once, when the points are set,
 * so GetRect stays a plain copy.
 */
#include "sprite/shape/shape_sprite.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/draw/shapes.h"
#include "render3d/context/render_context.h"

namespace {

ImageDrawContext* DrawContextOf(VRenderContext* context) {
    return context->operations.getDrawContext(context);
}

// A shape whose outline could not be computed has nothing to fill.
void FillWhenDrawn(ImageDrawContext* draw, std::int32_t status) {
    // The primitive call prepares the shape in the drawing context and this fills it, so the two
    // must follow each other on the same context.
    if (status == kDrawDone) ImageDrawFillShape(draw);
}

}  // namespace

void VShapeSprite::SetColor(std::uint32_t colour) {
    m_rgbColor = colour;
    // One report is enough here, because a colour change leaves the rectangle as it was.
    Invalidate(nullptr);
}

void VShapeSprite::SetTransparency(std::int32_t transparency) {
    // Once wholly transparent the shape no longer reports, so its last picture goes now.
    if (transparency >= 256) Invalidate(nullptr);
    m_nTransparency = transparency;
    Invalidate(nullptr);
}

void VShapeSprite::SetFlags(std::uint32_t flags) {
    m_nFlags = flags;
    Invalidate(nullptr);
}

void VLineSprite::SetPoints(const ImagePoint* points, std::uint32_t count) {
    Invalidate(nullptr);
    // A null pointer gives an empty range whatever the count says, which clears the line.
    m_points.assign(points, points + (points != nullptr ? count : 0));
    m_rBounding = ImageRect{0, 0, -1, -1};
    if (!m_points.empty()) {
        // Starting from the first point and not from zero keeps the origin out of the box: points
        // (5,5) and (9,7) give 5, 5, 9, 7.
        m_rBounding = ImageRect{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
        for (const ImagePoint& p : m_points) {
            m_rBounding.left = std::min(m_rBounding.left, p.x);
            m_rBounding.top = std::min(m_rBounding.top, p.y);
            m_rBounding.right = std::max(m_rBounding.right, p.x);
            m_rBounding.bottom = std::max(m_rBounding.bottom, p.y);
        }
    }
    Invalidate(nullptr);
}

void VLineSprite::Draw(VRenderContext* context) {
    ImageDrawContext* draw = DrawContextOf(context);
    // Starts at the second point, so an empty list or a single point draws nothing; n points give
    // n - 1 segments, each filled before the next is outlined.
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const ImagePoint& a = m_points[i - 1];
        const ImagePoint& b = m_points[i];
        FillWhenDrawn(draw, ImageDrawLine(draw, a.x, a.y, b.x, b.y, m_rgbColor, m_nTransparency, m_nFlags));
    }
}

void VRectangleSprite::SetRect(const ImageRect& rect) {
    Invalidate(nullptr);
    m_rect = rect;
    Invalidate(nullptr);
}

void VRectangleSprite::Draw(VRenderContext* context) {
    ImageDrawContext* draw = DrawContextOf(context);
    FillWhenDrawn(draw, ImageDrawRectangle(draw, &m_rect, m_rgbColor, m_nTransparency, m_nFlags));
}

void VEllipseSprite::GetRect(ImageRect* rect) const {
    // The absolute values keep the rectangle ordered for negative radii: centre (10,10) with radii
    // -3 and 2 gives 7, 8, 13, 12. Draw passes the radii on with their signs.
    const std::int32_t rx = std::abs(m_radius.width), ry = std::abs(m_radius.height);
    *rect = ImageRect{m_ptCenter.x - rx, m_ptCenter.y - ry, m_ptCenter.x + rx, m_ptCenter.y + ry};
}

void VEllipseSprite::SetCenter(std::int32_t x, std::int32_t y) {
    Invalidate(nullptr);
    m_ptCenter = ImagePoint{x, y};
    Invalidate(nullptr);
}

void VEllipseSprite::SetRadius(std::int32_t rx, std::int32_t ry) {
    Invalidate(nullptr);
    m_radius = ImageSize{rx, ry};
    Invalidate(nullptr);
}

void VEllipseSprite::Draw(VRenderContext* context) {
    ImageDrawContext* draw = DrawContextOf(context);
    FillWhenDrawn(draw,
                  ImageDrawEllipse(draw, &m_ptCenter, &m_radius, m_rgbColor, m_nTransparency, m_nFlags));
}

void VPolygonSprite::SetPoints(const ImagePoint* points, std::uint32_t count) {
    Invalidate(nullptr);
    m_points.clear();
    m_rBounding = ImageRect{0, 0, -1, -1};
    // Keeps the count as given, even when it is too small: two points make GetPointCount return 2
    // while m_points stays empty. Draw therefore tests the vector's size and not this count.
    m_nCount = points != nullptr ? count : 0;
    // The old area was reported above and the rectangle is now empty, so there is no new area to
    // report.
    if (m_nCount < 3) return;
    m_points.assign(points, points + count);
    // The extent widened by one pixel on each side covers what the outline touches.
    m_rBounding = ImageRect{points[0].x - 1, points[0].y - 1, points[0].x + 1, points[0].y + 1};
    for (const ImagePoint& p : m_points) {
        m_rBounding.left = std::min(m_rBounding.left, p.x - 1);
        m_rBounding.top = std::min(m_rBounding.top, p.y - 1);
        m_rBounding.right = std::max(m_rBounding.right, p.x + 1);
        m_rBounding.bottom = std::max(m_rBounding.bottom, p.y + 1);
    }
    Invalidate(nullptr);
}

void VPolygonSprite::Draw(VRenderContext* context) {
    if (m_points.size() < 3) return;
    ImageDrawContext* draw = DrawContextOf(context);
    FillWhenDrawn(draw, ImageDrawPolygon(draw, m_points.data(), static_cast<std::uint32_t>(m_points.size()),
                                         m_rgbColor, m_nTransparency, m_nFlags));
}
