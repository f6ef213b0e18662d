// The store modes: add, subtract, multiply, dodge, lighten, darken, cross-fade and composing under
// the source's transmittance, into 32-bit rows, and the first six into 8-bit (grey) rows. With a
// depth mask a pixel that fails the depth test is skipped.
#include <algorithm>
#include <array>

#include "graphics/rows/transfer_rows.h"

namespace {

// D[i] = 16384 / (255 − i), and 16384 for 255: the dodge's divisor as a multiplier.
constexpr std::array<std::uint32_t, 256> MakeDodgeTable() {
    std::array<std::uint32_t, 256> table{};
    // The loop stops before 255, where the divisor would be zero; entry 255 then gets the same
    // multiplier as 254.
    for (std::uint32_t i = 0; i < 255; ++i) table[i] = 16384 / (255 - i);
    table[255] = 16384;
    return table;
}
constexpr std::array<std::uint32_t, 256> kDodge = MakeDodgeTable();

std::uint32_t Byte(std::uint32_t pixel, int k) {
    return (pixel >> (8 * k)) & 0xFF;
}

// A null mask passes every pixel, and a reference equal to the mask value passes too.
bool Fails(const TransferRowState& state, const std::uint32_t* mask, std::int32_t x) {
    return mask != nullptr && state.depthReference > mask[x];
}

// d_k := f(d_k, s_k) for the first `channels` bytes of every pixel of `bytes` bytes.
template <int kBytes, int kChannels, typename F>
void Channelwise(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                 const std::uint32_t* mask, std::int32_t n, F f) {
    // Zero source pixels are not skipped as in the over store: multiply and darken turn the
    // destination black there. The mask is only read, so these modes leave the depth as it was.
    for (std::int32_t x = 0; x < n; ++x) {
        if (Fails(state, mask, x)) continue;
        std::uint8_t* p = d + kBytes * x;
        for (int k = 0; k < kChannels; ++k)
            p[k] = static_cast<std::uint8_t>(f(std::uint32_t{p[k]}, Byte(s[x], k)));
    }
}

std::uint32_t Add(std::uint32_t d, std::uint32_t s) {
    return std::min(255u, d + s);
}
std::uint32_t Subtract(std::uint32_t d, std::uint32_t s) {
    // The comparison keeps the unsigned difference from wrapping; the result stops at 0.
    return d > s ? d - s : 0;
}
std::uint32_t Multiply(std::uint32_t d, std::uint32_t s) {
    // The + 1 makes 255 the identity: s = 255 returns d, s = 127 turns 200 into 100, s = 0 gives
    // 0.
    return ((s + 1) * d) >> 8;
}
std::uint32_t Dodge(std::uint32_t d, std::uint32_t s) {
    // The table carries 6 extra bits, so this is about d × 256 / (255 − s). With s = 128 the entry
    // is 129 and d = 100 becomes 12900 >> 6 = 201; s = 0 has entry 64 and keeps d. A d of 0 stays
    // 0 even at s = 255.
    return std::min(255u, (d * kDodge[s]) >> 6);
}
std::uint32_t Lighten(std::uint32_t d, std::uint32_t s) {
    return std::max(d, s);
}
std::uint32_t Darken(std::uint32_t d, std::uint32_t s) {
    return std::min(d, s);
}

template <int kBytes, std::uint32_t (*F)(std::uint32_t, std::uint32_t)>
void StoreMode(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* mask,
               std::int32_t n) {
    // 32-bit pixels keep their alpha byte; 8-bit rows take byte 0 of the source pixel alone.
    Channelwise<kBytes, kBytes == 4 ? 3 : 1>(state, d, s, mask, n, F);
}

void StoreCrossFade(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                    std::uint32_t* mask, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        if (Fails(state, mask, x)) continue;
        // Alpha is blended like the colours. Only the destination is scaled here, through tone2,
        // which must be built beforehand; the source is added as it comes.
        for (int k = 0; k < 4; ++k)
            d[4 * x + k] =
                static_cast<std::uint8_t>(std::min(255u, state.tone2[d[4 * x + k]] + Byte(s[x], k)));
        // Depth is written for every pixel that passes, whatever its alpha, unlike the masked
        // stores, which need an opaque result.
        if (mask != nullptr) mask[x] = state.depthReference;
    }
}

void StoreUnderTransmittance(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                             std::uint32_t* mask, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        if (Fails(state, mask, x)) continue;
        // The top byte says how much destination remains: 255 keeps it whole, 0 clears it. At 127,
        // remain is 128, so d = 200 with s = 30 gives 100 + 30 = 130.
        const std::uint32_t remain = (s[x] >> 24) + 1;
        std::uint8_t* p = d + 4 * x;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(std::min(255u, ((p[k] * remain) >> 8) + Byte(s[x], k)));
        // Nothing is added to alpha, so it can only shrink or stay.
        p[3] = static_cast<std::uint8_t>((p[3] * remain) >> 8);
        if (mask != nullptr) mask[x] = state.depthReference;
    }
}

template <int kBytes>
StoreRow ChannelMode(std::uint32_t mode) {
    switch (mode) {
        case 0:
            return StoreMode<kBytes, Add>;
        case 1:
            return StoreMode<kBytes, Subtract>;
        case 2:
            return StoreMode<kBytes, Multiply>;
        case 3:
            return StoreMode<kBytes, Dodge>;
        case 4:
            return StoreMode<kBytes, Lighten>;
        case 5:
            return StoreMode<kBytes, Darken>;
        default:
            // Callers must be ready for null: modes 6 and 7 end here at both depths, 8 and 9 for
            // 8-bit rows.
            return nullptr;
    }
}

}  // namespace

StoreRow StoreModeRoutine32(std::uint32_t mode) {
    if (mode == 8) return StoreCrossFade;
    if (mode == 9) return StoreUnderTransmittance;
    return ChannelMode<4>(mode);
}

StoreRow StoreModeRoutine8(std::uint32_t mode) {
    return ChannelMode<1>(mode);
}
