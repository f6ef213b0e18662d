// How a sound file is held while it plays, chosen from its length in samples: short sounds are
// decoded whole, middling ones are copied into memory and decoded while they play, and long ones
// stream from the file unless the file is small enough to copy.
#pragma once
#include <cstdint>

#include "sound/stream/zub_sound_stream.h"

// The threshold that a negative one stands for, in samples.
inline constexpr std::int32_t kDefaultStreamingThreshold = 100000;
// Files below this many bytes are copied into memory even when their sound is long.
inline constexpr std::uint64_t kSmallSoundFileBytes = 0x40000;

// The threshold after the default was put in for a negative one.
std::int32_t NormalizeStreamingThreshold(std::int32_t threshold);
// The mode for a sound of sampleCount samples per channel (known only when the file's sound
// information was read) in a file of fileLength bytes, with a normalised threshold. A threshold
// of 0 always copies.
ZUBSoundStream::Mode ChooseSoundMode(std::int32_t threshold, bool sampleCountKnown, std::uint32_t sampleCount,
                                     std::uint64_t fileLength);
