/*
 * Puts a list of entries into painting order in place. RenderPreparePolygons splits the list from
 * both ends using ClassifyPolygonEntry, then handles each part its flags ask for: empty slots go
 * to the end, each entry gets a depth key and both arrays are quicksorted together. The key array
 * belongs to the context and is kept between calls, growing when a longer list arrives. Meshes in
 * a sorted part also have their faces reordered by the same quicksort, with keys of their own.
 */
#include "render3d/pipeline/depth_order.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "render3d/math/vector_math_shared.h"

namespace {

constexpr std::int32_t kPlaneKey = 0x7F000000;  // farther than anything

// Looks at the first colour of each vertex's pair and ignores its top byte, so 0xFF000000 counts
// as uncoloured.
bool AnyColouredFirst(const V3DPolygonEntry* entry) {
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i)
        if ((entry->colours[2 * i] & 0x00FFFFFF) != 0) return true;
    return false;
}

bool HasAlpha(const ImageBufferInfo* texture) {
    return texture != nullptr && (texture->formatType & kImageFormatAlpha) != 0;
}

std::int32_t SortKey(const V3DPolygonEntry* entry) {
    return entry->kind == kPrimitivePlane ? kPlaneKey : OrderedFloatKey(entry->centroid[2]);
}

// In-place quicksort, descending by key, with the last element as pivot.
template <typename T>
void SortDescending(std::int32_t* keys, T* items, std::int32_t low, std::int32_t high) {
    // Both bounds are inclusive, and a range with high below low does nothing, so callers may pass
    // an empty part. Equal keys can change their relative order.
    while (low < high) {
        const std::int32_t pivot = keys[high];
        std::int32_t store = low;
        for (std::int32_t i = low; i < high; ++i) {
            // Everything before store is larger than the pivot. Keys 3, 9, 5 with pivot 5 become
            // 9, 3, 5, and the pivot's swap into store then gives 9, 5, 3.
            if (keys[i] > pivot) {
                std::swap(keys[i], keys[store]);
                std::swap(items[i], items[store]);
                ++store;
            }
        }
        std::swap(keys[store], keys[high]);
        std::swap(items[store], items[high]);
        // Recurse into the smaller part, loop over the larger: the stack stays logarithmic.
        if (store - low < high - store) {
            SortDescending(keys, items, low, store - 1);
            low = store + 1;
        } else {
            SortDescending(keys, items, store + 1, high);
            high = store - 1;
        }
    }
}

// The face block: size in bytes, face count, then per face its vertex count and indices.
void SortMeshFaces(V3DPolygonEntry* mesh) {
    std::uint32_t* block = mesh->faces;
    if (block == nullptr) return;
    const std::uint32_t words = block[0] / 4;
    const std::uint32_t faceCount = block[1];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> faces;  // start word and length
    std::vector<std::int32_t> keys;
    std::uint32_t at = 2;
    for (std::uint32_t f = 0; f < faceCount && at < words; ++f) {
        const std::uint32_t n = block[at];
        // A zero count would divide by zero below, and a face reaching past the block's size can't
        // be read. Either one ends the walk, and the faces from there on keep their places.
        if (n == 0 || at + 1 + n > words) break;
        double sum = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t index = block[at + 1 + k];
            if (index < mesh->vertexCount) sum += mesh->positions[4 * index + 2];
        }
        keys.push_back(OrderedFloatKey(static_cast<float>(sum / n)));
        // The length includes the count word: a triangle starting at word 2 is recorded as (2, 4)
        // and the next face starts at word 6.
        faces.emplace_back(at, n + 1);
        at += n + 1;
    }
    if (faces.size() < 2) return;
    SortDescending(keys.data(), faces.data(), 0, static_cast<std::int32_t>(faces.size()) - 1);
    // Faces differ in length, so they are gathered in a copy first; moving them within the block
    // would overwrite faces not yet read.
    std::vector<std::uint32_t> sorted(block + 2, block + at);
    std::uint32_t out = 0;
    for (const auto& [start, length] : faces) {
        std::copy(block + start, block + start + length, sorted.begin() + out);
        out += length;
    }
    std::copy(sorted.begin(), sorted.begin() + out, block + 2);
}

}  // namespace

