/*
 * Turns a block of interleaved PCM samples into coded bytes in an encode context. EncodeSound
 * chooses the path: lossless data is differenced, split into byte planes and handed over at once.
 * Lossy data is cut into sub-band blocks, and each sub-block is transformed, weighted, quantised
 * and appended to sequence_ while its parameters collect in side_. Only after the last sub-block
 * are the side information and then the coefficients written. Initialize has to succeed first, and
 * sub-blocks have to be processed in stream order, because overlap_ carries each channel's last
 * spectrum into its next sub-block.
 */
#include "sound/codec/zub_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/transform/fast_dct.h"
#include "codec/transform/float_arrays.h"
#include "codec/transform/rotations.h"
#include "sound/mix/sample_access.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kTransientGroup = 64;
// The code of a band left unweighted (v = 0).
constexpr std::uint32_t kUnweightedField = 15;
// Target for the largest weighted magnitude after scaling. It lies below 32767, the largest value
// a quantised coefficient can take.
constexpr double kPeakLimit = 30720.0;

struct QualityRow {
    std::uint32_t emphasis, transientRatio, fidelity256, subbandDegree;
    bool rotation;
};
constexpr QualityRow kQualityTable[kZUBQualityCount] = {
    {0, 2, 256, 9, false}, {0, 2, 140, 10, false}, {0, 2, 108, 10, true},
    {1, 2, 95, 10, true},  {1, 2, 85, 10, true},   {1, 2, 75, 10, true},
    {2, 4, 57, 11, true},  {2, 6, 49, 11, true},   {2, 8, 42, 12, true},
};

// Rotates pairs of the two channels by -code × pi/8.
void RotateBack(float* x0, float* x1, std::uint32_t code, std::int32_t stride, std::int32_t count) {
    const double angle = -static_cast<double>(code) * kPi / 8;
    RotatePairs(x0, x1, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)), stride,
                count);
}

// The angle code of the pairs (x0[t·stride], x1[t·stride]): each pair is turned by a multiple of 90
// degrees into the first quadrant, and the direction of their sum is taken in steps of pi/8.
std::uint32_t EstimateAngle(const float* x0, const float* x1, std::int32_t stride, std::int32_t count) {
    // Turning by 90 degrees keeps opposite and perpendicular pairs from cancelling in the sum:
    // (-3, 1) counts as (1, 3). Larger pairs weigh more, since the vectors are added unnormalised.
    double sumX = 0, sumY = 0;
    for (std::int32_t t = 0; t < count; ++t) {
        const double a = x0[t * stride], b = x1[t * stride];
        if (a >= 0 && b >= 0) {
            sumX += a, sumY += b;
        } else if (a < 0 && b >= 0) {
            sumX += b, sumY -= a;
        } else if (a < 0) {
            sumX -= a, sumY -= b;
        } else {
            sumX -= b, sumY += a;
        }
    }
    // The direction lies in 0 to 90 degrees, so rounding gives 0 to 4. The mask turns 4 into 0, as
    // 90 degrees is equivalent to no turn here. Equal sums give 45 degrees and code 2; all-zero
    // input gives code 0.
    return static_cast<std::uint32_t>(std::lrint(std::atan2(sumY, sumX) * 8 / kPi)) & 3;
}

}  // namespace

void ZUBEncoder::SetDefaultParameters(ZUBEncoderParameters* parameters) {
    *parameters = ZUBEncoderParameters();
}

// Reads info->channelCount, so the caller has to fill that in beforehand; the channel count and
// sample width are left as they are. Rotation needs two channels, so a row that asks for it falls
// back to plain lossy coding for mono. Fidelity is stored in 256ths: 140 becomes 0.546875.
void ZUBEncoder::SetQualityPreset(ZUBEncoderParameters* parameters, std::int32_t quality,
                                  JVKSoundInfo* info) {
    const QualityRow& row = kQualityTable[std::clamp(quality, 0, kZUBQualityCount - 1)];
    SetDefaultParameters(parameters);
    parameters->emphasisCode = row.emphasis;
    parameters->transientRatio = row.transientRatio;
    parameters->fidelity = row.fidelity256 / 256.0;
    info->version = kZUBVersion;
    info->transformation = row.rotation && info->channelCount == 2 ? kZUBLossyRotation : kZUBLossy;
    info->architecture = kJVKGammaCode;
    info->subbandDegree = row.subbandDegree;
    info->lappedDegree = 1;
}

