/*
 * Builds the band layout for one transform degree and expands packed weight codes into a gain for
 * each position. Select has to succeed before BuildWeightCurve, which takes its size and band
 * centres from the degree stored last.
 */
#include "sound/codec/zub_transform_degree.h"

#include <cmath>

#include "codec/transform/rotations.h"

namespace {

constexpr std::int32_t kBandOffsets[kZUBBandCount] = {-6, -6, -5, -4, -3, -2, -1};
// Positions 15, 31, ... carry the emphasis.
constexpr std::int32_t kEmphasisStep = 16;

}  // namespace

float ZUBBandWeight(std::uint32_t field) {
    // Field 15 weighs 1.0 and every two steps halve it: 13 gives 2.0, 17 gives 0.5.
    return static_cast<float>(std::exp2(-(static_cast<double>(field) - 15.0) / 2.0));
}

bool ZUBTransformDegree::Select(std::int32_t m) {
    if (m == degree_) return true;
    // Cleared first, so that after a failure the old degree is rebuilt instead of being taken as
    // current.
    degree_ = -1;
    if (!CreateRotationTable(m, &rotation_)) return false;
    double sum = 0;
    for (std::int32_t k = 0; k < kZUBBandCount; ++k) {
        // For m = 8 the widths are 4, 4, 8, 16, 32, 64, 128 and the centres 2, 6, 12, 24, 48, 96,
        // 192.
        widths_[k] = 1u << (m + kBandOffsets[k]);
        centres_[k] = sum + widths_[k] / 2.0;
        sum += widths_[k];
    }
    degree_ = m;
    return true;
}

void ZUBTransformDegree::BuildWeightCurve(std::uint32_t weightCode, float* curve) const {
    float weights[kZUBBandCount];
    for (std::int32_t k = 0; k < kZUBBandCount - 1; ++k)
        weights[k] = ZUBBandWeight(weightCode >> (5 * k) & 31);
    weights[kZUBBandCount - 1] = 1.0f;
    const std::int32_t size = GetSize();
    std::int32_t band = 0;
    // Positions and centres both rise, so band never has to move back.
    for (std::int32_t p = 0; p < size; ++p) {
        while (band < kZUBBandCount && p >= centres_[band]) ++band;
        if (band == 0) {
            curve[p] = weights[0];
        } else if (band == kZUBBandCount) {
            curve[p] = 1.0f;
        } else {
            const double from = centres_[band - 1], to = centres_[band];
            const double t = (p - from) / (to - from);
            curve[p] = static_cast<float>(weights[band - 1] + (weights[band] - weights[band - 1]) * t);
        }
    }
    const float emphasis = static_cast<float>((weightCode >> 30) + 2) / 2.0f;
    if (size > 15)
        for (std::int32_t p = kEmphasisStep - 1; p < size; p += kEmphasisStep) curve[p] *= emphasis;
}
