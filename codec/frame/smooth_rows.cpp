/*
 * Filters one row of four-byte pixels with its neighbours, across or down, by averaging the two
 * outer bytes first and then averaging that with the middle. For 10, 20, 13 this gives 11, then
 * 15.
 */
#include "codec/frame/smooth_rows.h"

namespace {

inline std::uint8_t Average(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint8_t>((a + b) >> 1);
}

}  // namespace

// The end pixels are copied. The destination must be a separate row, since source[i - 4] is read
// after destination[i - 4] is written.
void SmoothRowAcrossPlain(std::uint8_t* destination, const std::uint8_t* source, std::int32_t width) {
    const std::int32_t bytes = width * 4;
    for (std::int32_t i = 0; i < 4; ++i) {
        destination[i] = source[i];
        destination[bytes - 4 + i] = source[bytes - 4 + i];
    }
    for (std::int32_t i = 4; i < bytes - 4; ++i)
        destination[i] = Average(source[i], Average(source[i - 4], source[i + 4]));
}

void SmoothRowDownPlain(std::uint8_t* destination, const std::uint8_t* above, const std::uint8_t* middle,
                        const std::uint8_t* below, std::int32_t bytes) {
    for (std::int32_t i = 0; i < bytes; ++i) destination[i] = Average(middle[i], Average(above[i], below[i]));
}