// Clearing initialized_ makes EncodeSound refuse work until the next successful Initialize. info_
// and parameters_ keep their values.
void ZUBEncoder::Release() {
    initialized_ = false;
    blockSamples_.Reserve(0);
    overlap_.Reserve(0);
    coefficients_.Reserve(0);
    quantized_.Reserve(0);
    work_.Reserve(0);
    sequence_.Reserve(0);
    planes_.Reserve(0);
    side_.Clear();
}

// Starts by releasing everything, so a failed call leaves the encoder unusable rather than in its
// former state. Parameters return to their defaults here, which means SetParameter has to be
// called afterwards.
std::int32_t ZUBEncoder::Initialize(const JVKSoundInfo& info) {
    Release();
    SetDefaultParameters(&parameters_);
    if (!IsSupportedSoundInfo(info)) return 1;
    info_ = info;
    if (IsLossySoundInfo(info)) {
        // Buffers are sized for two channels even for mono, each channel starting at a multiple of
        // n. work_ has four parts of n floats: source, spectrum and scratch for Analyze, and the
        // weight curve for Quantize. The degree was checked before, which bounds the shift.
        const std::size_t n = std::size_t{1} << info.subbandDegree;
        if (!blockSamples_.Reserve(2 * n) || !overlap_.Reserve(2 * n) || !coefficients_.Reserve(2 * n) ||
            !quantized_.Reserve(2 * n) || !work_.Reserve(4 * n) ||
            !degree_.Select(static_cast<std::int32_t>(info.subbandDegree))) {
            Release();
            return 1;
        }
        std::memset(overlap_.Get(), 0, 2 * n * sizeof(float));
    }
    initialized_ = true;
    return 0;
}

std::int32_t ZUBEncoder::EncodeSound(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                                     const std::uint8_t* samples) {
    // The bound on the sample count also keeps the later 32-bit products from overflowing: 2^20
    // samples of two 16-bit channels are 2^22 bytes.
    if (!initialized_ || header.sampleCount > kZUBMaxBlockSamples) return 1;
    if (info_.transformation == kZUBLossless) return EncodeLossless(context, header, samples);
    return EncodeLossy(context, header, samples);
}

std::int32_t ZUBEncoder::EncodeLossless(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                                        const std::uint8_t* samples) {
    // A key block prepares the Huffman code afresh; other blocks go on with the state the
    // preceding block left, so blocks have to be encoded in order.
    if (header.key && context->PrepareHuffmanEncoding(kZUBHuffmanTreePerByte) != 0) return 1;
    const std::uint32_t length = header.sampleCount;
    const std::uint32_t channels = info_.channelCount;
    const std::uint32_t bytes = info_.bitsPerSample / 8;
    const std::uint32_t total = length * channels * bytes;
    // An empty block still flushes the context, but reserves and encodes nothing.
    if (total == 0) return context->Flush();
    if (!planes_.Reserve(total)) return 1;
    for (std::uint32_t c = 0; c < channels; ++c) {
        if (bytes == 1) {
            std::uint8_t* plane = planes_.Get() + c * length;
            std::uint8_t previous = 0;
            for (std::uint32_t k = 0; k < length; ++k) {
                const std::uint8_t sample = samples[k * channels + c];
                // The difference wraps modulo 256, so adding it back modulo 256 restores the
                // sample: 3 after 5 is stored as 254.
                plane[k] = static_cast<std::uint8_t>(sample - previous);
                previous = sample;
            }
            continue;
        }
        // Second differences, with the samples before the start counted as 0.
        std::uint8_t* high = planes_.Get() + 2 * c * length;
        std::uint8_t* low = high + length;
        std::int32_t before = 0, last = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::int32_t sample = LoadSample16(samples + 2 * (k * channels + c));
            // A straight line predicts the sample from the two before it, so 10, 20, 30 is stored
            // as 10, 0, 0. The cast wraps modulo 2^16, which loses nothing because the reverse sum
            // wraps the same way.
            SplitWord(static_cast<std::int16_t>(sample - 2 * last + before), &high[k], &low[k]);
            before = last;
            last = sample;
        }
    }
    if (context->Encode(planes_.Get(), total) != total) return 1;
    return context->Flush() != 0 ? 1 : 0;
}