bool ClassifyPolygonEntry(const V3DPolygonEntry* entry) {
    if (entry->kind == kPrimitiveImage || entry->kind == kPrimitivePlane)
        return HasAlpha(entry->texture) || entry->transparency != 0;
    const std::uint32_t flags = entry->surfaceFlags;
    if ((flags & kSurfacePixelLight) != 0 && (flags & kSurfaceSeeThrough) != 0) return false;
    const ImageBufferInfo* texture = entry->texture;
    // BuildMesh leaves the texture on the surface, so a mesh has to be judged by the surface's
    // texture.
    if ((entry->kind & kPrimitiveMesh) != 0 && entry->surface != nullptr) texture = entry->surface->texture;
    if (texture != nullptr && (entry->kind & kPrimitiveTexture) != 0) {
        // With alpha testing on, an alpha texture alone doesn't make the entry transparent; its
        // own transparency still can.
        if (HasAlpha(texture) && (flags & kSurfaceAlphaTest) == 0) return true;
        return entry->transparency != 0;
    }
    if ((flags & kSurfacePixelLight) != 0) {
        const V3DSurfaceAttribute* surface = entry->surface;
        if (surface != nullptr && (surface->transparency != 0 || surface->angleTransparency != 0))
            return true;
        return AnyColouredFirst(entry);
    }
    return entry->transparency != 0 || AnyColouredFirst(entry);
}

std::int32_t RenderPreparePolygons(VRenderContext* ctx, V3DPolygonEntry** entries, std::uint32_t count,
                                   std::uint32_t sortFlags) {
    if (count == 0) return 0;
    if (ctx->sortKeyCapacity < count) {
        // The old keys needn't be copied, because each key is written again before it is sorted.
        // If the allocation fails, the capacity drops to 0 so that the next call tries again, and
        // this list keeps its given order.
        if (ctx->sortKeys != nullptr) tzkHeapFree(ctx->draw.heap, ctx->sortKeys, 0);
        ctx->sortKeys = static_cast<std::int32_t*>(tzkHeapAllocate(ctx->draw.heap, 4 * count, 0));
        ctx->sortKeyCapacity = ctx->sortKeys != nullptr ? count : 0;
        if (ctx->sortKeys == nullptr) return 0;
    }
    // Opaque entries to the front, transparent ones to the back; empty slots stay where they fall.
    std::int32_t front = 0;
    // When the scans have crossed, slots before front hold opaque entries or nothing, and the rest
    // transparent entries or nothing. For transparent, opaque, empty, opaque, the outer two swap
    // and front stops at 3, which becomes the split.
    std::int32_t back = static_cast<std::int32_t>(count) - 1;
    while (true) {
        while (front <= back && (entries[front] == nullptr || !ClassifyPolygonEntry(entries[front]))) ++front;
        while (front <= back && (entries[back] == nullptr || ClassifyPolygonEntry(entries[back]))) --back;
        if (front >= back) break;
        std::swap(entries[front], entries[back]);
    }
    const std::int32_t split = front;
    const auto sortPart = [ctx, entries](std::int32_t begin, std::int32_t end) {
        // Empty slots squeezed out to the part's end.
        std::int32_t filled = begin;
        // Filled slots keep their relative order here. The keys and the sort below can then
        // dereference every entry up to filled without a null test.
        for (std::int32_t i = begin; i < end; ++i)
            if (entries[i] != nullptr) std::swap(entries[filled++], entries[i]);
        for (std::int32_t i = begin; i < filled; ++i) {
            if ((entries[i]->kind & kPrimitiveMesh) != 0) SortMeshFaces(entries[i]);
            ctx->sortKeys[i] = SortKey(entries[i]);
        }
        SortDescending(ctx->sortKeys, entries, begin, filled - 1);
    };
    if ((sortFlags & kSortOpaque) != 0) sortPart(0, split);
    if ((sortFlags & kSortTransparent) != 0) sortPart(split, static_cast<std::int32_t>(count));
    return 0;
}
