// Conversions between milliseconds, samples and bytes of a source's stored format. PCM is counted
// directly; another coding asks its converter how many source bytes give so many 16-bit samples.
// Every conversion gives 0 without a format (or for a format that cannot be counted).
#pragma once
#include <cstdint>

#include "sound/mix/wave_format.h"

std::uint32_t MillisecondsToSamples(const WaveFormat* format, std::uint32_t milliseconds);
std::uint32_t SamplesToMilliseconds(const WaveFormat* format, std::uint32_t samples);
// `extra` holds the format's extra bytes (format->extraSize of them) or is null.
std::uint32_t SamplesToBytes(const WaveFormat* format, const std::uint8_t* extra, std::uint32_t samples);
std::uint32_t BytesToSamples(const WaveFormat* format, const std::uint8_t* extra, std::uint32_t bytes);
