// The standard stores: copy, over (by the pixel's alpha), faded (by the transparency as well) and
// masked (faded where the depth test passes), into 32- and 24-bit rows, and the grey store into
// 8-bit rows. Channel arithmetic is 8-bit fixed point with 256 as one.
#include <algorithm>
#include <cstring>

#include "graphics/rows/over_pixel.h"
#include "graphics/rows/transfer_rows.h"

namespace {

std::uint32_t Byte(std::uint32_t pixel, int k) {
    return (pixel >> (8 * k)) & 0xFF;
}

// The destination's alpha after a source of alpha a covers it.
std::uint8_t CoverAlpha(std::uint32_t alpha, std::uint32_t a) {
    return static_cast<std::uint8_t>(255 - (((255 - alpha) * (256 - a)) >> 8));
}

// One pixel of the faded store: s is composed by its alpha a after both are scaled by tone1.
// bytes is 3 or 4 (the alpha byte of a 32-bit destination is covered, not added).
void StoreFadedPixel(const std::uint8_t tone1[256], std::uint8_t* d, std::uint32_t s, int bytes) {
    const std::uint32_t a = s >> 24;
    if (a == 0) {
        if (s == 0) return;
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<std::uint8_t>(std::min(255u, d[k] + std::uint32_t{tone1[Byte(s, k)]}));
        return;
    }
    const std::uint32_t faded = tone1[a];
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<std::uint8_t>(std::min(255u, ((d[k] * (256 - faded)) >> 8) + tone1[Byte(s, k)]));
    if (bytes == 4) d[3] = CoverAlpha(d[3], faded);
}

void StoreOverPixel(std::uint8_t* d, std::uint32_t s, int bytes) {
    const std::uint32_t a = s >> 24;
    if (s == 0) return;
    if (a == 0) {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(std::min(255u, d[k] + Byte(s, k)));
    } else if (a == 255) {
        std::memcpy(d, &s, static_cast<std::size_t>(bytes));
    } else {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<std::uint8_t>(std::min(255u, ((d[k] * (256 - a)) >> 8) + Byte(s, k)));
        if (bytes == 4) d[3] = CoverAlpha(d[3], a);
    }
}

// The depth test: the reference not above the mask value.
void StoreMaskedRow(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                    std::uint32_t* mask, std::int32_t count, int bytes) {
    for (std::int32_t x = 0; x < count; ++x) {
        if (state.depthReference > mask[x]) continue;
        StoreFadedPixel(state.tone1, d + bytes * x, s[x], bytes);
        if (state.tone1[s[x] >> 24] == 255) mask[x] = state.depthReference;
    }
}

}  // namespace

void StoreCopy32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
}

void StoreOver32(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        const std::uint32_t pixel = s[x];
        if (pixel == 0) continue;
        std::uint32_t out = pixel;
        if (pixel < 0xFF000000u) {
            std::memcpy(&out, d + 4 * x, 4);
            out = OverPixel32(out, pixel);
        }
        std::memcpy(d + 4 * x, &out, 4);
    }
}

void StoreFaded32(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                  std::int32_t n) {
    const auto opacity = static_cast<std::uint32_t>(256 - state.storeTransparency);
    for (std::int32_t x = 0; x < n; ++x) {
        if (s[x] == 0) continue;
        std::uint32_t out;
        std::memcpy(&out, d + 4 * x, 4);
        out = OverPixel32(out, ScalePixel(s[x], opacity));
        std::memcpy(d + 4 * x, &out, 4);
    }
}

void StoreMasked32(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* m,
                   std::int32_t n) {
    StoreMaskedRow(state, d, s, m, n, 4);
}

void StoreCopy24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) std::memcpy(d + 3 * x, &s[x], 3);
}

void StoreOver24(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                 std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) StoreOverPixel(d + 3 * x, s[x], 3);
}

void StoreFaded24(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                  std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) StoreFadedPixel(state.tone1, d + 3 * x, s[x], 3);
}

void StoreMasked24(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t* m,
                   std::int32_t n) {
    StoreMaskedRow(state, d, s, m, n, 3);
}

void StoreGrey8(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        const std::uint32_t p = s[x];
        const std::uint32_t grey = (Byte(p, 0) + 2 * Byte(p, 1) + Byte(p, 2)) >> 2;
        d[x] = static_cast<std::uint8_t>(std::min(255u, (((255 - (p >> 24)) * (d[x] + 1u)) >> 8) + grey));
    }
}
