// The sprite server: an image sprite that owns children sorted by priority (index 0 is the
// front-most) and composites them into its own buffer. Children report changed areas as dirty
// rectangles; a refresh redraws only those, back to front, skipping children hidden behind opaque
// ones among the rear-most 16 and filling uncovered areas with the background colour. In dynamic
// mode it keeps no composite and draws its children straight into its target. Servers nest: each
// reports its dirty areas to its owner through its own transform.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sprite/base/image_sprite.h"

// Makes render contexts go through their own table.
struct VRenderContextDeleter {
    void operator()(VRenderContext* context) const;
};
using VRenderContextPtr = std::unique_ptr<VRenderContext, VRenderContextDeleter>;

// The Z buffer's image format.
constexpr std::uint32_t kImageFormatDepth = 0x2005;

class VSpriteServer : public VImageSprite {
    TZK_DECLARE_CLASS(VSpriteServer, VImageSprite)
public:
    // Dirty states.
    static constexpr std::int32_t kClean = 0;
    static constexpr std::int32_t kDirtyList = 1;
    static constexpr std::int32_t kDirtyWhole = 2;
    // Recorded rectangles beyond this many are merged into one.
    static constexpr std::size_t kMaxDirtyRects = 32;
    // Only the rear-most this many children take part in occlusion tests.
    static constexpr std::int32_t kOcclusionChildren = 16;

    VSpriteServer() = default;
    ~VSpriteServer() override;

    void GetRect(ImageRect* rect) const override;
    bool GetOpaqueRect(ImageRect* rect) const override;
    void Draw(VRenderContext* context) override;
    // Records the rectangle (image coordinates, inclusive) and writes back what was recorded
    // (clipped, possibly merged); false when nothing new was recorded.
    bool Invalidate(ImageRect* rect) override;
    void SetChildPriority(VSprite* child, std::int32_t priority) override;
    std::int32_t AdvanceTime(std::int32_t milliseconds) override;

    // Takes ownership of the sprite; a child already held is only re-prioritised.
    virtual void AddSprite(std::int32_t priority, VSprite* sprite);
    // Hands the child back to the caller: 0, or 1 when it is not a child.
    virtual std::int32_t DetachSprite(VSprite* sprite);
    virtual void DetachAllSprites();
    virtual std::int32_t DeleteSprite(VSprite* sprite);
    virtual void DeleteAllSprites();
    // Redraws every dirty rectangle and empties the list.
    virtual void Refresh();
    virtual void RedrawRect(const ImageRect& rect);
    virtual bool IsDynamicMode() const;

    ImageBuffer* CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                             std::uint32_t bitsPerPixel, std::uint32_t flags) override;
    // Destroys the render context first.
    std::int32_t DeleteImage() override;

    std::int32_t GetSpriteCount() const { return static_cast<std::int32_t>(m_children.size()); }
    VSprite* GetSpriteAt(std::int32_t index) const;
    std::int32_t FindSpriteIndex(const VSprite* sprite) const;
    // The previous setting.
    bool EnableDynamicMode(bool enable);
    // The setting itself; IsDynamicMode also asks whether the sprite can draw that way.
    bool IsDynamicModeEnabled() const { return m_bDynamic; }
    std::uint32_t GetBackColor() const { return m_rgbBackColor; }
    void SetBackColor(std::uint32_t colour, bool fill) {
        m_rgbBackColor = colour;
        m_bBackFill = fill;
    }
    bool IsBackFill() const { return m_bBackFill; }
    void SetBackFill(bool fill) { m_bBackFill = fill; }
    const float* GetScreenPosition() const { return m_screenPosition; }
    void SetScreenPosition(float x, float y, float z);
    std::uint32_t GetDrawFunctionFlags() const { return m_drawFunctionFlags; }
    void SetDrawFunctionFlags(std::uint32_t flags) { m_drawFunctionFlags = flags; }
    std::uint32_t GetRenderFunctionFlags() const { return m_renderFunctionFlags; }
    void SetRenderFunctionFlags(std::uint32_t flags) { m_renderFunctionFlags = flags; }
    void CreateZBuffer();
    void DeleteZBuffer() { m_zBuffer.DeleteImage(); }
    VZRImage& GetZBuffer() { return m_zBuffer; }
    void ClearDirtyRects();
    std::int32_t GetDirtyState() const { return m_nDirtyState; }
    const std::vector<ImageRect>& GetDirtyRects() const { return m_dirtyRects; }

private:
    struct Entry {
        std::int32_t priority;
        std::unique_ptr<VSprite> sprite;
    };
    // Maps an image rectangle to owner coordinates and reports it upwards.
    void ReportMapped(const ImageRect& rect);
    void FillRect(ImageDrawContext* draw, const ImageRect& rect, std::uint32_t colour);
    std::int32_t FindInsertIndex(std::int32_t priority) const;

    VZRImage m_zBuffer;
    float m_screenPosition[3] = {0.0f, 0.0f, 1024.0f};
    VRenderContextPtr m_renderContext;
    std::uint32_t m_renderFunctionFlags = 3;
    std::uint32_t m_drawFunctionFlags = kDrawSmooth;
    std::vector<Entry> m_children;
    std::int32_t m_nDirtyState = kClean;
    std::vector<ImageRect> m_dirtyRects;
    std::vector<std::optional<ImageRect>> m_opaqueCache;
    bool m_bBackFill = true;
    bool m_bDynamic = false;
    std::uint32_t m_rgbBackColor = 0;
    ImageRect m_dynamicBox{0, 0, -1, -1};
};

// The sprite's owner as a server (every owner is one), or null.
inline VSpriteServer* GetOwnerServer(const VSprite& sprite) {
    return static_cast<VSpriteServer*>(sprite.GetOwner());
}
