// The fast DCT of 2^n floats (2 <= n <= 12) and its inverse.
//
// Forward: destination[k * stride] = y_k with y_0 = 1/2 sum x_i and
// y_k = sum_i x_i cos((2i + 1) k pi / (2N)); the source is read contiguously and serves as scratch;
// the work area holds N floats. Inverse: z_i = y_0 + sum_{k>=1} y_k cos((2i + 1) k pi / (2N)),
// y_k = source[k * stride], written contiguously, the source unchanged. The inverse of the forward
// transform is (N / 2) x. For n < 2 nothing is computed.
#pragma once
#include <cstdint>

void FastDCT(float* destination, std::int32_t stride, float* source, float* work, std::int32_t n);
void FastInverseDCT(float* destination, const float* source, std::int32_t stride, float* work,
                    std::int32_t n);

// The plain forms, which the dispatching calls above use on every processor.
void FastDCTFPU(float* destination, std::int32_t stride, float* source, float* work, std::int32_t n);
void FastInverseDCTFPU(float* destination, const float* source, std::int32_t stride, float* work,
                       std::int32_t n);
