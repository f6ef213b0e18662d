// Reading and writing one pixel value of a row at any depth the conversions handle.
#pragma once
#include <cstdint>

// Callers must test the depth with this first, because ReadPixel and WritePixel treat every depth
// they do not list as 32 bits and would run past a shorter row.
inline bool IsConvertibleDepth(std::uint32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// 1-bit rows hold the leftmost pixel in the most significant bit, 4-bit rows in the high nibble.
inline std::uint32_t ReadPixel(const std::uint8_t* row, std::int32_t x, std::uint32_t depth) {
    // For 1 bit, pixel 10 lies in byte 1 and is shifted down by 7 - 2 = 5. Wider values are put
    // together byte by byte, lowest byte first, so rows need no alignment.
    switch (depth) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15u;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | static_cast<std::uint32_t>(row[2 * x + 1]) << 8;
        case 24:
            return row[3 * x] | static_cast<std::uint32_t>(row[3 * x + 1]) << 8 |
                   static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
        default:
            return row[4 * x] | static_cast<std::uint32_t>(row[4 * x + 1]) << 8 |
                   static_cast<std::uint32_t>(row[4 * x + 2]) << 16 |
                   static_cast<std::uint32_t>(row[4 * x + 3]) << 24;
    }
}

// The value's low bits that fit the depth.
inline void WritePixel(std::uint8_t* row, std::int32_t x, std::uint32_t depth, std::uint32_t value) {
    // Below 8 bits the byte is read, changed and written back, so neighbouring pixels survive: at
    // 4 bits, pixel 3 replaces only the low nibble of byte 1.
    switch (depth) {
        case 1: {
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            row[x >> 3] =
                static_cast<std::uint8_t>((value & 1) != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            return;
        }
        case 4: {
            const int shift = (x & 1) != 0 ? 0 : 4;
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(15 << shift)) | (value & 15) << shift);
            return;
        }
        case 8:
            row[x] = static_cast<std::uint8_t>(value);
            return;
        case 16:
            row[2 * x] = static_cast<std::uint8_t>(value);
            row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
            return;
        case 24:
            // Exactly three bytes are written. Storing a 32-bit word here would overwrite the
            // first byte of the next pixel, or run past the end of the row.
            for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<std::uint8_t>(value >> (8 * k));
            return;
        default:
            for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<std::uint8_t>(value >> (8 * k));
            return;
    }
}
