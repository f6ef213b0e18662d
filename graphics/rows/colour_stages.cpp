// Colour stages: tint, multiply, pre-multiply or key the row buffer in place, and fade it by the
// transparency. Each stage works on the bytes blue, green, red, alpha of every pixel.
#include <algorithm>

#include "graphics/rows/transfer_rows.h"

namespace {

// Byte 0 is the lowest: for 0x80FF4020, k = 1 gives 0x40 and k = 3 gives the alpha, 0x80.
std::uint32_t Byte(std::uint32_t pixel, int k) {
    return (pixel >> (8 * k)) & 0xFF;
}

// Replaces the lowest channels bytes and keeps the rest, so 3 preserves alpha and 4 changes it
// too. Each call sees the byte of the original pixel.
template <typename Channel>
std::uint32_t MapBytes(std::uint32_t pixel, int channels, Channel channel) {
    std::uint32_t out = pixel;
    for (int k = 0; k < channels; ++k) {
        out &= ~(0xFFu << (8 * k));
        out |= (channel(Byte(pixel, k), k) & 0xFF) << (8 * k);
    }
    return out;
}

// Adds add(c_k, A) to the colour channels; A = 0 leaves the pixel, A = 255 adds the colour whole.
template <typename Share>
void AddColour(const TransferRowState& s, std::uint32_t* row, std::int32_t count, Share share) {
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t a = row[x] >> 24;
        if (a == 0) continue;
        row[x] = MapBytes(row[x], 3, [&](std::uint32_t b, int k) {
            const std::uint32_t c = Byte(s.colour, k);
            // The sum is capped, as 200 + 100 would otherwise wrap to 44.
            return std::min(255u, b + (a == 255 ? c : share(c, a)));
        });
    }
}

}  // namespace

void StageAddColour(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    // Here the alpha is raised by one, in the vector form the colour is, so they can differ by
    // one: c = 1 with A = 128 adds 0 here and 1 there.
    AddColour(state, row, count, [](std::uint32_t c, std::uint32_t a) { return (c * (a + 1)) >> 8; });
}

void StageAddColourVector(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    AddColour(state, row, count, [](std::uint32_t c, std::uint32_t a) { return (a * (c + 1)) >> 8; });
}

// Raising b by one makes a colour byte of 255 leave it unchanged. Alpha is scaled by the colour's
// own alpha.
void StageMultiply(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x)
        row[x] = MapBytes(row[x], 4,
                          [&](std::uint32_t b, int k) { return ((b + 1) * Byte(state.colour, k)) >> 8; });
}

void StageMultiplyVector(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    const auto opacity = static_cast<std::uint32_t>(256 - state.transparency);
    std::uint32_t scaled[4];
    // Folds the fade into the factors. Colour 255 at transparency 128 gives 127 + 1 = 128, which
    // turns 200 into 100; at transparency 0 it gives 256, which changes nothing.
    for (int k = 0; k < 4; ++k) scaled[k] = ((Byte(state.colour, k) * opacity) >> 8) + 1;
    for (std::int32_t x = 0; x < count; ++x)
        row[x] = MapBytes(row[x], 4, [&](std::uint32_t b, int k) { return (b * scaled[k]) >> 8; });
}

void StageAlphaMultiply(const TransferRowState&, std::uint32_t* row, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t a = row[x] >> 24;
        if (a == 255) continue;
        // With alpha 127, a byte of 200 becomes (200 * 128) >> 8 = 100; alpha itself stays.
        row[x] = a == 0 ? 0 : MapBytes(row[x], 3, [a](std::uint32_t b, int) { return (b * (a + 1)) >> 8; });
    }
}

void StageKeyColour(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    // The whole word is compared, so a pixel of the same colour but different alpha is kept.
    for (std::int32_t x = 0; x < count; ++x)
        if (row[x] == state.colour) row[x] = 0;
}

// Alpha fades along with the colours: at transparency 64, 200 becomes (200 * 192) >> 8 = 150.
void StageFade(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    const auto opacity = static_cast<std::uint32_t>(256 - state.transparency);
    for (std::int32_t x = 0; x < count; ++x)
        row[x] = MapBytes(row[x], 4, [&](std::uint32_t b, int) { return (b * opacity) >> 8; });
}

// Scales each byte's distance from 255: at transparency 128, 55 becomes 255 - 100 = 155, and at
// 256 every byte, alpha included, is 255.
void StageFadeTowardWhite(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    const auto opacity = static_cast<std::uint32_t>(256 - state.transparency);
    for (std::int32_t x = 0; x < count; ++x)
        row[x] =
            MapBytes(row[x], 4, [&](std::uint32_t b, int) { return 255 - (((255 - b) * opacity) >> 8); });
}
