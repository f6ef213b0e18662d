// The processor forms of mixing. The plain form scales a 16-bit sample in one product; the vector
// form (the one the SIMD processors run) takes the high half of the product with a quarter of the
// volume and doubles it twice with saturation, in groups of 8 samples, so it can differ in the
// last bits. Each form has a scalar reference; the vector form also has SSE2 rows giving the same
// samples.
#pragma once
#include <cstdint>

#include "sound/mix/wave_format.h"

enum class MixForm { kPlain, kVector };

// The form that the processor flags select now.
MixForm CurrentMixForm();

std::int32_t MixSamplesAs(const WaveFormat& format, void* mix, const void* frames, const float* volume,
                          std::uint32_t count, MixForm form, bool simd);

// Samples handled by the vector form's groups; the rest uses the plain rows.
constexpr std::uint32_t kMixGroupSamples = 8;

// Vector-form rows over whole groups of 8 samples. `left` and `right` are the 16.16 volumes
// (equal for mono).
void MixRowVector(std::int16_t* out, const std::int16_t* in, std::uint32_t groups, std::int32_t left,
                  std::int32_t right);
void MixRowVectorSse2(std::int16_t* out, const std::int16_t* in, std::uint32_t groups, std::int32_t left,
                      std::int32_t right);
void AddRowSaturated(std::int16_t* out, const std::int16_t* in, std::uint32_t samples);
void AddRowSaturatedSse2(std::int16_t* out, const std::int16_t* in, std::uint32_t samples);
