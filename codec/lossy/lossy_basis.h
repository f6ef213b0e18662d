// The fixed-point constants of the lossy block steps, shared by their plain and vector forms.
#pragma once
#include <cstdint>

// kIDCTBasis[k][u]: cos((2k + 1) u pi / 16) scaled by 16384, for output sample k and frequency u.
inline constexpr std::int16_t kIDCTBasis[8][8] = {{16385, 16069, 15137, 13623, 11585, 9103, 6271, 3197},
                                                  {16385, 13623, 6271, -3196, -11585, -16069, -15137, -9102},
                                                  {16385, 9103, -6270, -16069, -11585, 3197, 15137, 13623},
                                                  {16385, 3197, -15137, -9102, 11585, 13623, -6270, -16069},
                                                  {16385, -3196, -15137, 9103, 11585, -13623, -6270, 16069},
                                                  {16385, -9102, -6270, 16069, -11585, -3196, 15137, -13623},
                                                  {16385, -13623, 6271, 3197, -11585, 16069, -15137, 9103},
                                                  {16385, -16069, 15137, -13623, 11585, -9102, 6271, -3196}};

// The rotations of the lapped stages, in units of 1/32768.
inline constexpr std::int32_t kLappedCosine[3] = {7931, 15103, 22236};
inline constexpr std::int32_t kLappedSine[3] = {31794, 29080, 24068};