void ZUBEncoder::LoadBlock(const std::uint8_t* samples, std::uint32_t length, std::uint32_t block) {
    const std::uint32_t size = 1u << info_.subbandDegree;
    const std::uint32_t channels = info_.channelCount;
    const std::uint32_t first = block * size;
    // Needs first < length, which the block count in EncodeLossy guarantees; otherwise the
    // unsigned subtraction would wrap. With 3000 samples and a size of 1024, block 2 starts at
    // 2048, has 952 samples and gets 72 zeros.
    const std::uint32_t present = length - first < size ? length - first : size;
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* out = blockSamples_.Get() + c * size;
        for (std::uint32_t k = 0; k < present; ++k)
            out[k] = static_cast<float>(LoadSample16(samples + 2 * ((first + k) * channels + c)));
        std::fill(out + present, out + size, 0.0f);
    }
}

// Roughness is the mean step between neighbours inside a group of 64, and each group is compared
// with the mean of the groups before it in this block. With a ratio of 2 and earlier values of 10
// and 14, the third group triggers at 24. The first group has nothing to be compared with, and
// after silence any movement triggers.
bool ZUBEncoder::HasTransient(const float* samples) const {
    const std::uint32_t groups = (1u << info_.subbandDegree) / kTransientGroup;
    double sum = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const float* s = samples + g * kTransientGroup;
        double roughness = 0;
        for (std::uint32_t k = 1; k < kTransientGroup; ++k) roughness += std::fabs(s[k] - s[k - 1]);
        roughness /= kTransientGroup - 1;
        // Silence after silence is no change.
        if (g > 0 && roughness > 0 && roughness >= parameters_.transientRatio * (sum / g)) return true;
        sum += roughness;
    }
    return false;
}

void ZUBEncoder::Analyze(ZUBSubBlockKind kind, std::uint32_t channel, const float* samples) {
    const std::size_t n = std::size_t{1} << info_.subbandDegree;
    const std::int32_t m = degree_.GetDegree();
    const std::int32_t size = degree_.GetSize();
    // Channels are n apart whatever the current sub-block size, so the overlap of one channel
    // survives work on the other.
    float* overlap = overlap_.Get() + channel * n;
    float* coefficients = coefficients_.Get() + channel * n;
    float* source = work_.Get();
    float* spectrum = source + n;
    float* scratch = spectrum + n;
    if (samples != nullptr) {
        std::memcpy(source, samples, sizeof(float) * size);
    } else {
        std::fill(source, source + size, 0.0f);
    }
    // A segment starts without a predecessor. Clearing also removes a spectrum of another size
    // left by the segment before.
    if (kind == ZUBSubBlockKind::kStart) std::fill(overlap, overlap + size, 0.0f);
    FastDCT(spectrum, 1, source, scratch, m);
    ScaleFloatArray(spectrum, static_cast<float>(std::sqrt(2.0 / size)), size);
    SumDiffPairs(spectrum, m);
    InterleaveSumDiffHalf(coefficients, overlap, spectrum, m);
    RotateStagesForward(coefficients, degree_.GetRotationTable(), m);
    // This has to stay last: the interleaving above needs the preceding sub-block's spectrum, and
    // the next call needs this one. An end sub-block passes silence through the same steps to
    // bring out what is still held.
    std::memcpy(overlap, spectrum, sizeof(float) * size);
}

