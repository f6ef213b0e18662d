// Nearest sampling of a 32-bit source composed straight into a 32-bit destination row: the
// common transformed transfer without a colour stage or depth mask, in one pass instead of a
// fetch into the row buffer and a store out of it. Each gives the bytes of SampleNearest32
// followed by the store of the same name.
#include <algorithm>
#include <cstring>

#include "graphics/rows/over_pixel.h"
#include "graphics/rows/transfer_rows.h"

namespace {

// Calls compose(destination pixel, sampled pixel) along the row; positions wrap in 32 bits.
template <typename Compose>
void SampleInto32(TransferRowState& s, std::uint8_t* d, std::int32_t count, Compose compose) {
    const std::int32_t lastColumn = s.sourceWidth - 1, lastRow = s.sourceHeight - 1;
    const std::uint32_t fill = s.alphaFill;
    std::uint8_t* const* rows = s.sourceRows;
    auto u = static_cast<std::uint32_t>(s.u), v = static_cast<std::uint32_t>(s.v);
    const auto du = static_cast<std::uint32_t>(s.du), dv = static_cast<std::uint32_t>(s.dv);
    for (std::int32_t x = 0; x < count; ++x) {
        const std::int32_t iu = std::clamp(static_cast<std::int32_t>(u) >> 16, 0, lastColumn);
        const std::int32_t iv = std::clamp(static_cast<std::int32_t>(v) >> 16, 0, lastRow);
        std::uint32_t pixel;
        std::memcpy(&pixel, rows[iv] + static_cast<std::ptrdiff_t>(iu) * 4, 4);
        compose(d + 4 * x, pixel | fill);
        u += du;
        v += dv;
    }
    s.u = static_cast<std::int32_t>(u);
    s.v = static_cast<std::int32_t>(v);
}

std::uint32_t LoadPixel(const std::uint8_t* p) {
    std::uint32_t pixel;
    std::memcpy(&pixel, p, 4);
    return pixel;
}

}  // namespace

void SampleNearestCopy32(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleInto32(state, d, count, [](std::uint8_t* p, std::uint32_t pixel) { std::memcpy(p, &pixel, 4); });
}

void SampleNearestOver32(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleInto32(state, d, count, [](std::uint8_t* p, std::uint32_t pixel) {
        if (pixel == 0) return;
        if (pixel < 0xFF000000u) pixel = OverPixel32(LoadPixel(p), pixel);
        std::memcpy(p, &pixel, 4);
    });
}

void SampleNearestFaded32(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    const auto opacity = static_cast<std::uint32_t>(256 - state.storeTransparency);
    SampleInto32(state, d, count, [opacity](std::uint8_t* p, std::uint32_t pixel) {
        if (pixel == 0) return;
        const std::uint32_t out = OverPixel32(LoadPixel(p), ScalePixel(pixel, opacity));
        std::memcpy(p, &out, 4);
    });
}
