// The sample arithmetic of the mixer: frame counts between two rates, conversion of PCM data to
// another format and rate, mixing frames into a mix buffer with a volume, silence, and re-mixing
// frames already mixed when their volume changes. PCM of 1 or 2 channels and 8 or 16 bits; 8-bit
// samples are unsigned with 128 as zero, 16-bit samples signed. Each routine returns 0, or 3 when
// a format is not one of these (or has no rate).
#pragma once
#include <cstdint>

#include "sound/mix/wave_format.h"

constexpr std::int32_t kMixBadFormat = 3;

enum SampleCountDirection : std::int32_t {
    kOutputToInputFrames = 0,  // the input frames that the output frames need (rounded up)
    kInputToOutputFrames = 1,  // the output frames that the input frames give (rounded down)
};

// A frame count converted between the two formats' rates; a non-zero count never becomes 0. A
// format without a rate gives 0, and a result beyond 32 bits is held at 0xFFFFFFFF.
std::uint32_t ConvertSampleCount(const WaveFormat& output, const WaveFormat& input, std::uint32_t count,
                                 std::int32_t direction);

// Writes `frames` output frames made from ceil(frames × input rate / output rate) input frames.
std::int32_t ConvertSamples(const WaveFormat& output, void* outputData, const WaveFormat& input,
                            const void* inputData, std::uint32_t frames);

// Volumes point to a left and a right float.

// Adds the frames to the mix buffer with the left and right volume (a mono format uses the left),
// saturating. Volumes act in steps of four significant binary digits and never amplify.
std::int32_t MixSamples(const WaveFormat& format, void* mix, const void* frames, const float* volume,
                        std::uint32_t count);

std::int32_t FillSilence(const WaveFormat& format, void* buffer, std::uint32_t count);

// The frames were mixed into the buffer with the old volume; afterwards they count with the new one.
std::int32_t RemixSamples(const WaveFormat& format, void* mix, const void* frames, const float* newVolume,
                          const float* oldVolume, std::uint32_t count);

// A volume as the mixing law uses it: 16.16 fixed point, four significant binary digits, at most
// one, negative for a negative volume.
std::int32_t MixVolumeFixed(float volume);
