// Byte-wise sums modulo 256 on whole rows, eight bytes at a time in a 64-bit word where the length
// allows: the lossless restoration's inner loops.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>

// Byte-wise addition of eight lanes without carries between them.
inline std::uint64_t AddByteLanes(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    return ((a & kLow) + (b & kLow)) ^ ((a ^ b) & ~kLow);
}

// row[x] += add[x] modulo 256 for `count` bytes.
inline void AddBytes(std::uint8_t* row, const std::uint8_t* add, std::uint32_t count) {
    std::uint32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, row + x, 8);
        std::memcpy(&b, add + x, 8);
        a = AddByteLanes(a, b);
        std::memcpy(row + x, &a, 8);
    }
    for (; x < count; ++x) row[x] = static_cast<std::uint8_t>(row[x] + add[x]);
}

// row[x] = start + row[0] + ... + row[x] modulo 256; rows of 8 or more bytes are summed eight
// lanes at a time.
inline void RunningSum(std::uint8_t* row, std::uint32_t side, std::uint8_t start) {
    if (side % 8 != 0) {
        std::uint8_t v = start;
        for (std::uint32_t x = 0; x < side; ++x) row[x] = v = static_cast<std::uint8_t>(v + row[x]);
        return;
    }
    assert(side >= 8);
    std::uint8_t v = start;
    for (std::uint32_t x = 0; x < side; x += 8) {
        std::uint64_t lanes;
        std::memcpy(&lanes, row + x, 8);
        lanes = AddByteLanes(lanes, lanes << 8);
        lanes = AddByteLanes(lanes, lanes << 16);
        lanes = AddByteLanes(lanes, lanes << 32);
        lanes = AddByteLanes(lanes, v * 0x0101010101010101ull);
        std::memcpy(row + x, &lanes, 8);
        v = row[x + 7];
    }
}

// One plane of a block, `side` rows of `side` bytes: with `horizontal` each row becomes a running
// sum from its carry byte; each carry becomes the row's last byte; with `vertical` the rows are
// then summed downward from the line above, and the plane's last row becomes the line.
inline void RestorePlane(std::uint8_t* plane, std::uint32_t side, std::uint8_t* carry, std::uint8_t* line,
                         bool horizontal, bool vertical) {
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint8_t* row = plane + y * side;
        if (horizontal) RunningSum(row, side, carry[y]);
        carry[y] = row[side - 1];
    }
    if (!vertical) return;
    const std::uint8_t* above = line;
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint8_t* row = plane + y * side;
        AddBytes(row, above, side);
        above = row;
    }
    std::memcpy(line, plane + (side - 1) * side, side);
}
