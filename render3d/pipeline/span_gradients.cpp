/*
 * Intersects the viewing ray of a pixel, (x - cx, y - cy, screenDistance), with a polygon's plane
 * and stores the result in ctx->drawing as start values and steps. Both functions take the first
 * row of a finished span list, so clipping has to run before them. They fill the same fields, so
 * one primitive must be drawn before the next is set up.
 */
#include "render3d/pipeline/span_gradients.h"

#include <bit>
#include <cmath>

namespace {

constexpr std::uint32_t kFrameLimitBits = 0x70000000;  // 2^97
constexpr float kAxisLimit = 0x1p-24f;

using Vector = double[3];

void Cross(Vector out, const Vector a, const Vector b) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

std::int32_t SetUpPerspectiveTexture(VRenderContext* ctx, const float* origin, const float* uAxis,
                                     const float* vAxis, std::int32_t firstRow) {
    VDrawingState& state = ctx->drawing;
    // N in single precision, as the frame's own floats give it.
    const float nf[3] = {uAxis[1] * vAxis[2] - uAxis[2] * vAxis[1], uAxis[2] * vAxis[0] - uAxis[0] * vAxis[2],
                         uAxis[0] * vAxis[1] - uAxis[1] * vAxis[0]};
    const Vector n = {nf[0], nf[1], nf[2]};
    const Vector o = {origin[0], origin[1], origin[2]};
    const Vector u = {uAxis[0], uAxis[1], uAxis[2]};
    const Vector v = {vAxis[0], vAxis[1], vAxis[2]};
    const double d = o[0] * n[0] + o[1] * n[1] + o[2] * n[2];
    // With the sign bit masked off, float bits compare in order of magnitude, and infinity and NaN
    // also land above the limit.
    if ((std::bit_cast<std::uint32_t>(static_cast<float>(d)) & 0x7FFFFFFF) >= kFrameLimitBits)
        return kTextureFrameDegenerate;
    const float ax = std::fabs(nf[0]), ay = std::fabs(nf[1]), az = std::fabs(nf[2]);
    // Picks the largest component of N, since the coordinates are divided by it: N = (0.2, 0.9,
    // 0.3) gives k = 1. When all three are equal, z is kept.
    int k = 2;
    if (ax > ay && ax >= az) {
        k = 0;
    } else if (ay >= ax && ay > az) {
        k = 1;
    }
    if (k != 2 && std::fabs(nf[k]) <= kAxisLimit) k = 2;
    state.axisReciprocal = 1.0 / n[k];

    const double cx = ctx->projectionCentre[0];
    const double cy = ctx->projectionCentre[1];
    const double f = ctx->screenDistance;
    const auto q = [&](double x, double y) { return n[0] * (x - cx) + n[1] * (y - cy) + n[2] * f; };
    Vector ov, uo;
    Cross(ov, o, v);
    Cross(uo, u, o);
    // s = D (R × V)_k − q (O × V)_k and t = D (U × R)_k − q (U × O)_k, linear in x and y.
    const auto s = [&](double x, double y) {
        const Vector r = {x - cx, y - cy, f};
        Vector rv;
        Cross(rv, r, v);
        return d * rv[k] - q(x, y) * ov[k];
    };
    const auto t = [&](double x, double y) {
        const Vector r = {x - cx, y - cy, f};
        Vector ur;
        Cross(ur, u, r);
        return d * ur[k] - q(x, y) * uo[k];
    };
    const double y0 = firstRow;
    state.q = q(0, y0);
    state.qStepX = n[0];
    state.qStepY = n[1];
    state.depthConstant = d * f;
    state.s = s(0, y0);
    // s and t are linear in x and y, so the difference between neighbouring pixels is the step for
    // the whole plane.
    state.sStepX = s(1, y0) - state.s;
    state.sStepY = s(0, y0 + 1) - state.s;
    state.t = t(0, y0);
    state.tStepX = t(1, y0) - state.t;
    state.tStepY = t(0, y0 + 1) - state.t;
    return 0;
}

void SetUpDepthPlane(VRenderContext* ctx, const float* normal, float d, std::int32_t firstRow) {
    VDrawingState& state = ctx->drawing;
    const double cx = ctx->projectionCentre[0];
    const double cy = ctx->projectionCentre[1];
    const double f = ctx->screenDistance;
    state.q = normal[0] * -cx + normal[1] * (firstRow - cy) + normal[2] * f;
    state.qStepX = normal[0];
    state.qStepY = normal[1];
    // From n·p + d = 0 the depth is -d f / q. For the plane z = 5, n = (0, 0, 1), d = -5 and f =
    // 100 give q = 100, constant 500 and depth 5.
    state.depthConstant = -double{d} * f;
    state.s = state.sStepX = state.sStepY = 0;
    state.t = state.tStepX = state.tStepY = 0;
}