void ZUBEncoder::Quantize(ZUBSubBlock* block, std::uint32_t lanes) {
    const std::size_t n = std::size_t{1} << info_.subbandDegree;
    const std::int32_t size = degree_.GetSize();
    const std::uint32_t* widths = degree_.GetBandWidths();
    const double a = parameters_.tiltA, b = parameters_.tiltB;
    // Expected band levels relative to the reference band. With the default tilts of 4 and 3 they
    // fall from about 3.72 in the first two bands to about 1.37 in the sixth.
    const double expected[kZUBBandCount - 1] = {a * std::pow(b / a, 0.25), a * std::pow(b / a, 0.25),
                                                a * std::pow(b / a, 0.75), std::pow(b, 6.0 / 7),
                                                std::pow(b, 4.0 / 7),      std::pow(b, 2.0 / 7)};
    double levels[kZUBBandCount];
    for (std::int32_t k = 0, start = 0; k < kZUBBandCount;
         start += static_cast<std::int32_t>(widths[k]), ++k) {
        // The level is the square of the mean root magnitude, which damps single peaks: magnitudes
        // 1 and 9 give 4, where a plain mean gives 5.
        double sum = 0;
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            const float* c = coefficients_.Get() + lane * n;
            for (std::uint32_t p = 0; p < widths[k]; ++p) sum += std::sqrt(std::fabs(c[start + p]));
        }
        const double mean = sum / (widths[k] * lanes);
        levels[k] = mean * mean;
    }
    // The reference is the highest band with a level of at least 1. If there is none, it ends at
    // -1 and every band stays unweighted, which also avoids dividing by a level near zero.
    std::int32_t reference = kZUBBandCount - 1;
    while (reference >= 0 && levels[reference] < 1.0) --reference;
    std::uint32_t code = 0;
    for (std::int32_t k = 0; k < kZUBBandCount - 1; ++k) {
        std::int32_t v = 0;
        if (reference >= 0) {
            // One step of v is a factor of the square root of 2 in r. A band at 4 times its
            // expected level gives r = 3.25 and v = 3, stored as 18. A band of zeros gives r = 0,
            // has no logarithm and keeps v = 0. The clamp to -15..16 makes the stored field fit 5
            // bits, 0 to 31.
            const double r = std::pow(levels[k] / levels[reference] / expected[k], 0.85);
            if (r > 0) v = std::clamp(static_cast<std::int32_t>(std::lrint(2 * std::log2(r))), -15, 16);
        }
        code |= static_cast<std::uint32_t>(v + static_cast<std::int32_t>(kUnweightedField)) << (5 * k);
    }
    code |= (parameters_.emphasisCode & 3) << 30;
    float* curve = work_.Get() + 3 * n;
    // The curve is built from the packed code, not from the measured levels, so it depends only on
    // what the side information carries.
    degree_.BuildWeightCurve(code, curve);
    double peak = 0, roots = 0;
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        const float* c = coefficients_.Get() + lane * n;
        for (std::int32_t p = 0; p < size; ++p) {
            const double weighted = std::fabs(static_cast<double>(c[p]) * curve[p]);
            peak = std::max(peak, weighted);
            // Weighted magnitudes below 1 add nothing to the noise level, yet they still count in
            // the divisor below, so sparse spectra get a lower level.
            if (weighted >= 1.0) roots += std::sqrt(weighted);
        }
    }
    const double noise = roots / (static_cast<double>(size) * lanes);
    const double h = noise * noise;
    // The scale is the largest of 1, the peak ratio and h / fidelity. A peak of 61440 asks for 2,
    // and h = 8 with a fidelity of 0.5 asks for 16, so 16 is used.
    double scale = std::max(peak / kPeakLimit, 1.0);
    if (parameters_.fidelity < h) scale = std::max(scale, h / parameters_.fidelity);
    // Rounded before use because the side information holds an integer of 16 bits; the
    // coefficients must be divided by exactly the number that is sent.
    const auto rounded = static_cast<std::uint32_t>(std::min(std::lrint(scale), 0xFFFFL));
    // Setting the last weight to the scale cancels the division below, so the last coefficient is
    // only rounded. It has to follow the peak and noise loop, which still uses the built weight.
    curve[size - 1] = static_cast<float>(rounded);
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        const float* c = coefficients_.Get() + lane * n;
        std::int32_t* q = quantized_.Get() + lane * n;
        for (std::int32_t p = 0; p < size; ++p) {
            const long value = std::lrint(static_cast<double>(c[p]) * curve[p] / rounded);
            q[p] = static_cast<std::int32_t>(std::clamp(value, -32768L, 32767L));
        }
    }
    block->weightCode = code;
    block->scale = rounded;
}

