/*
 * Chooses between decoding whole, copying and streaming by comparing the sample count with the
 * threshold and four times it.
 */
#include "script/objects/visual/resource/sound_load_mode.h"

std::int32_t NormalizeStreamingThreshold(std::int32_t threshold) {
    return threshold < 0 ? kDefaultStreamingThreshold : threshold;
}

ZUBSoundStream::Mode ChooseSoundMode(std::int32_t threshold, bool sampleCountKnown, std::uint32_t sampleCount,
                                     std::uint64_t fileLength) {
    if (threshold <= 0 || !sampleCountKnown) return ZUBSoundStream::kStreamMemory;
    const std::uint64_t samples = sampleCount;
    // Widened to 64 bits so that four times the limit cannot overflow. A threshold of 100000
    // decodes 99999 samples whole and copies 399999.
    const std::uint64_t limit = static_cast<std::uint64_t>(threshold);
    if (samples < limit) return ZUBSoundStream::kNotStreaming;
    if (samples < 4 * limit) return ZUBSoundStream::kStreamMemory;
    return fileLength < kSmallSoundFileBytes ? ZUBSoundStream::kStreamMemory : ZUBSoundStream::kStreamFile;
}
