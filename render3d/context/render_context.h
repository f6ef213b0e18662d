// The render context: the software renderer's working object, one per drawing thread. Its leading
// member is its table of operations, called with the context as the first argument; then come the
// span-routine words that preparing a primitive fills, and the embedded 2D drawing context through
// which sprites draw. The record and every buffer it holds live in the context's private heap;
// target image and Z buffer are borrowed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/heap/heap.h"
#include "foundation/image/image_buffer.h"
#include "graphics/draw/draw_context.h"
#include "render3d/context/polygon_entry.h"

struct VRenderContext;

// Render-function flag bits.
constexpr std::uint32_t kRenderEdgeSmoothing = 0x01;
constexpr std::uint32_t kRenderBilinear = 0x02;  // allows surface flag 0x400
constexpr std::uint32_t kRenderForcedSurfaceFlags = 0x74;
constexpr std::uint32_t kRenderDoublePrecision = 0x100;  // the SSE2 span routines

// Ray-pass settings flag bits.
constexpr std::uint32_t kRayShadows = 0x01;
constexpr std::uint32_t kRayReflections = 0x10;
constexpr std::uint32_t kRayRefractions = 0x20;
constexpr std::uint32_t kRayGlobalOnly = 0x40;

// The cleared Z buffer's value: farther than anything.
constexpr std::uint32_t kFarDepthBits = 0x7F000000;

// Results of entry 21 and of the ray pass.
constexpr std::int32_t kRenderNotPrepared = 1;
constexpr std::int32_t kRayPassUnavailable = 1;
constexpr std::int32_t kRayPassAborted = 2;
constexpr std::int32_t kPrimitiveNoTexture = 3;
constexpr std::int32_t kTextureFrameDegenerate = 6;

struct VLightRecord {        // as handed to entry 11
    std::uint32_t kind;      // 0 fog, 1 ambient, 2 directional, 4 point
    std::uint8_t colour[4];  // blue, green, red, unused
    float intensity;         // fog: depth range
    float fogStart;
    float vector[3];  // direction or position
    std::uint32_t reserved;
};
static_assert(sizeof(VLightRecord) == 32);
constexpr std::uint32_t kLightFog = 0;
constexpr std::uint32_t kLightAmbient = 1;
constexpr std::uint32_t kLightDirectional = 2;
constexpr std::uint32_t kLightPoint = 4;

struct VDirectionalLight {
    std::int16_t direction[4];  // × 256 / length, rounded
    std::int16_t colour[4];     // colour byte × round(256 × intensity) >> 8, held in 0..0x7FFF
    float vector[3];
    std::uint32_t reserved;
};
static_assert(sizeof(VDirectionalLight) == 32);
struct VPointLight {
    float position[3];
    float intensity;
    std::uint16_t colour[3];
    std::uint16_t reserved;
};
static_assert(sizeof(VPointLight) == 24);

struct VRayPassSettings {
    std::uint32_t flags;
    float shadowRange;
    float reflectionRange;
    std::int32_t reflectionDepth;
};

// The entry of a free polygon (entry 20).
struct VPolygonParam {
    std::uint32_t flags;  // kFreePolygon… bits and the surface flags 0x700
    std::int32_t transparency;
    std::uint32_t colours[2];
    ImageBufferInfo* texture;  // null: untextured
    ImageBufferInfo* companion;
    std::uint32_t mapping[2];
    // Free mode.
    std::uint32_t count;
    const float* vertices;               // 16 bytes apart (x, y, z)
    const float* textureCoordinates;     // u, v per vertex, or null
    const std::uint32_t* vertexColours;  // a pair per vertex, or null
    // Image mode.
    float position[3];
    float anchor[2];
    std::uint32_t pointCount;  // below 3: the texture's four corners
    const float* points;       // x, y in texture pixels, also the texture coordinates
    const std::uint32_t* pointColours;
    const float* matrix;  // 3 × 4 floats, or null
};
constexpr std::uint32_t kFreePolygonDepth = 0x04;    // test and write the Z buffer
constexpr std::uint32_t kFreePolygonImage = 0x10;    // image mode
constexpr std::uint32_t kFreePolygonFlat = 0x20;     // every vertex at the screen distance
constexpr std::uint32_t kFreePolygonCentred = 0x40;  // coordinates relative to the projection centre
constexpr std::uint32_t kFreePolygonSurfaceFlags = 0x700;

