// Conversion of sound data in other codings to 16-bit PCM that the mixing routines read: PCM of
// other widths and channel counts, float, A-law, µ-law, IMA and MS ADPCM, and the extensible
// format record naming PCM or float. The output has the source's rate, one channel for mono and
// two otherwise (the first two channels of a source with more).
#pragma once
#include <cstdint>
#include <memory>

#include "sound/mix/wave_format.h"

class VSoundConverter {
public:
    virtual ~VSoundConverter() = default;

    // A converter for the format and its extra bytes (format.extraSize of them); null when the
    // coding is unknown or the record does not describe data that can be decoded.
    static std::unique_ptr<VSoundConverter> Open(const WaveFormat& format, const std::uint8_t* extra);

    const WaveFormat& GetOutputFormat() const { return output_; }
    // Input bytes in whole units (a frame, or a block for ADPCM) that give at least pcmBytes.
    std::uint32_t SourceBytesFor(std::uint32_t pcmBytes) const;
    // Output bytes that the whole units of sourceBytes give.
    std::uint32_t PcmBytesFor(std::uint32_t sourceBytes) const;
    // Decodes whole units while input and room last; at the end of the data a partial ADPCM block
    // gives the samples it holds. *used receives the input bytes taken; returns the output bytes.
    std::uint32_t Convert(const std::uint8_t* input, std::uint32_t inputBytes, std::uint32_t* used,
                          std::uint8_t* output, std::uint32_t capacity, bool end);

protected:
    VSoundConverter(const WaveFormat& output, std::uint32_t unitBytes, std::uint32_t unitFrames)
        : output_(output), unitBytes_(unitBytes), unitFrames_(unitFrames) {}
    // Decodes `units` whole units into output frames (16-bit samples at any address).
    virtual void DecodeUnits(const std::uint8_t* input, std::uint32_t units, std::uint8_t* output) = 0;
    // Decodes a unit cut short (fewer than unitBytes); the frames written, at most a unit's.
    virtual std::uint32_t DecodePartial(const std::uint8_t* input, std::uint32_t bytes,
                                        std::uint8_t* output) {
        return 0;
    }

    const WaveFormat output_;
    const std::uint32_t unitBytes_;
    const std::uint32_t unitFrames_;
};
