// The cosine tables shared by the fast DCT and its inverse, built once and read-only afterwards.
#pragma once
#include <cstdint>

constexpr std::int32_t kMaxTransformDegree = 12;  // 4096 points

struct CosineTables {
    double c4;        // cos(pi / 4)
    double twoC4;     // 2 cos(pi / 4)
    float* t[12];     // t[k][j] = cos((2j + 1) pi / (4 * 2^k)), k = 1..11, 2^k entries
    float dct4[16];   // row i (sample), column j (frequency); column 0 halved
    float idct4[16];  // row j (frequency), column i (sample)
};

// Builds the tables on first use; safe from any thread.
const CosineTables& GetCosineTables();
// Builds the tables now (the library start calls it before any transform).
void InitializeCosineTables();
