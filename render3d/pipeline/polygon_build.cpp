/*
 * Turns one render primitive into a V3DPolygonEntry allocated on the stack heap, in coordinates
 * with the eye at the origin and z as depth. RenderBuildPolygonList picks a builder by the
 * primitive's kind, and the builders share NewEntry for the entry and its vertex arrays. Polygons
 * gain a plane, normals, colours and a texture frame; meshes gain copies of their arrays and a
 * bounding box; images and planes carry no vertices. A null result means either that the primitive
 * was rejected or that an allocation failed, and callers can't tell which.
 */
#include "render3d/pipeline/polygon_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "render3d/math/vector_math_routines.h"
#include "render3d/pipeline/stack_arrays.h"
#include "render3d/pipeline/texture_frame.h"

namespace {

// Applied to the cross product of two edges, which is twice the area of their triangle. Compared
// with the squared length, the same number asks for a length of at least 2^-12 instead of 2^-24.
constexpr float kNormalLimit = 0x1p-24f;
constexpr float kEdgeOnRatio = 0.0234375f;      // of the centroid's distance (plain form)
constexpr float kEdgeOnRatioSSE = 0.01171875f;  // of the first vertex's distance (SSE form)
constexpr std::uint32_t kWhitePair[2] = {0x00FFFFFF, 0};

V3DPolygonEntry* NewEntry(TZKStackHeap heap, const V3DRenderPrimitive* primitive, std::uint32_t vertexCount) {
    // The entry is allocated before its arrays, so leaving the stack heap at the entry also gives
    // back everything allocated after it. Images and planes pass a count of 0 and get no arrays.
    auto* entry = StackArray<V3DPolygonEntry>(heap, 1);
    if (entry == nullptr) return nullptr;
    entry->kind = primitive->kind;
    entry->surface = primitive->surface;
    entry->vertexCount = vertexCount;
    if (vertexCount > 0) {
        entry->positions = StackArray<float>(heap, 4 * vertexCount);
        entry->colours = StackArray<std::uint32_t>(heap, 2 * vertexCount);
        if (entry->positions == nullptr || entry->colours == nullptr) return nullptr;
    }
    return entry;
}

const std::uint32_t* SurfacePair(const V3DSurfaceAttribute* surface) {
    return surface != nullptr ? surface->colours : kWhitePair;
}

// The mapped entry's transparency: the surface's, unless the surface fades by the view angle.
void TakeSurfaceMapping(V3DPolygonEntry* entry) {
    const V3DSurfaceAttribute* surface = entry->surface;
    entry->mapping[0] = surface->mapping[0];
    entry->mapping[1] = surface->mapping[1];
    if (surface->angleTransparency == 0) entry->transparency = surface->transparency;
}

// Compares sign bits, so a negative zero counts as negative.
bool SameSigns(float a, float b, float c) {
    return std::signbit(a) == std::signbit(b) && std::signbit(b) == std::signbit(c);
}

// The reflection of each point's view ray at its normal picks the texel: a sphere map around the
// eye when the reflections point both up and down, else one of two planar maps.
void EnvironmentMap(VRenderContext* ctx, V3DPolygonEntry* entry, const std::uint32_t corner[3]) {
    float reflections[3][4];
    for (int k = 0; k < 3; ++k) {
        const float* p = entry->positions + 4 * corner[k];
        float n[3] = {entry->normals[4 * corner[k]], entry->normals[4 * corner[k] + 1],
                      entry->normals[4 * corner[k] + 2]};
        Matrix3TransformVector(ctx->environmentMatrix, n);
        float dot;
        Vector3Dot(&dot, p, n);
        float* r = reflections[k];
        // Mirrors the ray from the eye to the point. A point at (0, 0, 5) with normal (0, 0, -1)
        // has dot -5 and gives (0, 0, -5), which points straight back at the eye.
        for (int i = 0; i < 3; ++i) r[i] = p[i] - 2 * dot * n[i];
        Vector3Normalize(r);
    }
    // Three pairs of texture and companion, taken from the context when its flag is set, even if
    // the surface has its own. Pair 0 is the sphere map, 1 serves reflections with positive y and
    // 2 those with negative y.
    ImageBufferInfo* const(*pairs)[2] = (entry->surfaceFlags & kSurfaceContextEnvironment) != 0
                                            ? ctx->environmentTextures
                                            : entry->surface->environment;
    const bool sphere = !SameSigns(reflections[0][1], reflections[1][1], reflections[2][1]);
    const int pair = sphere ? 0 : (std::signbit(reflections[0][1]) ? 2 : 1);
    entry->texture = pairs[pair][0];
    entry->companion = pairs[pair][1];
    // With no texture the size is 0, so all three texel positions collapse to 0 and nothing is
    // read through the null pointer.
    const float width = entry->texture != nullptr ? static_cast<float>(entry->texture->width) : 0.0f;
    const float height = entry->texture != nullptr ? static_cast<float>(entry->texture->height) : 0.0f;
    float uv[3][2];
    for (int k = 0; k < 3; ++k) {
        const float* r = reflections[k];
        const double h = std::sqrt(double{r[0]} * r[0] + double{r[2]} * r[2]);
        double u = r[0];
        double v = r[2];
        if (sphere) {
            // The heading spans -0.5 to 0.5 of the width, and the elevation 0.25 to 0.75 of the
            // height. A reflection of (0, 0, 1) gives u = 0.25 and v = 0.5, which is texel (64,
            // 64) in a 256 by 128 texture.
            u = std::atan2(double{r[2]}, double{r[0]}) / (2 * std::numbers::pi);
            v = (std::atan2(double{r[1]}, h) + std::numbers::pi) / (2 * std::numbers::pi);
        }
        uv[k][0] = static_cast<float>(u * width);
        uv[k][1] = static_cast<float>(v * height);
    }
    MakeTextureFrame(entry->origin, entry->uAxis, entry->vAxis, entry->positions + 4 * corner[0],
                     entry->positions + 4 * corner[1], entry->positions + 4 * corner[2], uv[0], uv[1], uv[2]);
}

V3DPolygonEntry* BuildPolygon(VRenderContext* ctx, TZKStackHeap heap, const V3DRenderPrimitive* primitive) {
    const std::uint32_t n = primitive->count;
    if (n < 3 || primitive->vertices == nullptr) return nullptr;
    V3DPolygonEntry* entry = NewEntry(heap, primitive, n);
    if (entry == nullptr) return nullptr;
    // A rejected polygon gives its space back.
    const auto reject = [heap, entry]() -> V3DPolygonEntry* {
        tzkStackHeapLeave(heap, entry);
        return nullptr;
    };
    const V3DSurfaceAttribute* surface = primitive->surface;
    entry->surfaceFlags = EffectiveSurfaceFlags(ctx, surface);
    const V3DPrimitiveVertex* vertices = primitive->vertices;
    double centroid[3] = {0, 0, 0};
    for (std::uint32_t i = 0; i < n; ++i) {
        float* p = entry->positions + 4 * i;
        std::memcpy(p, vertices[i].position, 12);
        p[3] = 0;
        for (int c = 0; c < 3; ++c) centroid[c] += p[c];
    }
    for (int c = 0; c < 3; ++c) entry->centroid[c] = static_cast<float>(centroid[c] / n);

    // Picks two corners about 5/16 and 5/8 of the way round, so that with corner 0 they span a
    // wide triangle: 1 and 2 for three vertices, 1 and 3 for four, 3 and 5 for eight. The plane
    // and the texture frame both rest on these corners.
    const std::uint32_t i1 = (5 * n + 8) >> 4;
    const std::uint32_t i2 = (5 * n + 4) >> 3;
    const float* p0 = entry->positions;
    float edge1[3], edge2[3];
    std::memcpy(edge1, entry->positions + 4 * i1, 12);
    std::memcpy(edge2, entry->positions + 4 * i2, 12);
    Vector3Subtract(edge1, p0);
    Vector3Subtract(edge2, p0);
    // The product replaces edge1, which holds the unnormalised normal from here on. If the three
    // corners lie on one line its length is 0 and the polygon is rejected; the negated comparison
    // below also rejects a NaN.
    Vector3Cross(edge1, edge2);
    float length;
    Vector3Length(&length, edge1);
    // The plain form limits the normal's length, the SSE form its squared length.
    if (!((ctx->sseForm ? length * length : length) >= kNormalLimit)) return reject();
    float d;
    Vector3Dot(&d, edge1, p0);
    Vector3Divide(edge1, length);
    std::memcpy(entry->normal, edge1, 12);
    // The dot product was taken before the normal was divided, so it needs the same division.
    // Points on the plane then satisfy normal · p + d = 0, and d is positive when the eye is on
    // the side the normal points to.
    entry->d = -d / length;
    // Seen edge-on, the plane nearly passes through the eye.
    float distance;
    // The ratio of |d| to this distance is the sine of the angle between the view ray and the
    // plane. The plain limit of 0.0234375 rejects polygons seen at less than about 1.3 degrees.
    Vector3Length(&distance, ctx->sseForm ? p0 : entry->centroid);
    if (!(std::fabs(entry->d) >= (ctx->sseForm ? kEdgeOnRatioSSE : kEdgeOnRatio) * distance)) return reject();

    entry->normals = StackArray<float>(heap, 4 * n);
    if (entry->normals == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) {
        float* normal = entry->normals + 4 * i;
        // Without normals of its own, every vertex takes the plane's normal, which is already of
        // unit length.
        if ((primitive->kind & kPrimitiveNormals) != 0) {
            std::memcpy(normal, vertices[i].normal, 12);
            Vector3Normalize(normal);
        } else {
            std::memcpy(normal, entry->normal, 12);
        }
        normal[3] = 0;
    }
    // The first vertex normal decides which side is the front, not the winding alone. At z = 5 a
    // plane normal of (0, 0, -1) gives d = 5, and a vertex normal agreeing with it keeps the
    // polygon. With the winding reversed d is -5, but a vertex normal still towards the eye makes
    // facing negative too, so it is kept as well.
    if ((entry->surfaceFlags & kSurfaceOneSided) != 0) {
        float facing;
        Vector3Dot(&facing, entry->normal, entry->normals);
        if (std::signbit(facing) != std::signbit(entry->d)) return reject();
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t* pair =
            (primitive->kind & kPrimitiveColours) != 0 ? vertices[i].colours : SurfacePair(surface);
        entry->colours[2 * i] = pair[0];
        entry->colours[2 * i + 1] = pair[1];
    }

    const std::uint32_t corner[3] = {0, i1, i2};
    // Environment mapping comes first, so a surface with both kinds of flag ignores the vertices'
    // own texture coordinates.
    if ((entry->surfaceFlags & (kSurfaceEnvironment | kSurfaceContextEnvironment)) != 0) {
        EnvironmentMap(ctx, entry, corner);
        TakeSurfaceMapping(entry);
    } else if ((entry->surfaceFlags & kSurfaceTextured) != 0 && (primitive->kind & kPrimitiveTexture) != 0) {
        (ctx->sseForm ? MakeTextureFrameSSE : MakeTextureFrame)(
            entry->origin, entry->uAxis, entry->vAxis, entry->positions, entry->positions + 4 * i1,
            entry->positions + 4 * i2, vertices[0].uv, vertices[i1].uv, vertices[i2].uv);
        // Past this depth the far texture is used, and the axes are scaled by a power of two to
        // suit its size: a mipLevel of -1 gives 0.5, and 2 gives 4.
        if (entry->centroid[2] > surface->mipDistance) {
            const float scale = std::ldexp(1.0f, surface->mipLevel);
            Vector3Scale(entry->uAxis, scale);
            Vector3Scale(entry->vAxis, scale);
            entry->texture = surface->farTexture;
            entry->companion = surface->farCompanion;
        } else {
            entry->texture = surface->texture;
            entry->companion = surface->companion;
        }
        TakeSurfaceMapping(entry);
    } else {
        // Both marks are cleared together, so that later steps such as ClassifyPolygonEntry treat
        // the entry as untextured.
        entry->kind &= ~kPrimitiveTexture;
        entry->surfaceFlags &= ~kSurfaceTextured;
    }
    return entry;
}

V3DPolygonEntry* BuildImage(VRenderContext* ctx, TZKStackHeap heap, const V3DRenderPrimitive* primitive) {
    const float* position = primitive->image.position;
    // Both limits are inclusive, and the negated test also turns away a NaN depth. It runs before
    // anything is allocated, so there is no space to give back.
    if (!(position[2] >= ctx->nearZ && position[2] <= ctx->farZ)) return nullptr;
    V3DPolygonEntry* entry = NewEntry(heap, primitive, 0);
    if (entry == nullptr) return nullptr;
    entry->surfaceFlags = EffectiveSurfaceFlags(ctx, primitive->surface);
    std::memcpy(entry->centroid, position, 12);
    // The scale shrinks with depth: with a screen distance of 800, an image at z = 1600 is drawn
    // at half its given scale.
    const float e = ctx->screenDistance / position[2];
    entry->projectedScale[0] = primitive->image.scale[0] * e;
    entry->projectedScale[1] = primitive->image.scale[1] * e;
    entry->hotSpot[0] = primitive->image.hotSpot[0];
    entry->hotSpot[1] = primitive->image.hotSpot[1];
    entry->transparency = primitive->image.transparency;
    entry->angle = primitive->image.angle;
    entry->texture = primitive->image.texture;
    // The image's own texture wins; the surface's is only a fallback.
    if (entry->texture == nullptr && primitive->surface != nullptr)
        entry->texture = primitive->surface->texture;
    return entry;
}

V3DPolygonEntry* BuildPlane(TZKStackHeap heap, const V3DRenderPrimitive* primitive) {
    V3DPolygonEntry* entry = NewEntry(heap, primitive, 0);
    if (entry == nullptr) return nullptr;
    // The centroid is filled in as for other entries, but depth sorting ignores it for planes and
    // uses a fixed key.
    std::memcpy(entry->centroid, primitive->plane.point, 12);
    std::memcpy(entry->origin, primitive->plane.point, 12);
    std::memcpy(entry->uAxis, primitive->plane.firstAxis, 12);
    std::memcpy(entry->vAxis, primitive->plane.secondAxis, 12);
    // The cross product works in place on its first argument, so the first axis is copied to leave
    // uAxis intact. Swapping the two axes would turn the normal, and with it the sign of d, round.
    std::memcpy(entry->normal, entry->uAxis, 12);
    Vector3Cross(entry->normal, entry->vAxis);
    Vector3Normalize(entry->normal);
    float d;
    Vector3Dot(&d, entry->normal, entry->origin);
    entry->d = -d;
    entry->fogScale = primitive->plane.fogScale;
    entry->fogColour = primitive->plane.fogColour;
    entry->texture = primitive->surface != nullptr ? primitive->surface->texture : nullptr;
    return entry;
}

V3DPolygonEntry* BuildMesh(VRenderContext* ctx, TZKStackHeap heap, const V3DRenderPrimitive* primitive) {
    const std::uint32_t n = primitive->count;
    if (n < 3 || primitive->mesh.positions == nullptr || primitive->mesh.faces == nullptr) return nullptr;
    V3DPolygonEntry* entry = NewEntry(heap, primitive, n);
    if (entry == nullptr) return nullptr;
    entry->surfaceFlags = EffectiveSurfaceFlags(ctx, primitive->surface);
    double sum[3] = {0, 0, 0};
    for (std::uint32_t i = 0; i < n; ++i) {
        float* p = entry->positions + 4 * i;
        std::memcpy(p, primitive->mesh.positions + 4 * i, 12);
        p[3] = 0;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
    }
    // The box has to be ready before the centroid, the radius and the visibility test below, which
    // all read it.
    Vector3ArrayMinimum(entry->boxMinimum, entry->positions, n);
    Vector3ArrayMaximum(entry->boxMaximum, entry->positions, n);
    // The plain form takes the vertices' average, the SSE form the centre of the box.
    for (int c = 0; c < 3; ++c)
        entry->centroid[c] =
            ctx->sseForm ? (entry->boxMinimum[c] + entry->boxMaximum[c]) / 2 : static_cast<float>(sum[c] / n);
    float diagonal[3];
    std::memcpy(diagonal, entry->boxMaximum, 12);
    Vector3Subtract(diagonal, entry->boxMinimum);
    Vector3Length(&entry->radius, diagonal);
    // Half the box's diagonal: a box measuring 6 by 0 by 8 has a radius of 5.
    entry->radius /= 2;

    const float* lo = entry->boxMinimum;
    const float* hi = entry->boxMaximum;
    const ImageRect& clip = ctx->draw.clip;
    // The sides are projected at the box's farthest depth, where they come closest to the
    // projection centre, so with that centre inside the clip rectangle a visible mesh isn't
    // dropped. With a screen distance of 800 and centre 320, a right side at x = -100 reaches 120
    // at z = 400 but -480 at z = 100.
    const float e = ctx->screenDistance / hi[2];
    const float cx = ctx->projectionCentre[0];
    const float cy = ctx->projectionCentre[1];
    const bool visible = lo[2] < ctx->farZ && hi[2] > ctx->nearZ && e * hi[0] + cx >= clip.left &&
                         e * hi[1] + cy >= clip.top && e * lo[0] + cx < clip.right &&
                         e * lo[1] + cy < clip.bottom;
    if (!visible) {
        tzkStackHeapLeave(heap, entry);
        return nullptr;
    }

    if ((primitive->kind & kPrimitiveNormals) != 0 && primitive->mesh.normals != nullptr) {
        entry->normals = StackArray<float>(heap, 4 * n);
        if (entry->normals == nullptr) return nullptr;
        // Copied as given, whereas BuildPolygon normalises each vertex normal.
        std::memcpy(entry->normals, primitive->mesh.normals, 16 * std::size_t{n});
    }
    // The pairs array holds two words per vertex and is read in two ways: as texture coordinates
    // here, and as colour pairs further down when the kind has kPrimitiveColours.
    const bool textured = (primitive->kind & kPrimitiveTexture) != 0 &&
                          (entry->surfaceFlags & kSurfaceTextured) != 0 && primitive->mesh.pairs != nullptr;
    if (textured) {
        entry->textureCoordinates = StackArray<float>(heap, 2 * n);
        if (entry->textureCoordinates == nullptr) return nullptr;
        std::memcpy(entry->textureCoordinates, primitive->mesh.pairs, 8 * std::size_t{n});
    } else {
        entry->kind &= ~kPrimitiveTexture;
        entry->surfaceFlags &= ~kSurfaceTextured;
    }
    // The face block holds at least its size and its face count.
    const std::uint32_t faceBytes = primitive->mesh.faces[0];
    if (faceBytes < 8) {
        tzkStackHeapLeave(heap, entry);
        return nullptr;
    }
    // Rounded up to whole words, so 10 bytes take three. The entry needs its own copy because
    // depth sorting reorders the faces in place.
    entry->faces = StackArray<std::uint32_t>(heap, (faceBytes + 3) / 4);
    if (entry->faces == nullptr) return nullptr;
    std::memcpy(entry->faces, primitive->mesh.faces, faceBytes);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Without colours of its own, each vertex takes the surface's pair, or white with nothing
        // added when there is no surface.
        const bool own = (primitive->kind & kPrimitiveColours) != 0 && primitive->mesh.pairs != nullptr;
        const std::uint32_t* pair = own ? primitive->mesh.pairs + 2 * i : SurfacePair(primitive->surface);
        entry->colours[2 * i] = pair[0];
        entry->colours[2 * i + 1] = pair[1];
    }
    if (primitive->surface != nullptr) {
        entry->mapping[0] = primitive->surface->mapping[0];
        entry->mapping[1] = primitive->surface->mapping[1];
    }
    return entry;
}

}  // namespace

