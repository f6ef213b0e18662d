/*
 * Solves for the two axes that turn texture differences into positions on the plane, then steps
 * back from the first point to where texel (0, 0) lies. Both entry functions take the differences
 * along the edges from p0 to p1 and from p0 to p2, substitute for an edge without texture extent,
 * and hand the result and a reciprocal determinant to one shared solver. They differ in precision,
 * in the length of the substitute and in how a tiny determinant is treated.
 */
#include "render3d/pipeline/texture_frame.h"

#include <cmath>

namespace {
constexpr double kNoExtent = 0x1p-63;
constexpr double kTiny = 0x1p-125;
constexpr float kNoExtentSSE = 0x1p-24f;

// O, U, V from the edges' texture differences, E the reciprocal to scale by.
void FrameFromDifferences(float* origin, float* uAxis, float* vAxis, const float* p0, const float* p1,
                          const float* p2, const float* uv0, double du1, double dv1, double du2, double dv2,
                          double e) {
    // Inverts edge1 = du1 U + dv1 V and edge2 = du2 U + dv2 V by Cramer's rule, e standing for 1 /
    // (du1 dv2 - dv1 du2).
    for (int i = 0; i < 3; ++i) {
        const double edge1 = double{p1[i]} - p0[i];
        const double edge2 = double{p2[i]} - p0[i];
        uAxis[i] = static_cast<float>(e * (dv2 * edge1 - dv1 * edge2));
        vAxis[i] = static_cast<float>(e * (du1 * edge2 - du2 * edge1));
    }
    for (int i = 0; i < 3; ++i)
        origin[i] = static_cast<float>(p0[i] - (double{uv0[0]} * uAxis[i] + double{uv0[1]} * vAxis[i]));
    origin[3] = uAxis[3] = vAxis[3] = 0;
}
}  // namespace

void MakeTextureFrame(float* origin, float* uAxis, float* vAxis, const float* p0, const float* p1,
                      const float* p2, const float* uv0, const float* uv1, const float* uv2) {
    double du1 = double{uv1[0]} - uv0[0];
    double dv1 = double{uv1[1]} - uv0[1];
    double du2 = double{uv2[0]} - uv0[0];
    double dv2 = double{uv2[1]} - uv0[1];
    if (std::fabs(du1) <= kNoExtent && std::fabs(dv1) <= kNoExtent) {
        if (std::fabs(du2) > kTiny || std::fabs(dv2) > kTiny) {
            du1 = -dv2 / 8;
            dv1 = du2 / 8;
        } else {
            // The determinant becomes 1/64, so U = 64 × 0.125 × edge1 = 8 edge1, and V likewise
            // from edge2.
            du1 = 0.125;
            dv1 = 0;
            du2 = 0;
            dv2 = 0.125;
        }
    } else if (std::fabs(du2) <= kNoExtent && std::fabs(dv2) <= kNoExtent) {
        du2 = -dv1 / 8;
        dv2 = du1 / 8;
    }
    const double det = du1 * dv2 - dv1 * du2;
    // Parallel differences such as (1, 0) and (2, 0) give determinant 0; the factor 1 avoids the
    // division by zero.
    FrameFromDifferences(origin, uAxis, vAxis, p0, p1, p2, uv0, du1, dv1, du2, dv2,
                         std::fabs(det) > kTiny ? 1 / det : 1);
}

void MakeTextureFrameSSE(float* origin, float* uAxis, float* vAxis, const float* p0, const float* p1,
                         const float* p2, const float* uv0, const float* uv1, const float* uv2) {
    const float du1 = uv1[0] - uv0[0];
    const float dv1 = uv1[1] - uv0[1];
    const float du2 = uv2[0] - uv0[0];
    const float dv2 = uv2[1] - uv0[1];
    const auto degenerate = [](float du, float dv) {
        return std::fabs(du) < kNoExtentSSE && std::fabs(dv) < kNoExtentSSE;
    };
    const bool first = degenerate(du1, dv1);
    const bool second = degenerate(du2, dv2);
    if (first && second) {
        MakeTextureFrame(origin, uAxis, vAxis, p0, p1, p2, uv0, uv1, uv2);
        return;
    }
    double a1 = du1, b1 = dv1, a2 = du2, b2 = dv2;
    if (first) {
        // The other edge has a difference of at least 2^-24, so the length is not zero. For (3, 4)
        // the substitute is (-0.8, 0.6) and the determinant -5.
        const double length = std::sqrt(a2 * a2 + b2 * b2);
        a1 = -b2 / length;
        b1 = a2 / length;
    } else if (second) {
        const double length = std::sqrt(a1 * a1 + b1 * b1);
        a2 = -b1 / length;
        b2 = a1 / length;
    }
    FrameFromDifferences(origin, uAxis, vAxis, p0, p1, p2, uv0, a1, b1, a2, b2, 1 / (a1 * b2 - b1 * a2));
}
