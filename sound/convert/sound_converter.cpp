/*
 * Sizes and drives conversion in whole units, leaving the decoding itself to the virtual methods.
 */
#include "sound/convert/sound_converter.h"

#include <algorithm>

std::uint32_t VSoundConverter::SourceBytesFor(std::uint32_t pcmBytes) const {
    const std::uint64_t unitOutput = std::uint64_t{unitFrames_} * output_.blockAlign;
    // Rounds up to whole units: with blocks of 256 bytes giving 1010, a request for 2000 needs
    // 512. The 64-bit product is capped rather than wrapped.
    const std::uint64_t bytes = (pcmBytes + unitOutput - 1) / unitOutput * unitBytes_;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::uint32_t VSoundConverter::PcmBytesFor(std::uint32_t sourceBytes) const {
    const std::uint64_t bytes = std::uint64_t{sourceBytes / unitBytes_} * unitFrames_ * output_.blockAlign;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::uint32_t VSoundConverter::Convert(const std::uint8_t* input, std::uint32_t inputBytes,
                                       std::uint32_t* used, std::uint8_t* output, std::uint32_t capacity,
                                       bool end) {
    const std::uint32_t unitOutput = unitFrames_ * output_.blockAlign;
    const std::uint32_t units = std::min(inputBytes / unitBytes_, capacity / unitOutput);
    if (units != 0) DecodeUnits(input, units, output);
    *used = units * unitBytes_;
    std::uint32_t written = units * unitOutput;
    const std::uint32_t rest = inputBytes - *used;
    // Room for a full unit is required because a partial one may fill nearly that much. Without it
    // the rest stays out of *used, so the caller can offer it again.
    if (end && rest != 0 && rest < unitBytes_ && capacity - written >= unitOutput) {
        written += DecodePartial(input + *used, rest, output + written) * output_.blockAlign;
        *used = inputBytes;
    }
    return written;
}
