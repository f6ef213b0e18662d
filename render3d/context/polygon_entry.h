// The records of the 3D pipeline: the surface attributes a primitive is drawn with, the
// render-ready primitive in view space (x right, y down, z away from the eye at the origin) and
// the polygon entry that the pipeline builds from it in the caller's stack heap.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// Surface flag bits.
constexpr std::uint32_t kSurfaceLit = 0x000000FF;     // any bit: lit
constexpr std::uint32_t kSurfacePixelLight = 0x04;    // per-pixel lighting (the SSE pipeline)
constexpr std::uint32_t kSurfaceLightTexture = 0x02;  // with 0x04: the texture takes the light
constexpr std::uint32_t kSurfaceShadows = 0x10;       // receives shadow rays
constexpr std::uint32_t kSurfaceReflects = 0x20;      // reflection rays
constexpr std::uint32_t kSurfaceSeeThrough = 0x40;    // refraction rays
constexpr std::uint32_t kSurfaceRayFeatures = 0x70;   // the three ray features
constexpr std::uint32_t kSurfaceWrap = 0x100;         // texture coordinates repeat
constexpr std::uint32_t kSurfaceAlphaTest = 0x200;    // texel alpha tested, not blended
constexpr std::uint32_t kSurfaceBilinear = 0x400;     // bilinear texture filtering
constexpr std::uint32_t kSurfaceTextured = 0x1000;
constexpr std::uint32_t kSurfaceEnvironment = 0x2000;         // environment-mapped by the surface's textures
constexpr std::uint32_t kSurfaceContextEnvironment = 0x4000;  // … by the context's textures
constexpr std::uint32_t kSurfaceOneSided = 0x10000;
constexpr std::uint32_t kSurfaceNoDepth = 0x20000;        // no depth test or write
constexpr std::uint32_t kSurfaceDepthReadOnly = 0x40000;  // depth tested, the Z buffer not written

// Primitive kinds and flags.
constexpr std::uint32_t kPrimitiveNormals = 0x01;  // per-vertex normals
constexpr std::uint32_t kPrimitiveTexture = 0x02;  // texture coordinates
constexpr std::uint32_t kPrimitiveColours = 0x04;  // per-vertex colour pairs
constexpr std::uint32_t kPrimitiveMesh = 0x10;
constexpr std::uint32_t kPrimitiveImage = 256;  // the whole kind word
constexpr std::uint32_t kPrimitivePlane = 10;   // the whole kind word

// Transparency: 0 opaque .. 256 invisible.
constexpr std::int32_t kInvisible = 256;

struct V3DSurfaceAttribute {
    std::uint32_t flags;
    std::uint32_t reserved;
    std::uint32_t colours[2];  // default vertex colour pair (BGRA words)
    ImageBufferInfo* texture;
    ImageBufferInfo* companion;
    float mipDistance;  // beyond this depth the far textures are used
    std::int32_t mipLevel;
    ImageBufferInfo* farTexture;
    ImageBufferInfo* farCompanion;
    std::uint32_t mapping[2];  // the second weights the companion: max(256 − w, 0) / 256
    std::int32_t ambientLevel;
    std::int32_t diffuseFactor;
    std::int32_t specularFactor;
    std::int32_t specularSharpness;
    std::int32_t transparency;
    std::int32_t angleTransparency;
    std::uint32_t baseColours[2];
    std::uint32_t rayValues[2];
    ImageBufferInfo* environment[3][2];  // the surface's own environment texture pairs
};

// A vertex of a polygon primitive: position and normal (three floats each), then texture
// coordinates (u, v) or a colour pair.
struct V3DPrimitiveVertex {
    const float* position;
    const float* normal;
    union {
        float uv[2];
        std::uint32_t colours[2];
    };
};

struct V3DRenderPrimitive {
    std::uint32_t kind;  // kPrimitiveMesh set, kPrimitiveImage, kPrimitivePlane, else a polygon; plus flags
    const V3DSurfaceAttribute* surface;
    std::uint32_t count;                 // vertices of a polygon or a mesh
    const V3DPrimitiveVertex* vertices;  // polygon
    struct {
        const float* positions;      // 16 bytes apart
        const float* normals;        // 16 bytes apart
        const std::uint32_t* pairs;  // 8 bytes per vertex: texture coordinates or a colour pair
        // Size in bytes, face count, then per face its vertex count n and n indices.
        const std::uint32_t* faces;
    } mesh;
    struct {
        const float* position;  // three floats
        const float* scale;     // horizontal, vertical
        float hotSpot[2];       // in texture pixels
        std::int32_t transparency;
        float angle;               // radians
        ImageBufferInfo* texture;  // null: the surface's texture
    } image;
    struct {
        const float* point;
        const float* firstAxis;
        const float* secondAxis;
        float fogScale;  // the fog is complete at depth 1 / fog scale; 0 no fog
        std::uint32_t fogColour;
    } plane;
};

// One built primitive. The kind's own part is filled for that kind only.
struct V3DPolygonEntry {
    std::uint32_t kind;
    std::int32_t transparency;
    const V3DSurfaceAttribute* surface;
    std::uint32_t surfaceFlags;  // effective: (surface flags & mask) | forced; 0 for a plane

    // Polygon and plane.
    ImageBufferInfo* texture;
    ImageBufferInfo* companion;
    std::uint32_t mapping[2];
    float origin[4];  // the texture frame: the plane point O + u U + v V shows texel (u, v)
    float uAxis[4];
    float vAxis[4];
    float fogScale;
    std::uint32_t fogColour;

    // Mesh.
    float boxMinimum[4];
    float boxMaximum[4];
    std::uint32_t* faces;       // the face block, reordered by the depth ordering
    float* textureCoordinates;  // two floats per vertex, or null
    float radius;

    // Image primitive.
    float angle;
    float screenPosition[2];
    float projectedScale[2];
    float hotSpot[2];

    // Common tail.
    float normal[3];  // unit length
    float d;          // n·p + d = 0 on the plane
    float centroid[3];
    std::uint32_t vertexCount;
    float* positions;  // 16 bytes apart, w = 0
    float* normals;    // 16 bytes apart, or null
    std::uint32_t screenCount;
    float* screenPoints;     // x, y pairs
    std::uint32_t* colours;  // two words per vertex: factor, added colour
};
