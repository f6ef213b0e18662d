/*
 * Adds PCM frames into a mix buffer under a volume for each side, clamping the sums to the sample
 * range. MixSamplesAs checks the format, turns the float volumes into fixed point and leaves early
 * when both are zero. 8-bit data then takes a row of its own, and 16-bit stereo at full volume a
 * plain addition. Other 16-bit data runs through the vector arithmetic in whole groups if that
 * form is asked for, and the plain rows finish from the sample where the groups stopped.
 */
#include "sound/mix/mix_forms.h"

#include "foundation/system/processor.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mix/sample_access.h"

MixForm CurrentMixForm() {
    return (GetProcessorFlags() & kProcessorMMX) != 0 ? MixForm::kVector : MixForm::kPlain;
}

// A quarter of the volume is at most 0x4000 in size, so it fits the signed 16-bit lanes of the
// SSE2 row that must give the same samples. The shift drops bits that the doublings cannot
// restore: 1003 at 0x8000 gives 1003 × 8192 >> 16 = 125, then 500, where the plain rows give 501.
void MixRowVector(std::int16_t* out, const std::int16_t* in, std::uint32_t groups, std::int32_t left,
                  std::int32_t right) {
    const std::int32_t quarter[2] = {left >> 2, right >> 2};
    for (std::uint32_t i = 0; i < groups * kMixGroupSamples; ++i) {
        std::int32_t t = (in[i] * quarter[i & 1]) >> 16;
        t = Saturate16(t + t);
        // The clamp acts only for -32768 at volume -0x10000, where 8192 has become 16384 and now
        // 32768, held at 32767.
        t = Saturate16(t + t);
        out[i] = static_cast<std::int16_t>(Saturate16(out[i] + t));
    }
}

void AddRowSaturated(std::int16_t* out, const std::int16_t* in, std::uint32_t samples) {
    for (std::uint32_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(Saturate16(out[i] + in[i]));
}

namespace {

void Mix8(std::uint8_t* out, const std::uint8_t* in, std::size_t samples, int channels, std::int32_t left,
          std::int32_t right) {
    // Mono samples alternate between the two entries as well, so both must be equal.
    const std::int32_t volume[2] = {left, channels == 2 ? right : left};
    for (std::size_t i = 0; i < samples; ++i) {
        // Only the input loses its bias of 128, so the sum keeps the one already in the mix: 128
        // in the mix and 28 at 0x8000 give 128 + (-100 × 32768 >> 16) = 78.
        out[i] = static_cast<std::uint8_t>(Saturate8(out[i] + (((in[i] - 128) * volume[i & 1]) >> 16)));
    }
}

// The plain rows: a mono sample takes half the volume against a 15-bit shift, a stereo sample is
// halved before it meets the whole volume.
void Mix16MonoPlain(std::uint8_t* out, const std::uint8_t* in, std::size_t from, std::size_t samples,
                    std::int32_t volume) {
    // With half the volume, -32768 at -0x10000 makes a product of 2^30; the whole volume would
    // make 2^31, beyond 32 bits.
    const std::int32_t half = volume >> 1;
    for (std::size_t i = from; i < samples; ++i) {
        StoreSample16(out + 2 * i,
                      Saturate16(LoadSample16(out + 2 * i) + ((LoadSample16(in + 2 * i) * half) >> 15)));
    }
}

void Mix16StereoPlain(std::uint8_t* out, const std::uint8_t* in, std::size_t from, std::size_t samples,
                      std::int32_t left, std::int32_t right) {
    const std::int32_t volume[2] = {left, right};
    for (std::size_t i = from; i < samples; ++i) {
        // The sample's last bit is lost here: 3 at 0x10000 adds 2, where the mono row adds 3.
        const std::int32_t sample = LoadSample16(in + 2 * i) >> 1;
        StoreSample16(out + 2 * i, Saturate16(LoadSample16(out + 2 * i) + ((sample * volume[i & 1]) >> 15)));
    }
}

// The vector rows want aligned 16-bit samples; data at an odd address goes the plain way.
bool SamplesAligned(const void* out, const void* in) {
    return ((reinterpret_cast<std::uintptr_t>(out) | reinterpret_cast<std::uintptr_t>(in)) & 1) == 0;
}

}  // namespace

std::int32_t MixSamplesAs(const WaveFormat& format, void* mix, const void* frames, const float* volume,
                          std::uint32_t count, MixForm form, bool simd) {
    if (!IsMixableFormat(format)) return kMixBadFormat;
    const int channels = format.channels;
    const std::int32_t left = MixVolumeFixed(volume[0]);
    const std::int32_t right = channels == 2 ? MixVolumeFixed(volume[1]) : left;
    if (left == 0 && right == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(mix);
    const auto* in = static_cast<const std::uint8_t*>(frames);
    const std::size_t samples = std::size_t{count} * static_cast<std::size_t>(channels);
    if (format.bitsPerSample == 8) {
        Mix8(out, in, samples, channels, left, right);
        return 0;
    }
    const bool aligned = SamplesAligned(out, in);
    auto* out16 = reinterpret_cast<std::int16_t*>(out);
    const auto* in16 = reinterpret_cast<const std::int16_t*>(in);
    // The largest rounded volume below one is 0xF000, so only 0x10000 passes. Mono at full volume
    // goes on to the rows below, where the vector form turns 32767 into 32764.
    if (channels == 2 && left >= 0xFFF0 && right >= 0xFFF0) {
        // Unity on both sides: a saturating addition, the same in every form.
        if (simd && aligned) {
            AddRowSaturatedSse2(out16, in16, static_cast<std::uint32_t>(samples));
        } else {
            for (std::size_t i = 0; i < samples; ++i) {
                StoreSample16(out + 2 * i, Saturate16(LoadSample16(out + 2 * i) + LoadSample16(in + 2 * i)));
            }
        }
        return 0;
    }
    std::size_t done = 0;
    if (form == MixForm::kVector) {
        const std::uint32_t groups = static_cast<std::uint32_t>(samples / kMixGroupSamples);
        if (simd && aligned) {
            MixRowVectorSse2(out16, in16, groups, left, right);
        } else if (aligned) {
            MixRowVector(out16, in16, groups, left, right);
        } else {
            // Odd addresses: the same arithmetic through byte-wise loads, a group at a time.
            for (std::uint32_t g = 0; g < groups; ++g) {
                std::int16_t inGroup[kMixGroupSamples];
                std::int16_t outGroup[kMixGroupSamples];
                std::memcpy(inGroup, in + g * 2 * kMixGroupSamples, sizeof inGroup);
                std::memcpy(outGroup, out + g * 2 * kMixGroupSamples, sizeof outGroup);
                MixRowVector(outGroup, inGroup, 1, left, right);
                std::memcpy(out + g * 2 * kMixGroupSamples, outGroup, sizeof outGroup);
            }
        }
        // This counts samples, not frames. A group is even, so the plain stereo row resumes on a
        // left sample: 13 stereo frames are 26 samples, 24 in groups and 2 for the plain row.
        done = std::size_t{groups} * kMixGroupSamples;
    }
    if (channels == 1) {
        Mix16MonoPlain(out, in, done, samples, left);
    } else {
        Mix16StereoPlain(out, in, done, samples, left, right);
    }
    return 0;
}
