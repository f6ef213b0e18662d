/*
 * Each primitive goes through the context's operations in a fixed order: built into an entry,
 * clipped and projected, tinted, and only then listed. The list holds bare pointers into the stack
 * heap, so the two are emptied together. Ordering works on the list itself, and drawing follows
 * the order found there.
 */
#include "render3d/scene/render_polygon.h"

#include "render3d/renderer/render_context_create.h"

std::int32_t V3DRenderPolygon::Initialize(ImageBufferInfo* target, const ImageRect* clip,
                                          ImageBufferInfo* depth, const float* screenPosition,
                                          std::uint32_t stackHeapSize, std::uint32_t capacity,
                                          std::uint32_t threadMode) {
    if ((clip == nullptr && target == nullptr) || screenPosition == nullptr) return 3;
    // Declared outside the branch because clip points at it until setTarget returns. Its edges are
    // inclusive: a 640 by 480 target gives 0, 0, 639, 479.
    ImageRect whole{};
    if (clip == nullptr) {
        whole = ImageRect{0, 0, target->width - 1, target->height - 1};
        clip = &whole;
    }
    // Heap size, capacity and thread mode count only while there is no context, so changing them
    // takes a Release first.
    if (!m_context) {
        m_context.reset(CreateRenderContext());
        m_stackHeap.reset(tzkStackHeapCreate(stackHeapSize, stackHeapSize));
        // If either allocation fails both are dropped, so a context never stays without its heap.
        if (!m_context || !m_stackHeap) {
            Release();
            return 1;
        }
        m_entries.reserve(capacity);
        m_nThreadMode = threadMode;
    }
    return m_context->operations.setTarget(m_context.get(), target, clip, depth, screenPosition);
}

void V3DRenderPolygon::Release() {
    m_entries.clear();
    m_stackHeap.reset();
    m_context.reset();
    m_nThreadMode = 1;
}

std::int32_t V3DRenderPolygon::AddPolygonModel(const V3DRenderPrimitive* primitive,
                                               const std::uint32_t* colours, std::int32_t transparency) {
    VRenderContext* context = m_context.get();
    if (context == nullptr) return 0;
    V3DPolygonEntry* entry = context->operations.buildPolygonList(context, m_stackHeap.get(), primitive);
    if (entry == nullptr) return 0;
    entry = context->operations.clipLightProject(context, m_stackHeap.get(), entry);
    if (entry == nullptr) return 0;
    if (context->operations.modulateColors(context, entry, colours, transparency) != 0) return 0;
    m_entries.push_back(entry);
    return 0;
}

std::int32_t V3DRenderPolygon::PrepareRendering() {
    VRenderContext* context = m_context.get();
    if (context == nullptr) return 0;
    // Hands over the list's own storage, not a copy, so DrawEntries sees any reordering.
    return context->operations.preparePolygons(context, m_entries.data(), GetPolygonCount(), m_nSortFlags);
}

std::int32_t V3DRenderPolygon::Render(VRenderContext* context, std::uint32_t rayPass) {
    if (context == nullptr) context = m_context.get();
    if (context == nullptr) return 1;
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    ImageDrawTarget target{};
    draw->operations.getTarget(draw, &target);
    // With inclusive edges, right equal to left is still one column; only a smaller right or
    // bottom means empty.
    if (target.clip.right < target.clip.left || target.clip.bottom < target.clip.top) return 1;
    if (rayPass != 0) {
        context->operations.setRayPassRect(context, nullptr);
        context->operations.runRayPass(context, nullptr);
        // The ray pass bypasses DrawEntries, which otherwise makes this call.
        OnRendered(context);
    } else {
        DrawEntries(context);
    }
    return 0;
}

void V3DRenderPolygon::FlushAllPolygon() {
    // The heap itself stays for the next frame, but the entries in it are gone, so the list must
    // be cleared with it.
    if (m_stackHeap) tzkStackHeapFree(m_stackHeap.get());
    m_entries.clear();
}

void V3DRenderPolygon::DrawEntries(VRenderContext* context) {
    for (V3DPolygonEntry* entry : m_entries) {
        if (entry == nullptr) continue;
        // drawPrepared receives no entry and relies on what preparePrimitive left in the context,
        // so the two calls must stay paired.
        if (context->operations.preparePrimitive(context, entry) == 0)
            context->operations.drawPrepared(context);
    }
    OnRendered(context);
}
