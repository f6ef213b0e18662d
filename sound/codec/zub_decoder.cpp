/*
 * Turns one coded block into interleaved PCM along one of two paths. The lossless path reads byte
 * planes and sums differences back into samples. The lossy path reads the side information, then
 * all coefficients, and takes each sub-block through dequantising, undoing the channel rotation
 * and an inverse transform that joins it to the one before. Sub-blocks must run in order, since
 * overlap_ carries data from one to the next. Initialize must succeed first, as it sizes the
 * buffers that the lossy steps share.
 */
#include "sound/codec/zub_decoder.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "codec/transform/fast_dct.h"
#include "codec/transform/float_arrays.h"
#include "codec/transform/rotations.h"

namespace {

constexpr double kAngleStep = 3.14159265358979323846 / 8;

// The rotation of the two channels' values by the angle code's multiple of pi/8, pair by pair.
void RotateChannels(float* x0, float* x1, std::uint32_t code, std::int32_t stride, std::int32_t count) {
    // Code 2 gives pi/4, where sine and cosine are both about 0.7071 and the channels mix equally;
    // code 0 gives sine 0 and cosine 1.
    const double angle = code * kAngleStep;
    RotatePairs(x0, x1, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)), stride,
                count);
}

}  // namespace

void ZUBDecoder::Release() {
    // DecodeSound refuses from here until the next successful Initialize. The sound information is
    // not cleared, so GetSoundInfo still returns the last one accepted.
    initialized_ = false;
    overlap_.Reserve(0);
    values_.Reserve(0);
    work_.Reserve(0);
    coefficients_.Reserve(0);
    planes_.Reserve(0);
    side_.Clear();
}

std::int32_t ZUBDecoder::Initialize(const JVKSoundInfo& info) {
    // Comes before the check, so refused information leaves the decoder unusable and not running
    // on its earlier settings.
    Release();
    if (!IsSupportedSoundInfo(info)) return 1;
    info_ = info;
    if (IsLossySoundInfo(info)) {
        const std::size_t n = std::size_t{1} << info.subbandDegree;
        // Overlap and values hold n floats for each of two channels, even for mono. Work is four
        // areas of n: Synthesize uses the first three and Dequantize puts its weight curve in the
        // fourth. With a degree of 10, n is 1024 and the curve starts at 3072.
        if (!overlap_.Reserve(2 * n) || !values_.Reserve(2 * n) || !work_.Reserve(4 * n) ||
            !degree_.Select(static_cast<std::int32_t>(info.subbandDegree))) {
            Release();
            return 1;
        }
        // With zeros here, a sub-block that arrives before any start sub-block is joined to
        // silence and not to leftover memory.
        std::memset(overlap_.Get(), 0, 2 * n * sizeof(float));
    }
    initialized_ = true;
    return 0;
}

std::int32_t ZUBDecoder::DecodeSound(JVKOPDecodeContext* context, const ZUBBlockHeader& header,
                                     std::uint8_t* output) {
    if (!initialized_ || header.sampleCount > kZUBMaxBlockSamples) return 1;
    context->ResetInputBuffer();
    if (info_.transformation == kZUBLossless) return DecodeLossless(context, header, output);
    return DecodeLossy(context, header, output);
}

