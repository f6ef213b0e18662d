/*
 * These conversions keep no state between calls. The time ones need only the sample rate. The byte
 * ones use the frame size for PCM and otherwise open a converter for that one call, going through
 * the size of its output.
 */
#include "sound/source/sample_units.h"

#include <memory>

#include "sound/convert/sound_converter.h"

namespace {

// Bytes per PCM frame; 0 when the format gives none.
std::uint32_t PcmFrameBytes(const WaveFormat& format) {
    // The division comes last and rounds down: 4-bit mono gives 4 * 1 / 8 = 0, which
    // BytesToSamples has to test before it divides.
    return std::uint32_t{format.bitsPerSample} * format.channels / 8;
}

}  // namespace

std::uint32_t MillisecondsToSamples(const WaveFormat* format, std::uint32_t milliseconds) {
    if (format == nullptr) return 0;
    // The product is 64-bit because at 44100 Hz a 32-bit one would overflow after about 97
    // seconds.
    return static_cast<std::uint32_t>(std::uint64_t{milliseconds} * format->samplesPerSec / 1000);
}

std::uint32_t SamplesToMilliseconds(const WaveFormat* format, std::uint32_t samples) {
    if (format == nullptr || format->samplesPerSec == 0) return 0;
    return static_cast<std::uint32_t>(std::uint64_t{samples} * 1000 / format->samplesPerSec);
}

std::uint32_t SamplesToBytes(const WaveFormat* format, const std::uint8_t* extra, std::uint32_t samples) {
    if (format == nullptr) return 0;
    if (format->formatTag == kWaveFormatPcm)
        return static_cast<std::uint32_t>(std::uint64_t{samples} * PcmFrameBytes(*format));
    const std::unique_ptr<VSoundConverter> converter = VSoundConverter::Open(*format, extra);
    if (!converter) return 0;
    const std::uint64_t pcmBytes = std::uint64_t{samples} * converter->GetOutputFormat().blockAlign;
    // The converter takes a 32-bit count, so a larger one gives 0 instead of a wrapped length.
    if (pcmBytes > 0xFFFFFFFFu) return 0;
    return converter->SourceBytesFor(static_cast<std::uint32_t>(pcmBytes));
}

std::uint32_t BytesToSamples(const WaveFormat* format, const std::uint8_t* extra, std::uint32_t bytes) {
    if (format == nullptr) return 0;
    if (format->formatTag == kWaveFormatPcm) {
        const std::uint32_t frame = PcmFrameBytes(*format);
        return frame != 0 ? bytes / frame : 0;
    }
    const std::unique_ptr<VSoundConverter> converter = VSoundConverter::Open(*format, extra);
    if (!converter) return 0;
    return converter->PcmBytesFor(bytes) / converter->GetOutputFormat().blockAlign;
}
