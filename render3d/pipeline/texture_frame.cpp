#include "render3d/pipeline/texture_frame.h"

#include <cmath>

namespace {
constexpr double kNoExtent = 0x1p-63;
constexpr double kTiny = 0x1p-125;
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
    const double e = std::fabs(det) > kTiny ? 1 / det : 1;
    for (int i = 0; i < 3; ++i) {
        const double edge1 = double{p1[i]} - p0[i];
        const double edge2 = double{p2[i]} - p0[i];
        const double u = e * (dv2 * edge1 - dv1 * edge2);
        const double v = e * (du1 * edge2 - du2 * edge1);
        uAxis[i] = static_cast<float>(u);
        vAxis[i] = static_cast<float>(v);
    }
    for (int i = 0; i < 3; ++i)
        origin[i] = static_cast<float>(p0[i] - (double{uv0[0]} * uAxis[i] + double{uv0[1]} * vAxis[i]));
    origin[3] = uAxis[3] = vAxis[3] = 0;
}
