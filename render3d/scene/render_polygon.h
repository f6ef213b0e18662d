// The scene renderer: gathers the polygon entries of a frame into a list, orders them for
// painting and draws them through a render context. A frame is FlushAllPolygon, the entries
// added, PrepareRendering, then Render. Entries live in the renderer's stack heap until the next
// flush.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/heap/heap.h"
#include "foundation/object/object.h"
#include "render3d/context/render_context.h"

class V3DRenderPolygon : public TZKObject {
    TZK_DECLARE_CLASS(V3DRenderPolygon, TZKObject)
public:
    V3DRenderPolygon() = default;
    V3DRenderPolygon(const V3DRenderPolygon&) = delete;
    V3DRenderPolygon& operator=(const V3DRenderPolygon&) = delete;
    ~V3DRenderPolygon() override { Release(); }

    // Binds the target, its clip (null: the whole target) and Z buffer (or null). The first call
    // creates the render context and the stack heap; later calls only re-target. 3 without a clip
    // and target or without a screen position, 1 when memory is exhausted, else the binding's
    // result. Every thread mode draws on the calling thread.
    virtual std::int32_t Initialize(ImageBufferInfo* target, const ImageRect* clip, ImageBufferInfo* depth,
                                    const float* screenPosition, std::uint32_t stackHeapSize,
                                    std::uint32_t capacity, std::uint32_t threadMode);
    // Destroys the context and the heap and empties the list.
    virtual void Release();
    // Builds, clips and projects the primitive, tints and fades it when asked, and appends the
    // entry unless it came to nothing; 0.
    virtual std::int32_t AddPolygonModel(const V3DRenderPrimitive* primitive, const std::uint32_t* colours,
                                         std::int32_t transparency);
    // Orders the entries for painting by the sort flags: 0 without a context, else the ordering's
    // result.
    virtual std::int32_t PrepareRendering();
    // Draws into the context (null: the own one); with the ray-pass flag the context's ray pass
    // runs instead. 1 without a context or for an empty clip, else 0.
    virtual std::int32_t Render(VRenderContext* context, std::uint32_t rayPass);
    virtual void FlushAllPolygon();
    // Prepares and draws each entry in list order, then OnRendered.
    virtual void DrawEntries(VRenderContext* context);
    virtual void OnRendered(VRenderContext* context) {}

    VRenderContext* GetRenderContext() const { return m_context.get(); }
    V3DPolygonEntry* const* GetPolygonEntries() const { return m_entries.data(); }
    std::uint32_t GetPolygonCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
    std::uint32_t GetSortFlags() const { return m_nSortFlags; }
    void SetSortFlags(std::uint32_t flags) { m_nSortFlags = flags; }

private:
    struct ContextDeleter {
        void operator()(VRenderContext* context) const { context->operations.destroy(context); }
    };
    struct StackHeapDeleter {
        void operator()(TZKStackHeapChunk* heap) const { tzkStackHeapDestroy(heap); }
    };

    std::unique_ptr<VRenderContext, ContextDeleter> m_context;
    std::unique_ptr<TZKStackHeapChunk, StackHeapDeleter> m_stackHeap;
    std::vector<V3DPolygonEntry*> m_entries;  // into the stack heap
    std::uint32_t m_nSortFlags = 3;
    std::uint32_t m_nThreadMode = 1;
};
