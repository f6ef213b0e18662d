/*
 * Cuts a polygon in one pass over its edges, writing positions, normals and colours at a shared
 * output index so that the three arrays stay parallel. CrossesNear uses the same comparison, so
 * when it returns false, clipping would only copy the vertices in their order.
 */
#include "render3d/pipeline/near_clip.h"

#include <algorithm>
#include <cstring>

#include "foundation/system/processor.h"
#include "render3d/math/vector_math_routines.h"

namespace {

std::uint32_t MixColour(std::uint32_t a, std::uint32_t b, std::int32_t weight, bool mixAlpha) {
    std::uint32_t out = mixAlpha ? 0 : a & 0xFF000000u;
    for (int c = 0; c < (mixAlpha ? 4 : 3); ++c) {
        // A weight of 0 gives a and 256 gives b: bytes 16 and 48 at weight 128 give 32.
        const std::int32_t ca = (a >> (8 * c)) & 0xFF;
        const std::int32_t cb = (b >> (8 * c)) & 0xFF;
        out |= static_cast<std::uint32_t>(std::clamp(ca + ((weight * (cb - ca)) >> 8), 0, 255)) << (8 * c);
    }
    return out;
}

}  // namespace

bool CrossesNear(float nearZ, std::uint32_t count, const float* positions) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (positions[4 * i + 2] < nearZ) return true;
    return false;
}

std::uint32_t ClipPolygonNear(float nearZ, std::uint32_t count, const float* positions, const float* normals,
                              const std::uint32_t* colours, float* outPositions, float* outNormals,
                              std::uint32_t* outColours, bool mixAlpha) {
    std::uint32_t out = 0;
    for (std::uint32_t b = 0; b < count; ++b) {
        const std::uint32_t a = b == 0 ? count - 1 : b - 1;
        const float* pa = positions + 4 * a;
        const float* pb = positions + 4 * b;
        // Exactly one end is behind the plane, so the depths differ and the division is never by
        // zero. Depths 1 and 5 with near 2 give t = 0.25 and a colour weight of 64.
        if ((pa[2] < nearZ) != (pb[2] < nearZ)) {
            const float t = (nearZ - pa[2]) / (pb[2] - pa[2]);
            float* p = outPositions + 4 * out;
            p[0] = pa[0] + t * (pb[0] - pa[0]);
            p[1] = pa[1] + t * (pb[1] - pa[1]);
            p[2] = nearZ;
            p[3] = 0;
            if (normals != nullptr) {
                float* normal = outNormals + 4 * out;
                for (int k = 0; k < 3; ++k)
                    normal[k] = normals[4 * a + k] + t * (normals[4 * b + k] - normals[4 * a + k]);
                normal[3] = 0;
                Vector3Normalize(normal);
            }
            const std::int32_t weight = RoundFloatToInt(256 * t);
            for (int k = 0; k < 2; ++k)
                outColours[2 * out + k] = MixColour(colours[2 * a + k], colours[2 * b + k], weight, mixAlpha);
            ++out;
        }
        // Kept after the crossing point, so the outline's order holds. A triangle with one corner
        // behind comes out with four vertices, and one wholly behind with none.
        if (pb[2] >= nearZ) {
            std::memcpy(outPositions + 4 * out, pb, 16);
            if (normals != nullptr) std::memcpy(outNormals + 4 * out, normals + 4 * b, 16);
            outColours[2 * out] = colours[2 * b];
            outColours[2 * out + 1] = colours[2 * b + 1];
            ++out;
        }
    }
    return out;
}
