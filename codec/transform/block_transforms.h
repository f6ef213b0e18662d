// 8 x 8 block transforms of the lossy image coding (row-major floats, element [v][u] the
// coefficient of vertical frequency v and horizontal frequency u) and its colour transform.
#pragma once
#include <cstdint>

// The fast DCT of every row, then of every column. The pair with the inverse has a gain of 16.
void FastDCT8x8(float* block);
void FastInverseDCT8x8(float* block);

// The lapped transform of one block in place. The states carry each block's sums and
// differences to its right (horizontal) and lower (vertical) neighbours; the caller resets them
// per block row and column.
void LappedTransform8x8(float* block, float* horizontalState, float* verticalState);

// (blue, green, red) in planes 1, 2, 3 become (p, q, s) in the same planes.
void TransformColorPlanes(float* plane1, float* plane2, float* plane3, std::int32_t count);