struct VRenderOperations {
    std::int32_t (*destroy)(VRenderContext*);
    std::int32_t (*setTarget)(VRenderContext*, ImageBufferInfo* target, const ImageRect* clip,
                              ImageBufferInfo* depth, const float* screenPosition);
    std::int32_t (*copyWithClipRect)(VRenderContext* destination, VRenderContext* source,
                                     const ImageRect* rect);
    const float* (*getScreenPosition)(VRenderContext*);
    ImageDrawContext* (*getDrawContext)(VRenderContext*);
    std::uint32_t (*getRenderFunctionFlags)(VRenderContext*);
    std::int32_t (*setRenderFunctionFlags)(VRenderContext*, std::uint32_t flags);
    std::int32_t (*setViewMatrix)(VRenderContext*, const float* matrix, const float* translation,
                                  const float* scale);
    std::int32_t (*transformVertices)(VRenderContext*, float* destination, const float* source,
                                      std::uint32_t count);
    std::int32_t (*setZClipRange)(VRenderContext*, float nearZ, float farZ);
    std::int32_t (*setEnvironmentMap)(VRenderContext*, const float* matrix,
                                      ImageBufferInfo* const (*textures)[2]);
    std::int32_t (*setLightEntries)(VRenderContext*, std::uint32_t ignored, std::uint32_t count,
                                    const VLightRecord* lights);
    V3DPolygonEntry* (*buildPolygonList)(VRenderContext*, TZKStackHeap heap,
                                         const V3DRenderPrimitive* primitive);
    V3DPolygonEntry* (*clipLightProject)(VRenderContext*, TZKStackHeap heap, V3DPolygonEntry* entry);
    std::int32_t (*modulateColors)(VRenderContext*, V3DPolygonEntry* entry, const std::uint32_t* colours,
                                   std::int32_t transparency);
    std::int32_t (*getScreenBounds)(VRenderContext*, ImageRect* out, V3DPolygonEntry* const* entries,
                                    std::uint32_t count);
    std::int32_t (*lightVertices)(VRenderContext*, const V3DSurfaceAttribute* surface, const float* normals,
                                  const float* positions, std::uint32_t* colours, std::uint32_t count);
    std::int32_t (*projectVertices)(VRenderContext*, float* points, const float* positions,
                                    std::uint32_t count);
    std::int32_t (*preparePolygons)(VRenderContext*, V3DPolygonEntry** entries, std::uint32_t count,
                                    std::uint32_t sortFlags);
    std::int32_t (*preparePrimitive)(VRenderContext*, V3DPolygonEntry* entry);
    std::int32_t (*preparePolygon)(VRenderContext*, const VPolygonParam* param);
    std::int32_t (*drawPrepared)(VRenderContext*);
    std::int32_t (*setRayPassSettings)(VRenderContext*, const VRayPassSettings* settings);
    std::int32_t (*buildRayPlaneLists)(VRenderContext*, TZKStackHeap heap, V3DPolygonEntry* const* shadowing,
                                       std::uint32_t shadowingCount, V3DPolygonEntry* const* reflecting,
                                       std::uint32_t reflectingCount, V3DPolygonEntry* const* global,
                                       std::uint32_t globalCount);
    V3DPolygonEntry* (*buildRayPolygonList)(VRenderContext*, TZKStackHeap heap,
                                            const V3DRenderPrimitive* primitive, std::uint32_t* listFlags);
    std::int32_t (*setRayPassRect)(VRenderContext*, const ImageRect* rect);
    std::int32_t (*runRayPass)(VRenderContext*, VRenderContext* source);
    std::int32_t (*abortRayPass)(VRenderContext*);
    std::int32_t (*getRayPassCount)(VRenderContext*, std::uint32_t* out);
};

// The span routines that preparing a primitive installs for its span loop.
using SpanGenerator = void (*)(VRenderContext*, std::int32_t count);
using SpanWriter = void (*)(VRenderContext*);
using SpanEdge = void (*)(VRenderContext*);
struct VSpanRoutines {
    SpanGenerator generator;
    SpanWriter writer;
    SpanEdge edge;  // or null
};

