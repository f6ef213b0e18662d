/*
 * Turns one projected polygon entry into the drawing state in ctx->drawing or ctx->draw and
 * installs the routine that draws it as drawPrepared. RenderPreparePrimitive first installs a loop
 * that draws nothing, so the paths that give up early can simply return. It then branches to an
 * image transfer, a mesh or a single polygon. Targets and textures are described before routines
 * are selected, because the selection reads hasDepth and the texture's alpha flag.
 * RenderPreparePolygon builds a loose polygon in the context's scratch heap and sends it through
 * the context's build, clip and prepare operations.
 */
#include "render3d/pipeline/primitive_prepare.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/system/processor.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/draw/image_transfer.h"
#include "render3d/math/sprite_matrix.h"
#include "render3d/math/vector_math_routines.h"
#include "render3d/pipeline/near_clip.h"
#include "render3d/pipeline/span_gradients.h"
#include "render3d/pipeline/span_select.h"
#include "render3d/pipeline/stack_arrays.h"
#include "render3d/pipeline/texture_frame.h"
#include "render3d/span/span_routines.h"

namespace {

constexpr float kRightAngle = 1.57079637f;
// Smallest cross-product length accepted as a face normal; below it the first three corners are
// almost in one line and give no usable plane.
constexpr float kNormalLimit = 0x1p-24f;
constexpr std::uint32_t kScratchChunk = 16384;
// As a float these bits are 2^127, so a mip distance set from them lies beyond practical depths
// and the near texture is the one chosen.
constexpr std::uint32_t kNeverFarBits = 0x7F000000;

// The target and the depth buffer over their whole areas; without a Z buffer to use, the column
// buffer as an image whose every row is the same scratch row.
void DescribeTargets(VRenderContext* ctx, bool withoutDepth) {
    VDrawingState& state = ctx->drawing;
    ImageMakeSubImage(&state.target, ctx->draw.target, nullptr);
    state.hasDepth = ctx->draw.mask != nullptr && !withoutDepth;
    if (state.hasDepth) {
        ImageMakeSubImage(&state.depth, ctx->draw.mask, nullptr);
    } else {
        // Copying the target's description keeps its size; only the pixels and the pitch differ.
        // With pitch 0, row y starts at pixels + y * 0, so a row address is valid for whatever y a
        // loop reaches.
        state.depth = state.target;
        state.depth.pixels = reinterpret_cast<std::uint8_t*>(ctx->columnBuffer);
        state.depth.pitch = 0;
    }
}

// A 32-bit image buffer (with its row table), or nothing.
bool DescribeTexture(VTextureState& out, ImageBufferInfo* image) {
    // The reset comes before the null test, so a null image succeeds and leaves pixels null, which
    // the rest of the code reads as "no texture" or "no companion".
    out = VTextureState{};
    if (image == nullptr) return true;
    // The record size has to be checked before the cast below: it tells that the record is a full
    // ImageBuffer, which has the lineTable member.
    if (image->recordSize != kImageBufferSize || image->bitsPerPixel != 32 || image->pixels == nullptr)
        return false;
    const auto* buffer = static_cast<const ImageBuffer*>(image);
    if (buffer->lineTable == nullptr || image->width <= 0 || image->height <= 0) return false;
    ImageMakeSubImage(&out.description, image, nullptr);
    out.rowTable = buffer->lineTable;
    // Repeating coordinates wrap within the largest power of two that fits: the texture's sizes
    // should be powers of two, and any other size must still never be read past.
    out.widthMask = static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(image->width))) - 1;
    // A height of 300 has bit_floor 256 and mask 255, so row 300 becomes row 44; a height of 256
    // gives the same mask and uses every row.
    out.heightMask = static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(image->height))) - 1;
    out.pixels = image->pixels;
    out.alpha = (image->formatType & kImageFormatAlpha) != 0;
    return true;
}