void ZUBEncoder::AppendValues(const ZUBSubBlock& block, std::uint32_t lane) {
    const std::int32_t* q = quantized_.Get() + lane * (std::size_t{1} << info_.subbandDegree);
    const std::int32_t size = degree_.GetSize();
    // Full sub-blocks append positions 0, 1, 2 and so on; start and end ones append 1, 3, 5 and so
    // on, half as many. This has to agree with ZUBSubBlock::ValueCount.
    const std::int32_t step = block.kind == ZUBSubBlockKind::kFull ? 1 : 2;
    for (std::int32_t p = step - 1; p < size; p += step)
        sequence_[sequenceLength_++] = static_cast<std::int16_t>(q[p]);
}

void ZUBEncoder::EncodeSubBlock(ZUBSubBlockKind kind, std::uint32_t channel, const float* samples) {
    ZUBSubBlock block;
    block.kind = kind;
    block.channel = static_cast<std::uint8_t>(channel);
    block.degree = static_cast<std::uint8_t>(degree_.GetDegree());
    Analyze(kind, channel, samples);
    if (channel != 0) {
        // The arrays of lane 0 serve every channel's quantisation.
        const std::size_t n = std::size_t{1} << info_.subbandDegree;
        // Overwriting channel 0 is harmless because its coefficients were already quantised and
        // appended in its own call; only the overlap lives on between calls.
        std::memcpy(coefficients_.Get(), coefficients_.Get() + channel * n,
                    sizeof(float) * degree_.GetSize());
    }
    Quantize(&block, 1);
    AppendValues(block, 0);
    side_.AddSubBlock(block);
}

void ZUBEncoder::EncodeRotationSubBlock(ZUBSubBlockKind kind, const float* samples0, const float* samples1) {
    const std::size_t n = std::size_t{1} << info_.subbandDegree;
    const std::int32_t size = degree_.GetSize();
    const std::int32_t half = size / 2;
    ZUBSubBlock block;
    block.kind = kind;
    block.degree = static_cast<std::uint8_t>(degree_.GetDegree());
    Analyze(kind, 0, samples0);
    Analyze(kind, 1, samples1);
    float* x0 = coefficients_.Get();
    float* x1 = x0 + n;
    if (kind == ZUBSubBlockKind::kFull) {
        // Even and odd positions get separate angles, packed as two 2-bit codes: even 3 and odd 1
        // give 13.
        const std::uint32_t even = EstimateAngle(x0, x1, 2, half);
        const std::uint32_t odd = EstimateAngle(x0 + 1, x1 + 1, 2, half);
        RotateBack(x0, x1, even, 2, half);
        RotateBack(x0 + 1, x1 + 1, odd, 2, half);
        block.angle = static_cast<std::uint8_t>(even * 4 + odd);
    } else {
        const std::uint32_t code = EstimateAngle(x0 + 1, x1 + 1, 2, half);
        RotateBack(x0 + 1, x1 + 1, code, 2, half);
        // Only odd positions are appended for these kinds. Copying them over the even ones, after
        // the rotation, makes the levels, peak and noise in Quantize reflect just the values that
        // are coded.
        for (std::int32_t k = 0; k < size; k += 2) {
            x0[k] = x0[k + 1];
            x1[k] = x1[k + 1];
        }
        block.angle = static_cast<std::uint8_t>(code);
    }
    // Both channels share one weight code and one scale, so they are measured together before
    // either is appended.
    Quantize(&block, 2);
    AppendValues(block, 0);
    AppendValues(block, 1);
    side_.AddSubBlock(block);
}