// What the generator leaves for the writer: pixels in pairs from an even column. T is the
// per-channel transparency of what lies behind (0 opaque), C the colour added over it, z the depth.
struct VAttributePair {
    std::uint32_t transparency[2];
    std::uint32_t colour[2];
    float depth[2];
};
static_assert(sizeof(VAttributePair) == 24);

// A texture as the span routines read it.
struct VTextureState {
    ImageBufferInfo description;
    std::uint8_t** rowTable;
    std::int32_t widthMask, heightMask;
    std::uint8_t* pixels;
    bool alpha;  // the format has the alpha flag
};

// One row's span as the loop hands it to the routines.
struct VSpanState {
    std::int32_t left, leftEven, right, pairEnd;  // pairEnd: (right + 1) rounded down to even, plus 2
    std::uint32_t leftFraction, rightFraction;
    std::int32_t y;
    std::int32_t colourStart[2][3];  // blue, green, red in 9.7 fixed point, per colour of the pair
    std::int32_t colourStep[2][3];
    std::uint32_t* targetRow;
    float* depthRow;  // the Z buffer's row, or the column buffer
};

// Everything preparing a primitive computes for its drawing.
struct VDrawingState {
    ImageBufferInfo target;
    ImageBufferInfo depth;  // the Z buffer, or the column buffer with a pitch of 0
    bool hasDepth;
    VTextureState texture;
    VTextureState companion;
    std::int32_t transparency;
    std::uint32_t surfaceFlags;  // with 0x20000 added when there is no Z buffer
    std::int32_t companionWeight;
    std::uint8_t sourceWeight[256];       // v × (256 − t) / 256, of a constant transparency t
    std::uint8_t destinationWeight[256];  // v × t / 256
    bool whiteVertices;                   // every first colour 0x00FFFFFF and every second 0
    float fogScale;                       // the plane's fog scale × 256; 0 no fog
    std::uint16_t fogColour[4];
    // The depth function q(x, y) at column 0 of the current row, its steps, and K: z = K / q.
    double q, qStepX, qStepY, depthConstant;
    // The texture numerators at column 0 of the current row and their steps; u = s r / q.
    double s, sStepX, sStepY, t, tStepX, tStepY, axisReciprocal;
    float texelScale;
    V3DPolygonEntry* mesh;
    std::int32_t kind;
    void* spans;  // the span list of the primitive being drawn
    VSpanState span;
};

struct VRenderContext {
    VRenderOperations operations;
    bool sseForm;  // the drawing stage's SSE form, chosen when the target is bound
    VSpanRoutines spanRoutines;
    ImageDrawContext draw;

    alignas(16) float viewMatrix[12];
    float viewTranslation[4];
    float projectionCentre[2];
    float screenDistance;
    float screenPosition[3];
    std::uint32_t renderFunctionFlags;
    std::uint32_t surfaceFlagMask;
    std::uint32_t forcedSurfaceFlags;
    float nearZ;
    float farZ;
    float environmentMatrix[12];
    ImageBufferInfo* environmentTextures[3][2];

    std::uint16_t ambientSum[3];
    std::uint32_t directionalCount;
    VDirectionalLight* directionalLights;
    std::uint32_t pointCount;
    VPointLight* pointLights;
    bool sharedLights;  // the tables belong to the context this one was copied from
    std::uint16_t fogColour[3];
    float fogScale;  // 256 / fog range
    float fogStart;

    VRayPassSettings raySettings;
    float shadowRangeReciprocal;

    std::int32_t* sortKeys;
    std::uint32_t sortKeyCapacity;

    float* columnBuffer;       // width × 4 + 64 bytes, 16-byte aligned
    TZKStackHeap scratchHeap;  // of entry 20, made on its first use
    V3DSurfaceAttribute freeSurface;
    V3DRenderPrimitive freePrimitive;

    VDrawingState drawing;
    std::uint32_t rayAbort;  // read and written atomically
    std::uint32_t rayPassCount;

    VAttributePair* attributes;  // (width + 16) × 12 bytes
    std::uint32_t* rowClaims;    // (height + 16) words, claimed atomically
    ImageRect passRect;
};

// The embedded 2D context's owner.
inline VRenderContext* RenderContextOf(ImageDrawContext* draw) {
    return reinterpret_cast<VRenderContext*>(reinterpret_cast<std::uint8_t*>(draw) -
                                             offsetof(VRenderContext, draw));
}
