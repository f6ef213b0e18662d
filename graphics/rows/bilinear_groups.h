// What the vector bilinear samplers share for groups of Width pixels: where each pixel reads its
// neighbour pairs, and the run of a row in groups.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/rows/transfer_rows.h"

// The source and the steps of one row's sampling.
template <std::uint32_t Width>
struct BilinearPlaces {
    explicit BilinearPlaces(const TransferRowState& s)
        : rows(s.sourceRows),
          lastColumn(s.sourceWidth - 1),
          lastRow(s.sourceHeight - 1),
          du(static_cast<std::uint32_t>(s.du)),
          dv(static_cast<std::uint32_t>(s.dv)) {}

    // For Width pixels from (u, v) on, in a source at least two columns wide: where each reads its
    // pairs of neighbours in the upper and the lower row. AtEdges: at the nearest column inside
    // where a pair starts, from rows clamped as the reference clamps them; otherwise every
    // neighbour lies inside and the places are the positions' own.
    template <bool AtEdges>
    void Pairs(std::uint32_t u, std::uint32_t v, const std::uint8_t* (&upper)[Width],
               const std::uint8_t* (&lower)[Width]) const {
        for (std::uint32_t k = 0; k < Width; ++k) {
            std::int32_t column = static_cast<std::int32_t>(u + k * du) >> 16;
            std::int32_t row = static_cast<std::int32_t>(v + k * dv) >> 16, next = row + 1;
            if constexpr (AtEdges) {
                column = Clamp(column, 0, lastColumn - 1);
                row = Clamp(row, 0, lastRow);
                next = Clamp(next, 0, lastRow);
            }
            upper[k] = rows[row] + 4 * static_cast<std::ptrdiff_t>(column);
            lower[k] = rows[next] + 4 * static_cast<std::ptrdiff_t>(column);
        }
    }

    // Gives where the row of n pixels starts and moves the state's position past it.
    static void Pass(TransferRowState& s, std::uint32_t n, std::uint32_t& u, std::uint32_t& v) {
        u = static_cast<std::uint32_t>(s.u);
        v = static_cast<std::uint32_t>(s.v);
        s.u = static_cast<std::int32_t>(u + n * static_cast<std::uint32_t>(s.du));
        s.v = static_cast<std::int32_t>(v + n * static_cast<std::uint32_t>(s.dv));
    }

    // Members of a template rather than the library's or a free function: a copy built for AVX2
    // must not stand in for another file's.
    static std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
        return value < low ? low : value > high ? high : value;
    }

    std::uint8_t* const* rows;
    std::int32_t lastColumn, lastRow;
    std::uint32_t du, dv;
};

// Runs a row of n >= Width pixels from (u, v) in groups: compose(Width destination pixels, Width
// sampled pixels) gives the pixels to store. The last group ends at the row's last pixel and
// composes over the destination as it was before the group it overlaps was stored: the pixels
// both hold come out the same.
template <std::uint32_t Width, typename Sampler, typename Load, typename Store, typename Compose>
void RunGroups(const Sampler& sampler, std::uint8_t* d, std::uint32_t n, std::uint32_t u, std::uint32_t v,
               Load load, Store store, Compose compose) {
    const std::uint32_t last = n - Width;
    const auto under = load(d + 4 * last);
    for (std::uint32_t x = 0; x < last; x += Width)
        store(d + 4 * x,
              compose(load(d + 4 * x), sampler.Sample(u + x * sampler.du(), v + x * sampler.dv())));
    store(d + 4 * last, compose(under, sampler.Sample(u + last * sampler.du(), v + last * sampler.dv())));
}