// Fails when either layer cannot be used, and the callers then return with the empty loop still
// installed. Two null images succeed, so the untextured callers ignore the result and use the call
// to clear what the previous primitive left.
bool InstallTextures(VRenderContext* ctx, ImageBufferInfo* texture, ImageBufferInfo* companion,
                     std::uint32_t weightWord) {
    VDrawingState& state = ctx->drawing;
    if (!DescribeTexture(state.texture, texture) || !DescribeTexture(state.companion, companion))
        return false;
    // A weight word of 64 gives 192 and 0 gives the full 256. The comparison is made on the
    // unsigned word, so large values end as 0 and not as negative weights.
    state.companionWeight = weightWord >= 256 ? 0 : 256 - static_cast<std::int32_t>(weightWord);
    return true;
}

// Gives the 2D transfer the signature of drawPrepared. It relies on ctx->draw as
// ImageDrawPrepareTransfer left it, so ctx->draw must not be prepared for something else in
// between.
std::int32_t DrawImagePrimitive(VRenderContext* ctx) {
    return ctx->draw.operations.transfer(&ctx->draw);
}

std::int32_t PrepareImage(VRenderContext* ctx, V3DPolygonEntry* entry) {
    if (entry->texture == nullptr) {
        ctx->operations.drawPrepared = RenderDrawNotPrepared;
        return kPrimitiveNoTexture;
    }
    // Both points become 16.16 fixed point, as kTransferFixed announces: 10.5 becomes 688128.
    std::int32_t destination[2] = {RoundFloatToInt(entry->screenPosition[0] * 65536.0f),
                                   RoundFloatToInt(entry->screenPosition[1] * 65536.0f)};
    const std::int32_t centre[2] = {RoundFloatToInt(entry->hotSpot[0] * 65536.0f),
                                    RoundFloatToInt(entry->hotSpot[1] * 65536.0f)};
    float matrix[4];
    MakeSpriteMatrix(matrix, destination, centre, entry->projectedScale[0], entry->projectedScale[1],
                     entry->angle, kRightAngle, kSpriteMatrixRadians);
    ImageTransferParam param{};
    param.flags = kTransferFixed | kTransferTransformed;
    // The depth mask takes part only when there is one and the surface does not refuse it, the
    // same condition DescribeTargets applies to polygons.
    if (ctx->draw.mask != nullptr && (entry->surfaceFlags & kSurfaceNoDepth) == 0)
        param.flags |= kTransferDepthMask;
    param.x = destination[0];
    param.y = destination[1];
    param.source = entry->texture;
    // Clamped before the cast, since a negative transparency would otherwise become a huge
    // unsigned value.
    param.transparency = static_cast<std::uint32_t>(std::clamp(entry->transparency, 0, kInvisible));
    // The whole image is given a single depth, the centroid's z, handed over as the raw bits of
    // the float and not as a converted integer.
    param.depthReference = std::bit_cast<std::uint32_t>(entry->centroid[2]);
    param.matrix = matrix;
    const std::int32_t result = ImageDrawPrepareTransfer(&ctx->draw, &param);
    // On any other result the caller gets the code, while the empty loop set by
    // RenderPreparePrimitive stays installed.
    if (result == 0) ctx->operations.drawPrepared = DrawImagePrimitive;
    return result;
}

// The span list of the projected points; null when nothing of them is inside the clip.
void* MakeSpans(VRenderContext* ctx, std::uint32_t count, const float* points, const std::uint32_t* colours) {
    // The list is written into the one buffer ctx->draw.spanBuffer, so a polygon has to be drawn
    // before the spans of the next are made.
    return ImageClipPolygonAs(ctx->draw.spanBuffer, &ctx->draw.clip, count, points,
                              reinterpret_cast<const std::uint8_t*>(colours), nullptr, ClipForm::kPlain);
}

