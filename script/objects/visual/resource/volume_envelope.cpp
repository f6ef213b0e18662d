/*
 * Evaluates a volume curve by finding the segment that holds the progress, rescaling the progress
 * to 0-1 within it and summing its four weighted points.
 */
#include "script/objects/visual/resource/volume_envelope.h"

#include <cassert>

namespace {

VFloatPoint Weighted(const VFloatPoint& point, double weight) {
    return {static_cast<float>(point.x * weight), static_cast<float>(point.y * weight)};
}

}  // namespace

// Each segment after the first adds three points: 4 to 6 points make one, 7 make two.
std::int32_t CountEnvelopeSegments(std::int32_t count) {
    return count < kEnvelopeMinimumPoints ? 0 : (count - 1) / 3;
}

VFloatPoint EvaluateVolumeEnvelope(const VFloatPoint* points, std::int32_t count, std::int32_t progress) {
    const std::int32_t segments = CountEnvelopeSegments(count);
    assert(segments > 0);
    const double t = progress / 65536.0;
    std::int32_t index = 0;
    for (std::int32_t j = 1; j < segments; ++j) {
        // A progress exactly on a joint stays in the earlier segment. With two segments, t = 0.75
        // gives index 1 and u = 0.5.
        if (static_cast<double>(j) / segments < t) ++index;
    }
    const double u = segments * (t - static_cast<double>(index) / segments);
    const double v = 1.0 - u;
    const VFloatPoint* p = points + 3 * index;
    const VFloatPoint terms[] = {Weighted(p[0], v * v * v), Weighted(p[1], 3.0 * u * v * v),
                                 Weighted(p[2], 3.0 * u * u * v), Weighted(p[3], u * u * u)};
    VFloatPoint sum = terms[0];
    for (int k = 1; k < 4; ++k) {
        sum.x += terms[k].x;
        sum.y += terms[k].y;
    }
    return sum;
}
