// The pixel arithmetic of the vector row routines, written once for every register width: L is a
// set of lane instructions over its register type L::V (Lanes128 for SSE2 in pixels_sse2.h, the
// AVX2 routines' own for 256 bits). 32-bit pixels are widened to 16-bit lanes, two pixels per
// 128 bits, and every result keeps the scalar routines' rounding. Byte and word instructions work
// on each 128 bits apart, so the pixels of one 128-bit part stay together throughout. Every step is
// inlined into the row loops, as a call per group of pixels would cost more than the step.
#pragma once
#include <cstdint>

// Each pixel's alpha lane repeated over its four lanes.
template <typename L>
[[gnu::always_inline]] inline typename L::V SpreadAlpha(typename L::V lanes) {
    return L::template ShuffleHigh16<0xFF>(L::template ShuffleLow16<0xFF>(lanes));
}

// Every byte × opacity / 256 (opacity: 256 − transparency in every 16-bit lane).
template <typename L>
[[gnu::always_inline]] inline typename L::V ScaleLanes(typename L::V pixels, typename L::V opacity) {
    const typename L::V zero = L::Zero();
    const typename L::V low = L::ShiftRight16(L::Multiply16(L::UnpackLow8(pixels, zero), opacity), 8);
    const typename L::V high = L::ShiftRight16(L::Multiply16(L::UnpackHigh8(pixels, zero), opacity), 8);
    return L::PackUnsigned16(low, high);
}

// The over composition of each pixel: colour d × (256 − A) / 256 + s saturated, alpha
// 255 − (255 − alpha) × (256 − A) / 256. It also gives the cases A = 0 (added) and A = 255
// (replaced) and leaves d where s is 0.
template <typename L>
[[gnu::always_inline]] inline typename L::V OverLanes(typename L::V d, typename L::V s) {
    const typename L::V zero = L::Zero();
    const typename L::V alphaByte = L::Set32(0xFF000000u);
    const typename L::V unit = L::Set16(256);
    const typename L::V flipped = L::Xor(d, alphaByte);
    const typename L::V keepLow = L::Subtract16(unit, SpreadAlpha<L>(L::UnpackLow8(s, zero)));
    const typename L::V keepHigh = L::Subtract16(unit, SpreadAlpha<L>(L::UnpackHigh8(s, zero)));
    const typename L::V low = L::ShiftRight16(L::Multiply16(L::UnpackLow8(flipped, zero), keepLow), 8);
    const typename L::V high = L::ShiftRight16(L::Multiply16(L::UnpackHigh8(flipped, zero), keepHigh), 8);
    const typename L::V kept = L::Xor(L::PackUnsigned16(low, high), alphaByte);
    return L::AddSaturated8(kept, L::AndNot(alphaByte, s));
}

// a + ⌊(b − a)·f / 32768⌋ in each 16-bit lane: the high half of 2(b − a)·f.
template <typename L>
[[gnu::always_inline]] inline typename L::V Lerp(typename L::V a, typename L::V b, typename L::V f) {
    return L::Add16(a, L::MultiplyHigh16(L::ShiftLeft16(L::Subtract16(b, a), 1), f));
}

// The 15-bit weights of 16.16 positions (one per 32-bit lane) over the 16-bit lanes of their
// pixels' channels, in each 128-bit part: its positions 0 and 1 in `first`, 2 and 3 in `second`.
template <typename L>
[[gnu::always_inline]] inline void Weights(typename L::V positions, typename L::V& first,
                                           typename L::V& second) {
    const typename L::V fractions = L::ShiftRight32(L::And(positions, L::Set32(0xFFFF)), 1);
    const typename L::V packed = L::PackSigned32(fractions, fractions);
    const typename L::V pairs = L::UnpackLow16(packed, packed);
    first = L::UnpackLow32(pairs, pairs);
    second = L::UnpackHigh32(pairs, pairs);
}

// Two pairs of 32-bit lanes (left, right, left, right in each 128 bits) sorted as left, left,
// right, right, each lane set in `doubled` first taking its partner's pixel.
template <typename L>
[[gnu::always_inline]] inline typename L::V SortPairs(typename L::V both, typename L::V doubled) {
    const typename L::V partners = L::template Shuffle32<2, 3, 0, 1>(both);
    both = L::Xor(both, L::And(L::Xor(both, partners), doubled));
    return L::template Shuffle32<3, 1, 2, 0>(both);
}