// The mesh face loop: each face in the stored order gets its own plane, texture frame, near
// clipping, projection and span list, and is drawn by the loop of the kind chosen for the mesh.
std::int32_t DrawMeshFaces(VRenderContext* ctx) {
    VDrawingState& state = ctx->drawing;
    // This runs at draw time through the pointer stored by PrepareMesh, so the entry and its
    // arrays must stay alive until drawPrepared has been called.
    const V3DPolygonEntry* mesh = state.mesh;
    const std::uint32_t* block = mesh->faces;
    // block[0] is the size in bytes including the two header words, and block[1] the number of
    // faces; each face is a corner count followed by its indices. One triangle takes 2 + 1 + 3 = 6
    // words, so its block[0] is 24.
    const std::uint32_t words = block[0] / 4;
    const bool textured = state.texture.pixels != nullptr && mesh->textureCoordinates != nullptr;
    const bool cullBack = (mesh->surfaceFlags & kSurfaceOneSided) != 0 && mesh->normals != nullptr;
    std::int32_t (*loop)(VRenderContext*) = SpanLoopOfKind(ctx, state.kind);
    // Declared outside the loop so that their storage is reused from face to face.
    std::vector<float> positions, clipped, points;
    std::vector<std::uint32_t> colours, clippedColours;
    std::uint32_t at = 2;
    for (std::uint32_t f = 0; f < block[1] && at < words; ++f) {
        const std::uint32_t n = block[at];
        const std::uint32_t* indices = block + at + 1;
        at += n + 1;
        // at has already been moved past this face's indices, so the second test compares the end
        // of the face with the end of the block. Either condition ends the whole mesh, not just
        // this face.
        if (n < 3 || at > words) break;
        positions.assign(4 * n, 0);
        colours.assign(2 * n, 0);
        bool valid = true;
        for (std::uint32_t k = 0; k < n; ++k) {
            // An index outside the vertex array drops this face alone; at already points to the
            // next one, so the loop can go on.
            if (indices[k] >= mesh->vertexCount) valid = false;
            if (!valid) break;
            std::memcpy(&positions[4 * k], mesh->positions + 4 * indices[k], 16);
            colours[2 * k] = mesh->colours[2 * indices[k]];
            colours[2 * k + 1] = mesh->colours[2 * indices[k] + 1];
        }
        if (!valid) continue;
        // One corner at or beyond the near plane is enough to keep the face; a face wholly in
        // front of that plane is dropped before any plane arithmetic.
        bool inFront = false;
        for (std::uint32_t k = 0; k < n; ++k) inFront |= positions[4 * k + 2] >= ctx->nearZ;
        if (!inFront) continue;
        float normal[3], edge[3];
        std::memcpy(normal, &positions[4], 12);
        std::memcpy(edge, &positions[8], 12);
        Vector3Subtract(normal, &positions[0]);
        Vector3Subtract(edge, &positions[0]);
        // The normal is (p1 - p0) × (p2 - p0), so the first three corners set the plane for the
        // whole face.
        Vector3Cross(normal, edge);
        float length;
        Vector3Length(&length, normal);
        // Written as a negated comparison so that a NaN length is rejected too, and placed before
        // the division that needs a nonzero length.
        if (!(length >= kNormalLimit)) continue;
        Vector3Divide(normal, length);
        float d;
        Vector3Dot(&d, normal, &positions[0]);
        // Follows the convention n·p + d = 0: with normal (0, 0, -1) and a corner at z = 5 the
        // product is -5 and d is 5.
        d = -d;
        if (cullBack) {
            float facing;
            Vector3Dot(&facing, normal, mesh->normals + 4 * indices[0]);
            // The eye is the origin, so the sign of d tells on which side of the plane it lies,
            // while the stored normal of the first corner tells which side is the outer one.
            // Differing signs mean the eye sees the back. The winding order cancels out, because
            // reversing it flips both signs.
            if (std::signbit(facing) != std::signbit(d)) continue;
        }
        float origin[4], uAxis[4], vAxis[4];
        if (textured) {
            float uv[3][2];
            // Three corners fix an affine mapping over the whole face, so the coordinates of
            // further corners are not read.
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 2; ++c)
                    uv[k][c] = mesh->textureCoordinates[2 * indices[k] + c] * state.texelScale;
            (ctx->sseForm ? MakeTextureFrameSSE : MakeTextureFrame)(
                origin, uAxis, vAxis, &positions[0], &positions[4], &positions[8], uv[0], uv[1], uv[2]);
        }
        // Room for twice the corners: cutting a convex polygon with one plane adds at most one
        // corner, and each takes four floats and two colours.
        clipped.assign(8 * n, 0);
        clippedColours.assign(4 * n, 0);
        // Clipping has to come before projection, since a corner at or behind the eye has no
        // screen position. Fewer than three corners left means no area to draw.
        const std::uint32_t kept = ClipPolygonNear(ctx->nearZ, n, positions.data(), nullptr, colours.data(),
                                                   clipped.data(), nullptr, clippedColours.data(), false);
        if (kept < 3) continue;
        points.assign(2 * kept, 0);
        ctx->operations.projectVertices(ctx, points.data(), clipped.data(), kept);
        state.spans = MakeSpans(ctx, kept, points.data(), clippedColours.data());
        if (state.spans == nullptr) continue;
        // The gradients start at the first row of the span list, so the spans must exist before
        // either set-up function is called.
        const std::int32_t firstRow = SpanHeader(state.spans)->firstRow;
        if (!textured) {
            SetUpDepthPlane(ctx, normal, d, firstRow);
        } else if (SetUpPerspectiveTexture(ctx, origin, uAxis, vAxis, firstRow) != 0) {
            continue;
        }
        loop(ctx);
    }
    return 0;
}

