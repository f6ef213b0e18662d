// SSE2 rows of the block form of conversion, on 16-bit stereo frames.
#include <emmintrin.h>

#include "sound/mix/conversion_forms.h"
#include "sound/mix/sample_access.h"

namespace {

// Two frames [L R] of 16 bits widened to four 32-bit lanes.
__m128i WidenPair(const std::int16_t* frames) {
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frames));
    return _mm_srai_epi32(_mm_unpacklo_epi16(pair, pair), 16);
}

void Store(std::uint8_t* out, __m128i frames) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), frames);
}

}  // namespace

// s + ((next - s) × g >> 12) is (s × (4096 - g) + next × g) >> 12, since s × 4096 is a whole
// multiple of 4096: one multiply-add per sample on the pair (s, next) with the pair of weights.
void InterpolateRowSse2(std::uint8_t* out, const std::int16_t* in, std::uint32_t frames,
                        std::uint64_t position, std::uint64_t step, std::uint64_t base) {
    // The fractions come from the low 16 bits of each position, which 32-bit lanes keep exactly.
    const auto low = static_cast<std::uint32_t>(position);
    const auto lowStep = static_cast<std::uint32_t>(step);
    __m128i positions =
        _mm_setr_epi32(static_cast<int>(low), static_cast<int>(low + lowStep),
                       static_cast<int>(low + 2 * lowStep), static_cast<int>(low + 3 * lowStep));
    const __m128i advance = _mm_set1_epi32(static_cast<int>(4 * lowStep));
    const __m128i fractionMask = _mm_set1_epi32(0xFFFF);
    const __m128i one = _mm_set1_epi32(4096);
    std::uint32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const auto next = [&] {
            const std::uint64_t i = (position >> 16) - base;
            position += step;
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * i));
        };
        const __m128i pair0 = next();
        const __m128i pair1 = next();
        const __m128i pair2 = next();
        const __m128i pair3 = next();
        // [L R L' R'] of two frames to [L L' R R'].
        __m128i first = _mm_unpacklo_epi64(pair0, pair1);
        __m128i second = _mm_unpacklo_epi64(pair2, pair3);
        first =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(first, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
        second = _mm_shufflehi_epi16(_mm_shufflelo_epi16(second, _MM_SHUFFLE(3, 1, 2, 0)),
                                     _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i fraction = _mm_srli_epi32(_mm_and_si128(positions, fractionMask), 4);
        const __m128i weights = _mm_or_si128(_mm_slli_epi32(fraction, 16), _mm_sub_epi32(one, fraction));
        const __m128i low2 = _mm_srai_epi32(_mm_madd_epi16(first, _mm_unpacklo_epi32(weights, weights)), 12);
        const __m128i high2 =
            _mm_srai_epi32(_mm_madd_epi16(second, _mm_unpackhi_epi32(weights, weights)), 12);
        Store(out + 4 * std::size_t{j}, _mm_packs_epi32(low2, high2));
        positions = _mm_add_epi32(positions, advance);
    }
    for (; j < frames; ++j, position += step) {
        const std::int16_t* frame = in + 2 * ((position >> 16) - base);
        const std::int32_t fraction = static_cast<std::int32_t>(position & 0xFFFF) >> 4;
        for (int side = 0; side < 2; ++side) {
            StoreSample16(out + 4 * std::size_t{j} + 2 * side,
                          frame[side] + (((frame[side + 2] - frame[side]) * fraction) >> 12));
        }
    }
}

// Two groups at a time: the frames of both and of the one after them widened to 32 bits, the
// steps formed in four lanes, and each step's frames packed back with saturation. The steps of a
// group share one sign, so saturating the sum once equals saturating each addition.
void DoubleRowSse2(std::uint8_t* out, const std::int16_t* in, std::uint32_t groups, int k) {
    const std::uint32_t group = 1u << k;
    const __m128i shift = _mm_cvtsi32_si128(k);
    const __m128i roundNegative = _mm_set1_epi32(1 << (k - 1));
    std::uint32_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        const __m128i frames = WidenPair(in + 2 * g);
        const __m128i next = WidenPair(in + 2 * g + 2);
        const __m128i difference = _mm_sub_epi32(next, frames);
        // A negative difference adds the last bit shifted out: (d + 2^(k-1)) >> k.
        const __m128i delta = _mm_sra_epi32(
            _mm_add_epi32(difference, _mm_and_si128(_mm_srai_epi32(difference, 31), roundNegative)), shift);
        std::uint8_t* at = out + 4 * std::size_t{g} * group;
        if (k == 1) {
            const __m128i stepped = _mm_add_epi32(frames, delta);
            Store(at,
                  _mm_packs_epi32(_mm_unpacklo_epi64(frames, stepped), _mm_unpackhi_epi64(frames, stepped)));
            continue;
        }
        __m128i value = frames;
        for (std::uint32_t t = 0; t < group; t += 4) {
            const __m128i v0 = value;
            const __m128i v1 = _mm_add_epi32(v0, delta);
            const __m128i v2 = _mm_add_epi32(v1, delta);
            const __m128i v3 = _mm_add_epi32(v2, delta);
            value = _mm_add_epi32(v3, delta);
            Store(at + 4 * t, _mm_packs_epi32(_mm_unpacklo_epi64(v0, v1), _mm_unpacklo_epi64(v2, v3)));
            Store(at + 4 * (group + t),
                  _mm_packs_epi32(_mm_unpackhi_epi64(v0, v1), _mm_unpackhi_epi64(v2, v3)));
        }
    }
    for (; g < groups; ++g) {
        std::int32_t value[2] = {in[2 * g], in[2 * g + 1]};
        const std::int32_t delta[2] = {DeltaStep(in[2 * g + 2] - value[0], k),
                                       DeltaStep(in[2 * g + 3] - value[1], k)};
        for (std::uint32_t t = 0; t < group; ++t) {
            for (int side = 0; side < 2; ++side) {
                StoreSample16(out + 4 * (std::size_t{g} * group + t) + 2 * side, value[side]);
                value[side] = Saturate16(value[side] + delta[side]);
            }
        }
    }
}