std::int32_t ZUBDecoder::DecodeLossless(JVKOPDecodeContext* context, const ZUBBlockHeader& header,
                                        std::uint8_t* output) {
    // Prepared before the test for an empty block, so a key block without samples still starts the
    // coder afresh. Other blocks go on with the state that the previous one left.
    if (header.key && context->PrepareHuffmanDecoding(kZUBHuffmanTreePerByte) != 0) return 1;
    const std::uint32_t length = header.sampleCount;
    const std::uint32_t channels = info_.channelCount;
    const std::uint32_t bytes = info_.bitsPerSample / 8;
    const std::uint32_t total = length * channels * bytes;
    if (total == 0) return 0;
    if (!planes_.Reserve(total) || context->Decode(planes_.Get(), total) != total) return 1;
    for (std::uint32_t c = 0; c < channels; ++c) {
        if (bytes == 1) {
            // Each plane holds differences: a sample is the sum of its plane's bytes so far.
            const std::uint8_t* plane = planes_.Get() + c * length;
            // Byte arithmetic wraps by design: differences 250, 10, 255 give samples 250, 4, 3.
            std::uint8_t sample = 0;
            for (std::uint32_t k = 0; k < length; ++k) {
                sample = static_cast<std::uint8_t>(sample + plane[k]);
                output[k * channels + c] = sample;
            }
            continue;
        }
        // Second differences: two running sums give the samples back.
        const std::uint8_t* high = planes_.Get() + 2 * c * length;
        const std::uint8_t* low = high + length;
        // Both sums restart at 0 for each channel of each block, so no earlier samples are needed.
        // Words 100, 5, -3 give slopes 100, 105, 102 and samples 100, 205, 307.
        std::uint16_t slope = 0, sample = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
            slope = static_cast<std::uint16_t>(slope + JoinWord(high[k], low[k]));
            sample = static_cast<std::uint16_t>(sample + slope);
            std::uint8_t* at = output + 2 * (k * channels + c);
            // Writing the low byte first makes the output little-endian on any host.
            at[0] = static_cast<std::uint8_t>(sample);
            at[1] = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    return 0;
}

bool ZUBDecoder::ReadCoefficients(JVKOPDecodeContext* context, bool key, std::uint32_t count,
                                  std::uint32_t rowWidth) {
    if (info_.architecture == kJVKArithmeticCode) {
        if (key) {
            if (context->PrepareArithmeticDecoding() != 0) return false;
        } else {
            context->ResetArithmeticDecoder();
        }
    } else if (key && context->PrepareHuffmanDecoding(kZUBHuffmanTreePerByte) != 0) {
        return false;
    }
    // Tested after the coder is set up, so that a key block without coefficients still resets the
    // adaptive state.
    if (count == 0) return true;
    if (!coefficients_.Reserve(count)) return false;
    if (info_.architecture == kJVKArithmeticCode)
        return context->DecodeArithmeticWords(coefficients_.Get(), count) == count;
    // The high-byte plane, then the low-byte plane, each column by column over the rows.
    if (!planes_.Reserve(2 * std::size_t{count}) || context->Decode(planes_.Get(), 2 * count) != 2 * count)
        return false;
    const std::uint32_t rows = count / rowWidth;
    const std::uint8_t* high = planes_.Get();
    const std::uint8_t* low = high + count;
    // Undoes the column order: with two rows of width 4, the first four coded values go to
    // positions 0, 4, 1, 5.
    for (std::uint32_t k = 0, at = 0; k < rowWidth; ++k)
        for (std::uint32_t r = 0; r < rows; ++r, ++at)
            coefficients_[r * rowWidth + k] = JoinWord(high[at], low[at]);
    return true;
}

void ZUBDecoder::Dequantize(const ZUBSubBlock& block, const std::int16_t* values, float* x) {
    const std::int32_t size = degree_.GetSize();
    // Positions not written below must read as zero: the even ones of start and end sub-blocks,
    // and all of them when the scale is 0.
    std::memset(x, 0, sizeof(float) * size);
    if (block.scale == 0) return;
    float* curve = work_.Get() + 3 * (std::size_t{1} << info_.subbandDegree);
    degree_.BuildWeightCurve(block.weightCode, curve);
    // This makes the scale cancel out for the last position, which gets the plain factor sqrt(2 /
    // size). With size 8 it is 0.5 times the value, whatever the scale.
    curve[size - 1] = static_cast<float>(block.scale);
    const float gain = static_cast<float>(block.scale * std::sqrt(2.0 / size));
    // Start and end sub-blocks carry the odd positions only.
    const std::int32_t step = block.kind == ZUBSubBlockKind::kFull ? 1 : 2;
    // With size 8, a start or end sub-block puts its four values at 1, 3, 5 and 7.
    const std::int32_t first = step - 1;
    for (std::int32_t k = first, i = 0; k < size; k += step, ++i) x[k] = gain * values[i] / curve[k];
}

void ZUBDecoder::Synthesize(const ZUBSubBlock& block, std::uint32_t channel, std::int16_t* output) {
    const std::size_t n = std::size_t{1} << info_.subbandDegree;
    const std::int32_t m = degree_.GetDegree();
    const std::int32_t size = degree_.GetSize();
    float* x = values_.Get() + channel * n;
    float* overlap = overlap_.Get() + channel * n;
    float* y = work_.Get();
    float* samples = y + n;
    float* scratch = samples + n;
    RotateStagesInverse(x, degree_.GetRotationTable(), m);
    if (block.kind != ZUBSubBlockKind::kFull) {
        const float sign = block.kind == ZUBSubBlockKind::kStart ? 1.0f : -1.0f;
        // Fills the even positions from their odd neighbours, after the rotation stages have run.
        // Odd values a, b become a, a, b, b at a start and -a, a, -b, b at an end.
        for (std::int32_t k = 0; k < size; k += 2) x[k] = sign * x[k + 1];
    }
    SumDiffPairsHalf(x, m);
    if (block.kind == ZUBSubBlockKind::kStart) {
        // A start sub-block only primes the overlap: it yields no samples and leaves the write
        // position alone.
        std::memcpy(overlap, x, sizeof(float) * size);
        return;
    }
    InterleaveSumDiff(y, overlap, x, m);
    // Must follow the interleaving, which still needs the previous overlap. An end sub-block
    // stores nothing, so it takes a start sub-block to prime the overlap again.
    if (block.kind == ZUBSubBlockKind::kFull) std::memcpy(overlap, x, sizeof(float) * size);
    FastInverseDCT(samples, y, 1, scratch, m);
    // Cuts off the padding of the last sub-block: 1000 samples in sub-blocks of 256 leave 232 for
    // the fourth. It also keeps a channel from writing more than the header's sample count.
    const std::uint32_t count =
        remaining_[channel] < static_cast<std::uint32_t>(size) ? remaining_[channel] : size;
    const std::uint32_t channels = info_.channelCount;
    ConvertFloatToInt16(output + std::size_t{written_[channel]} * channels + channel,
                        static_cast<std::int32_t>(channels), samples, static_cast<std::int32_t>(count));
    written_[channel] += count;
    remaining_[channel] -= count;
}

std::int32_t ZUBDecoder::DecodeLossy(JVKOPDecodeContext* context, const ZUBBlockHeader& header,
                                     std::uint8_t* output) {
    const std::uint32_t n = info_.subbandDegree;
    const std::uint32_t size = 1u << n;
    const std::uint32_t channels = info_.channelCount;
    const bool rotation = info_.transformation == kZUBLossyRotation && channels == 2;
    // Rounds up to whole blocks: 1000 samples with size 256 make 4, which in stereo means 2048
    // coefficients.
    const std::uint32_t blocks = (header.sampleCount + size - 1) >> n;
    const std::uint32_t count = blocks * size * channels;
    if (!side_.Read(context, blocks, channels, rotation, n)) return 1;
    // With rotation one row holds both channels' values, hence the double width.
    if (!ReadCoefficients(context, header.key, count, rotation ? 2 * size : size)) return 1;
    for (std::uint32_t c = 0; c < channels; ++c) {
        remaining_[c] = header.sampleCount;
        written_[c] = 0;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(output);
    const std::int16_t* next = coefficients_.Get();
    const std::int16_t* const end = next + count;
    for (const ZUBSideEntry& entry : side_.GetEntries()) {
        if (entry.isDegree) continue;
        const ZUBSubBlock& block = entry.block;
        // The degree can change from one sub-block to the next, and Dequantize and Synthesize both
        // work with whichever is selected.
        if (!degree_.Select(block.degree)) return 1;
        const std::uint32_t values = block.ValueCount();
        const std::uint32_t lanes = rotation ? 2 : 1;
        assert(next + values * lanes <= end);
        if (next + values * lanes > end) return 1;
        if (!rotation) {
            Dequantize(block, next, values_.Get() + block.channel * std::size_t{size});
            next += values;
            Synthesize(block, block.channel, samples);
            continue;
        }
        float* x0 = values_.Get();
        float* x1 = x0 + size;
        Dequantize(block, next, x0);
        // The second channel's values follow the first's, and both share the scale and weight code
        // of this one sub-block.
        Dequantize(block, next + values, x1);
        next += 2 * values;
        const std::int32_t half = degree_.GetSize() / 2;
        if (block.kind == ZUBSubBlockKind::kFull) {
            // A full sub-block packs two codes into its angle, bits 2 and 3 for the even positions
            // and bits 0 and 1 for the odd. Angle 9 gives code 2 (pi/4) for the even ones and code
            // 1 (pi/8) for the odd.
            RotateChannels(x0, x1, block.angle >> 2 & 3, 2, half);
            RotateChannels(x0 + 1, x1 + 1, block.angle & 3, 2, half);
        } else {
            RotateChannels(x0, x1, block.angle, 1, degree_.GetSize());
        }
        // Both channels must be rotated back before either is synthesised, because Synthesize
        // overwrites its channel's values in place.
        Synthesize(block, 0, samples);
        Synthesize(block, 1, samples);
    }
    return 0;
}