std::int32_t PrepareMesh(VRenderContext* ctx, V3DPolygonEntry* entry) {
    VDrawingState& state = ctx->drawing;
    state.mesh = entry;
    state.texelScale = 1;
    // Clears the textures of the previous primitive; DrawMeshFaces decides from texture.pixels
    // whether the mesh is textured.
    InstallTextures(ctx, nullptr, nullptr, 0);
    if ((entry->kind & kPrimitiveTexture) != 0) {
        const V3DSurfaceAttribute* surface = entry->surface;
        ImageBufferInfo* texture = surface->texture;
        ImageBufferInfo* companion = surface->companion;
        // The nearest depth of the box decides for the whole mesh, so its faces share one texture
        // size. The negated form sends a NaN depth to the far texture.
        if (!(entry->boxMinimum[2] < surface->mipDistance)) {
            texture = surface->farTexture;
            companion = surface->farCompanion;
            // Scales coordinates meant for the full-size texture to the reduced one: mip level 2
            // gives 0.25, so coordinate 100 becomes 25.
            state.texelScale = std::ldexp(1.0f, -surface->mipLevel);
        }
        if (texture == nullptr || !InstallTextures(ctx, texture, companion, entry->mapping[1])) return 0;
    }
    state.kind = SelectSpanRoutines(ctx, entry);
    // The kind is 0 when the entry is fully transparent. Otherwise the mesh loop is installed in
    // place of a span loop, because each face still needs its own spans and gradients.
    if (state.kind != 0) ctx->operations.drawPrepared = DrawMeshFaces;
    return 0;
}