std::uint32_t EffectiveSurfaceFlags(const VRenderContext* ctx, const V3DSurfaceAttribute* surface) {
    // A missing surface counts as having no flags and ends up with just the forced ones, lighting
    // excepted.
    const std::uint32_t own = surface != nullptr ? surface->flags : 0;
    std::uint32_t flags = (own & ctx->surfaceFlagMask) | ctx->forcedSurfaceFlags;
    // Lighting can be masked off but not forced on: a surface without kSurfaceLit stays unlit even
    // when the context forces that flag.
    if ((own & kSurfaceLit) == 0) flags &= ~kSurfaceLit;
    return flags;
}

V3DPolygonEntry* RenderBuildPolygonList(VRenderContext* ctx, TZKStackHeap heap,
                                        const V3DRenderPrimitive* primitive) {
    // The mesh bit is tested on its own because a mesh's kind also carries bits for normals,
    // colours and texture. Images and planes must match exactly, and every other kind is built as
    // a polygon.
    if ((primitive->kind & kPrimitiveMesh) != 0) return BuildMesh(ctx, heap, primitive);
    if (primitive->kind == kPrimitiveImage) return BuildImage(ctx, heap, primitive);
    if (primitive->kind == kPrimitivePlane) return BuildPlane(heap, primitive);
    return BuildPolygon(ctx, heap, primitive);
}

// The list flags are written before building, so the caller gets them even when the result is
// null.
V3DPolygonEntry* RenderBuildRayPolygonList(VRenderContext* ctx, TZKStackHeap heap,
                                           const V3DRenderPrimitive* primitive, std::uint32_t* listFlags) {
    *listFlags = 6;
    return RenderBuildPolygonList(ctx, heap, primitive);
}
