// The converters of each coding; sound_converter_open.cpp chooses among them.
#pragma once
#include <cstdint>
#include <memory>

#include "sound/convert/sound_converter.h"

// PCM whose samples are `bytes` wide (1 unsigned, 2 to 4 signed), or floats of 4 or 8 bytes.
std::unique_ptr<VSoundConverter> MakeLinearConverter(const WaveFormat& output, std::uint16_t channels,
                                                     std::uint32_t bytes, bool floating);
// A-law (law 6) or µ-law (law 7), 8 bits a sample.
std::unique_ptr<VSoundConverter> MakeCompandedConverter(const WaveFormat& output, std::uint16_t channels,
                                                        std::uint16_t law);
// ADPCM blocks of blockAlign bytes holding samplesPerBlock frames.
std::unique_ptr<VSoundConverter> MakeImaAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign,
                                                       std::uint32_t samplesPerBlock);
std::unique_ptr<VSoundConverter> MakeMsAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign,
                                                      std::uint32_t samplesPerBlock,
                                                      const std::int16_t* coefficients,
                                                      std::uint32_t coefficientCount);
