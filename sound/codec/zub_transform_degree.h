// The lapped transform's tables for one degree m (sub-blocks of M = 2^m samples): the rotation
// table of the ladders and the seven bands with their widths and centres. The band of index k is
// 2^(m + t_k) wide with t = (-6, -6, -5, -4, -3, -2, -1), so the bands tile the M positions.
//
// The weight curve that the decoder divides by and the encoder multiplies by is built here from
// a weight code: six 5-bit fields v_k give the band weights 2^(-(v_k - 15) / 2), the seventh band
// weighs 1.0, the curve runs linearly from each band's centre to the next, and bits 30-31 raise
// every 16th position (15, 31, ...) by (code + 2) / 2.
#pragma once
#include <cstdint>

#include "foundation/object/heap_block.h"

constexpr std::int32_t kZUBBandCount = 7;

class ZUBTransformDegree {
public:
    // Makes the tables of degree m when they are not those of m already: false without memory.
    bool Select(std::int32_t m);
    std::int32_t GetDegree() const { return degree_; }
    std::int32_t GetSize() const { return 1 << degree_; }
    const float* GetRotationTable() const { return rotation_.Get(); }
    const std::uint32_t* GetBandWidths() const { return widths_; }
    const double* GetBandCentres() const { return centres_; }

    // The weight curve of the code over the M positions.
    void BuildWeightCurve(std::uint32_t weightCode, float* curve) const;

private:
    std::int32_t degree_ = -1;
    VHeapBlock<float> rotation_;
    std::uint32_t widths_[kZUBBandCount] = {};
    double centres_[kZUBBandCount] = {};
};

// The band weight of a 5-bit field of a weight code.
float ZUBBandWeight(std::uint32_t field);
