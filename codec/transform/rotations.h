// The rotation ladders of the sound coding's lapped transform, and pair butterflies.
#pragma once
#include <cstdint>

#include "foundation/object/heap_block.h"

// Fills the table with levels of 7 (sine, cosine) float pairs (16 floats a level) for a transform
// of 2^n points (level l belongs to the stride 2 * 8^l): false when memory cannot be had.
bool CreateRotationTable(std::int32_t n, VHeapBlock<float>* table);
// The number of levels CreateRotationTable makes for 2^n points.
std::int32_t GetRotationLevelCount(std::int32_t n);

// Apply the ladders to 2^n floats in place (n >= 4); the inverse undoes the forward.
void RotateStagesForward(float* x, const float* table, std::int32_t n);
void RotateStagesInverse(float* x, const float* table, std::int32_t n);

// (a, b) = (p[t * stride], q[t * stride]) becomes (a cos - b sin, a sin + b cos).
void RotatePairs(float* p, float* q, float sine, float cosine, std::int32_t stride, std::int32_t count);
// (x_i, x_{i+1}) becomes (x_i + x_{i+1}, x_i - x_{i+1}) for even i < 2^n; Half multiplies by 0.5.
void SumDiffPairs(float* x, std::int32_t n);
void SumDiffPairsHalf(float* x, std::int32_t n);
// out_i = x_i + y_{i+1}, out_{i+1} = x_i - y_{i+1} for even i < 2^n.
void InterleaveSumDiff(float* out, const float* x, const float* y, std::int32_t n);
// The same halved; note the argument order (y before x).
void InterleaveSumDiffHalf(float* out, const float* y, const float* x, std::int32_t n);
