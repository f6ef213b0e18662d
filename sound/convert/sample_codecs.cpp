// Codings of one sample at a time: PCM of any width, floats, A-law and µ-law.
#include <cmath>
#include <cstring>

#include "sound/convert/sound_codecs.h"

namespace {

void Store16(std::uint8_t* at, std::int32_t value) {
    const auto narrow = static_cast<std::int16_t>(value);
    std::memcpy(at, &narrow, 2);
}

// Converters that take the first one or two channels of every frame.
class SampleConverter : public VSoundConverter {
protected:
    // A unit is one source frame with all its channels and gives one output frame. DecodePartial
    // is not overridden, so a frame cut short at the end yields no output.
    SampleConverter(const WaveFormat& output, std::uint16_t channels, std::uint32_t sampleBytes)
        : VSoundConverter(output, channels * sampleBytes, 1), sampleBytes_(sampleBytes) {}
    virtual std::int32_t Sample(const std::uint8_t* at) const = 0;
    void DecodeUnits(const std::uint8_t* input, std::uint32_t units, std::uint8_t* output) override {
        const std::uint32_t sides = output_.channels;
        for (std::uint32_t u = 0; u < units; ++u) {
            // Steps over every source channel while the inner loop reads only the output's: six
            // channels of 16 bits advance 12 bytes and use the first 4.
            const std::uint8_t* frame = input + std::size_t{u} * unitBytes_;
            for (std::uint32_t side = 0; side < sides; ++side) {
                Store16(output + (std::size_t{u} * sides + side) * 2, Sample(frame + side * sampleBytes_));
            }
        }
    }
    const std::uint32_t sampleBytes_;
};

// Integers wider than 16 bits lose their low bytes by truncation, without rounding or dither.
class LinearConverter final : public SampleConverter {
public:
    LinearConverter(const WaveFormat& output, std::uint16_t channels, std::uint32_t bytes, bool floating)
        : SampleConverter(output, channels, bytes), floating_(floating) {}

private:
    std::int32_t Sample(const std::uint8_t* at) const override {
        if (floating_) {
            double value;
            if (sampleBytes_ == 4) {
                float narrow;
                std::memcpy(&narrow, at, 4);
                value = narrow;
            } else {
                std::memcpy(&value, at, 8);
            }
            // Not a number is silence; the rest is held to the 16-bit range.
            if (!(value == value)) return 0;
            // Full scale 1.0 becomes 32768, one too many, and is held to 32767. The limits are
            // tested on the double, since converting one outside the integer's range is undefined.
            const double scaled = std::nearbyint(value * 32768.0);
            return scaled < -32768.0 ? -32768
                                     : (scaled > 32767.0 ? 32767 : static_cast<std::int32_t>(scaled));
        }
        // Unsigned bytes have their zero at 128: 0 gives -32768 and 255 gives 32512.
        if (sampleBytes_ == 1) return (at[0] - 128) << 8;
        // The top 16 bits of a little-endian signed sample.
        return static_cast<std::int16_t>(at[sampleBytes_ - 2] | at[sampleBytes_ - 1] << 8);
    }
    const bool floating_;
};

// Codes are stored inverted. The bias 0x84 is added before the shift and taken off after it, so
// 0xFF gives 0, 0x80 gives 32124 and 0x00 gives -32124.
std::int32_t ExpandMuLaw(std::uint8_t code) {
    const std::uint8_t u = static_cast<std::uint8_t>(~code);
    const std::int32_t magnitude = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
    return (u & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84;
}

// The XOR undoes the inversion of every other bit, and here a set top bit means positive, the
// reverse of the inverted µ-law code. Exponent 0 has no implied leading bit; the added 8 is half a
// step, so there is no exact zero: 0xD5 gives 8 and 0x55 gives -8.
std::int32_t ExpandALaw(std::uint8_t code) {
    const std::uint8_t a = code ^ 0x55;
    const int exponent = (a >> 4) & 7;
    std::int32_t magnitude = (a & 0x0F) << 4;
    magnitude = exponent == 0 ? magnitude + 8 : (magnitude + 0x108) << (exponent - 1);
    return (a & 0x80) != 0 ? magnitude : -magnitude;
}

// Expands all 256 codes once at construction, so each sample costs a single lookup.
class CompandedConverter final : public SampleConverter {
public:
    CompandedConverter(const WaveFormat& output, std::uint16_t channels, std::uint16_t law)
        : SampleConverter(output, channels, 1) {
        for (int code = 0; code < 256; ++code) {
            // Any law other than 6 is taken as µ-law; Open passes only 6 or 7.
            table_[code] = static_cast<std::int16_t>(law == 6 ? ExpandALaw(static_cast<std::uint8_t>(code))
                                                              : ExpandMuLaw(static_cast<std::uint8_t>(code)));
        }
    }

private:
    std::int32_t Sample(const std::uint8_t* at) const override { return table_[*at]; }
    std::int16_t table_[256];
};

}  // namespace

std::unique_ptr<VSoundConverter> MakeLinearConverter(const WaveFormat& output, std::uint16_t channels,
                                                     std::uint32_t bytes, bool floating) {
    return std::make_unique<LinearConverter>(output, channels, bytes, floating);
}

std::unique_ptr<VSoundConverter> MakeCompandedConverter(const WaveFormat& output, std::uint16_t channels,
                                                        std::uint16_t law) {
    return std::make_unique<CompandedConverter>(output, channels, law);
}