std::int32_t PreparePlaneOrPolygon(VRenderContext* ctx, V3DPolygonEntry* entry) {
    VDrawingState& state = ctx->drawing;
    const bool plane = entry->kind == kPrimitivePlane;
    state.spans = MakeSpans(ctx, entry->screenCount, entry->screenPoints, entry->colours);
    if (state.spans == nullptr) return 0;
    const std::int32_t firstRow = SpanHeader(state.spans)->firstRow;
    // Cleared for each primitive so that the fog of an earlier plane does not carry over.
    state.fogScale = 0;
    if ((entry->kind & kPrimitiveTexture) != 0) {
        if (entry->texture == nullptr ||
            !InstallTextures(ctx, entry->texture, entry->companion, entry->mapping[1]))
            return 0;
        if (plane) {
            state.fogScale = entry->fogScale * 256.0f;
            // Unpacks the colour from the low byte upwards: 0x112233 gives 0x33, 0x22, 0x11.
            for (int c = 0; c < 3; ++c)
                state.fogColour[c] = static_cast<std::uint16_t>((entry->fogColour >> (8 * c)) & 0xFF);
            state.fogColour[3] = 0;
        }
        if (SetUpPerspectiveTexture(ctx, entry->origin, entry->uAxis, entry->vAxis, firstRow) != 0) return 0;
    } else {
        InstallTextures(ctx, nullptr, nullptr, 0);
        SetUpDepthPlane(ctx, entry->normal, entry->d, firstRow);
    }
    // A polygon takes the general selection by its effective flags; a plane goes on below with the
    // flags of its surface and a fog loop.
    if (!plane) {
        state.kind = SelectSpanRoutines(ctx, entry);
        ctx->operations.drawPrepared = SpanLoopOfKind(ctx, state.kind);
        return 0;
    }
    const std::uint32_t surfaceFlags = entry->surface != nullptr ? entry->surface->flags : 0;
    // A plane is drawn only with a texture, so an untextured one keeps the empty loop.
    if (entry->transparency >= kInvisible || (surfaceFlags & kSurfaceTextured) == 0) return 0;
    const bool bilinear =
        (surfaceFlags & kSurfaceBilinear) != 0 && (ctx->renderFunctionFlags & kRenderBilinear) != 0;
    ctx->spanRoutines = VSpanRoutines{};
    if (ctx->sseForm) {
        // Bit 2 is set for every plane, so its texture repeats; 1 adds bilinear filtering and 8
        // the companion layer, the same bits SelectSSE uses.
        ctx->spanRoutines.generator =
            SpanTextureLitSSE(2 | (bilinear ? 1 : 0) | (state.companion.pixels != nullptr ? 8 : 0));
        ctx->spanRoutines.writer = state.hasDepth ? SpanWriteOpaqueSSE : SpanWriteOpaqueNoDepthSSE;
        ctx->operations.drawPrepared = SpanLoopFog;
        return 0;
    }
    // Bilinear filtering is tested first, so the layered generator is chosen only when filtering
    // is off.
    ctx->spanRoutines.generator = bilinear                            ? SpanTextureBilinearWrap
                                  : state.companion.pixels != nullptr ? SpanTextureWrapLayerFPU
                                                                      : SpanTextureWrapFPU;
    ctx->spanRoutines.writer = SpanWriteOpaque;
    ctx->operations.drawPrepared = SpanLoopFogFPU;
    return 0;
}

// n zeroed floats from the scratch heap; null for too many or when it is exhausted.
float* ScratchFloats(TZKStackHeap heap, std::uint64_t n) {
    // The limit keeps the size within 31 bits: 0x1FFFFFFF floats take 0x7FFFFFFC bytes. Callers
    // multiply in 64 bits so that 4 * count cannot wrap before this test.
    return n > 0x1FFFFFFF ? nullptr : StackArray<float>(heap, static_cast<std::uint32_t>(n));
}

// Nothing drawn: the scratch heap emptied, as after every free polygon.
std::int32_t Abandon(VRenderContext* ctx) {
    tzkStackHeapFree(ctx->scratchHeap);
    return 0;
}

}  // namespace