std::int32_t ZUBEncoder::EncodeLossy(JVKOPEncodeContext* context, const ZUBBlockHeader& header,
                                     const std::uint8_t* samples) {
    const std::uint32_t n = info_.subbandDegree;
    const std::uint32_t size = 1u << n;
    const std::uint32_t channels = info_.channelCount;
    const bool rotation = info_.transformation == kZUBLossyRotation && channels == 2;
    const std::uint32_t blocks = (header.sampleCount + size - 1) >> n;
    // This is the exact number of values appended: the half-size start and end of a segment
    // together make up one full sub-block, and every segment is closed before the function ends.
    const std::uint32_t count = blocks * size * channels;
    if (info_.architecture == kJVKArithmeticCode) {
        if (header.key) {
            if (context->PrepareArithmeticEncoding() != 0) return 1;
        } else {
            // The arithmetic coder restarts in each block that is not a key block, while the
            // Huffman path needs no call there.
            context->ResetArithmeticEncoder();
        }
    } else if (header.key && context->PrepareHuffmanEncoding(kZUBHuffmanTreePerByte) != 0) {
        return 1;
    }
    if (count != 0 && !sequence_.Reserve(count)) return 1;
    sequenceLength_ = 0;
    side_.Clear();
    // A lane is a channel, or both channels together with rotation; -1: no segment open.
    const std::uint32_t lanes = rotation ? 1 : channels;
    // Starting at -1 makes the first block open a segment without closing one, so no overlap
    // passes from one call to the next.
    std::int32_t previous[2] = {-1, -1};
    const auto encode = [&](ZUBSubBlockKind kind, std::uint32_t lane, const float* s0, const float* s1) {
        if (rotation) {
            EncodeRotationSubBlock(kind, s0, s1);
        } else {
            EncodeSubBlock(kind, lane, s0);
        }
    };
    for (std::uint32_t i = 0; i < blocks; ++i) {
        LoadBlock(samples, header.sampleCount, i);
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            const float* s0 = blockSamples_.Get() + lane * size;
            const float* s1 = rotation ? s0 + size : nullptr;
            const bool transient = HasTransient(s0) || (rotation && HasTransient(s1));
            // A transient splits the block into four, so 2048 samples become four sub-blocks of
            // 512. With rotation, a transient in either channel splits both.
            const std::int32_t d = transient ? 2 : 0;
            // The division goes in before the closing sub-block, because Read takes these 2 bits
            // first and infers from them whether an end sub-block follows.
            side_.AddDivision(static_cast<std::uint32_t>(d));
            const bool newSegment = d != previous[lane];
            if (newSegment && previous[lane] >= 0) {
                // The old segment has to close at its own degree, before the start sub-block of
                // the new one clears the overlap.
                if (!degree_.Select(static_cast<std::int32_t>(n) - previous[lane])) return 1;
                encode(ZUBSubBlockKind::kEnd, lane, nullptr, nullptr);
            }
            if (!degree_.Select(static_cast<std::int32_t>(n) - d)) return 1;
            const std::uint32_t step = size >> d;
            for (std::uint32_t s = 0; s < (1u << d); ++s) {
                const ZUBSubBlockKind kind =
                    s == 0 && newSegment ? ZUBSubBlockKind::kStart : ZUBSubBlockKind::kFull;
                encode(kind, lane, s0 + s * step, s1 != nullptr ? s1 + s * step : nullptr);
            }
            previous[lane] = d;
        }
    }
    if (blocks > 0) {
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            if (!degree_.Select(static_cast<std::int32_t>(n) - previous[lane])) return 1;
            encode(ZUBSubBlockKind::kEnd, lane, nullptr, nullptr);
        }
    }
    if (side_.Write(context, rotation) != 0) return 1;
    return WriteCoefficients(context);
}

std::int32_t ZUBEncoder::WriteCoefficients(JVKOPEncodeContext* context) {
    const std::uint32_t count = sequenceLength_;
    if (info_.architecture == kJVKArithmeticCode) {
        if (count != 0 && context->EncodeArithmeticWords(sequence_.Get(), count) != count) return 1;
        return context->Finish() != 0 ? 1 : 0;
    }
    if (count != 0) {
        const bool rotation = info_.transformation == kZUBLossyRotation && info_.channelCount == 2;
        const std::uint32_t width = (1u << info_.subbandDegree) * (rotation ? 2 : 1);
        // The count is a whole multiple of the width, so no value is left over.
        const std::uint32_t rows = count / width;
        if (!planes_.Reserve(2 * std::size_t{count})) return 1;
        std::uint8_t* high = planes_.Get();
        std::uint8_t* low = high + count;
        // Values at the same offset of successive rows become neighbours: with a width of 256 and
        // 3 rows the order is 0, 256, 512, 1, 257. All high bytes precede all low bytes.
        for (std::uint32_t k = 0, at = 0; k < width; ++k)
            for (std::uint32_t r = 0; r < rows; ++r, ++at)
                SplitWord(sequence_[r * width + k], &high[at], &low[at]);
        if (context->Encode(planes_.Get(), 2 * count) != 2 * count) return 1;
    }
    return context->Flush() != 0 ? 1 : 0;
}