std::int32_t RenderPreparePrimitive(VRenderContext* ctx, V3DPolygonEntry* entry) {
    ctx->operations.drawPrepared = SpanLoopNone;
    ctx->spanRoutines = VSpanRoutines{};
    if (ctx->draw.target == nullptr || ctx->columnBuffer == nullptr || ctx->attributes == nullptr) return 0;
    // Images leave before DescribeTargets because their transfer works on ctx->draw directly.
    if (entry->kind == kPrimitiveImage) return PrepareImage(ctx, entry);
    // A plane is judged by its surface's own flags, or 0 without a surface; other kinds by the
    // effective flags stored in the entry.
    const std::uint32_t surfaceFlags = entry->kind == kPrimitivePlane
                                           ? (entry->surface != nullptr ? entry->surface->flags : 0)
                                           : entry->surfaceFlags;
    DescribeTargets(ctx, (surfaceFlags & kSurfaceNoDepth) != 0);
    if ((entry->kind & kPrimitiveMesh) != 0) return PrepareMesh(ctx, entry);
    return PreparePlaneOrPolygon(ctx, entry);
}

std::int32_t RenderPreparePolygon(VRenderContext* ctx, const VPolygonParam* param) {
    if (ctx->scratchHeap == nullptr) {
        // Created on first use and then kept in the context; later calls only empty it.
        ctx->scratchHeap = tzkStackHeapCreate(kScratchChunk, kScratchChunk);
        if (ctx->scratchHeap == nullptr) return 0;
    } else {
        tzkStackHeapFree(ctx->scratchHeap);
    }
    ctx->operations.drawPrepared = SpanLoopNone;
    V3DSurfaceAttribute& surface = ctx->freeSurface;
    surface = V3DSurfaceAttribute{};
    // The textured bit follows the texture pointer, while the caller's flags pass through a mask.
    surface.flags =
        (param->flags & kFreePolygonSurfaceFlags) | (param->texture != nullptr ? kSurfaceTextured : 0);
    surface.colours[0] = param->colours[0];
    surface.colours[1] = param->colours[1];
    surface.texture = surface.farTexture = param->texture;
    surface.companion = surface.farCompanion = param->companion;
    surface.mapping[0] = param->mapping[0];
    surface.mapping[1] = param->mapping[1];
    surface.transparency = param->transparency;
    surface.mipDistance = std::bit_cast<float>(kNeverFarBits);

    const bool image = (param->flags & kFreePolygonImage) != 0;
    const bool centred = (param->flags & kFreePolygonCentred) != 0;
    // At z equal to the screen distance the perspective factor screenDistance / z is 1, so a flat
    // polygon keeps its size in pixels.
    const float z0 = (param->flags & kFreePolygonFlat) != 0 ? ctx->screenDistance : 0.0f;
    const auto place = [&](float x, float y, float z, float* out) {
        // Coordinates that are not centred count from the screen's corner: with a projection
        // centre at 320, x = 330 becomes 10.
        out[0] = centred ? x : x - ctx->projectionCentre[0];
        out[1] = centred ? y : y - ctx->projectionCentre[1];
        out[2] = (param->flags & kFreePolygonFlat) != 0 ? z0 : z;
        out[3] = 0;
    };
    // The vertices and, per vertex, the texture coordinates and colour pairs; the arrays live in
    // the scratch heap until this call ends.
    TZKStackHeap heap = ctx->scratchHeap;
    float* positions = nullptr;
    const float* uv = nullptr;
    const std::uint32_t* vertexColours = nullptr;
    std::uint32_t count = 0;
    // Declared out here because points, and through it uv, may still refer to it after the image
    // branch has ended.
    float corners[8];
    if (!image) {
        count = param->vertices != nullptr ? param->count : 0;
        positions = ScratchFloats(heap, 4 * std::uint64_t{count});
        if (positions == nullptr) return Abandon(ctx);
        for (std::uint32_t i = 0; i < count; ++i)
            place(param->vertices[4 * i], param->vertices[4 * i + 1], param->vertices[4 * i + 2],
                  &positions[4 * i]);
        uv = param->textureCoordinates;
        vertexColours = param->vertexColours;
    } else {
        const float* points = param->points;
        count = points != nullptr ? param->pointCount : 0;
        // Without an outline of at least three points the texture's own rectangle is used, up to
        // its last texel: a 64 by 64 texture gives corners from 0 to 63.
        if (count < 3 && param->texture != nullptr) {
            const auto w = static_cast<float>(param->texture->width - 1);
            const auto h = static_cast<float>(param->texture->height - 1);
            const float box[8] = {0, 0, w, 0, w, h, 0, h};
            std::copy(box, box + 8, corners);
            points = corners;
            count = 4;
        }
        float position[4];
        place(param->position[0], param->position[1], param->position[2], position);
        float* relative = ScratchFloats(heap, 4 * std::uint64_t{count});
        positions = ScratchFloats(heap, 4 * std::uint64_t{count});
        if (relative == nullptr || positions == nullptr) return Abandon(ctx);
        // z is left at the 0 of the zeroed array, so the outline is flat before it is turned or
        // moved.
        for (std::uint32_t i = 0; i < count; ++i) {
            relative[4 * i] = points[2 * i] - param->anchor[0];
            relative[4 * i + 1] = points[2 * i + 1] - param->anchor[1];
        }
        if (param->matrix != nullptr) {
            // The position is handed over together with the matrix, so the translation is added by
            // hand only in the other branch.
            ctx->operations.setViewMatrix(ctx, param->matrix, position, nullptr);
            ctx->operations.transformVertices(ctx, positions, relative, count);
        } else {
            for (std::uint32_t i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c) positions[4 * i + c] = relative[4 * i + c] + position[c];
        }
        // The outline points also serve as texture coordinates, without the anchor taken off: the
        // anchor shifts the shape, not the texels it shows.
        uv = points;
        vertexColours = param->pointColours;
    }
    if (count < 3) return Abandon(ctx);
    const bool textured = param->texture != nullptr && uv != nullptr;
    V3DPrimitiveVertex* vertices = StackArray<V3DPrimitiveVertex>(heap, count);
    if (vertices == nullptr) return Abandon(ctx);
    for (std::uint32_t i = 0; i < count; ++i) {
        vertices[i].position = &positions[4 * i];
        vertices[i].normal = nullptr;
        if (textured) {
            vertices[i].uv[0] = uv[2 * i];
            vertices[i].uv[1] = uv[2 * i + 1];
        }
    }
    V3DRenderPrimitive& primitive = ctx->freePrimitive;
    primitive = V3DRenderPrimitive{};
    primitive.kind = textured ? kPrimitiveTexture : 0;
    primitive.surface = &surface;
    primitive.count = count;
    primitive.vertices = vertices;
    V3DPolygonEntry* entry = ctx->operations.buildPolygonList(ctx, ctx->scratchHeap, &primitive);
    if (entry != nullptr) {
        // Transparency and colours are filled in between building and clipping, so the clipper
        // works with the caller's values. Colours are matched by index, and without a list the one
        // pair is repeated for each vertex.
        entry->transparency = param->transparency;
        for (std::uint32_t i = 0; i < entry->vertexCount; ++i) {
            const std::uint32_t* pair = vertexColours != nullptr ? vertexColours + 2 * i : param->colours;
            entry->colours[2 * i] = pair[0];
            entry->colours[2 * i + 1] = pair[1];
        }
        entry = ctx->operations.clipLightProject(ctx, ctx->scratchHeap, entry);
    }
    std::int32_t result = 0;
    if (entry != nullptr) {
        ImageBufferInfo* depth = ctx->draw.mask;
        // Hiding the mask makes DescribeTargets fall back to the column buffer. That choice is
        // kept in ctx->drawing, so the pointer can be put back right after preparation.
        if ((param->flags & kFreePolygonDepth) == 0) ctx->draw.mask = nullptr;
        result = ctx->operations.preparePrimitive(ctx, entry);
        ctx->draw.mask = depth;
    }
    // The entry is gone after this, but drawing can still follow: the spans are in
    // ctx->draw.spanBuffer and the gradients in ctx->drawing.
    tzkStackHeapFree(ctx->scratchHeap);
    return result;
}
