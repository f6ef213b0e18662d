// Pixel converters between RGB and the two colour models that tone filters work in: luminance and
// colour difference (format model 4: Y, U, V in bytes 0, 1, 2) and hue, lightness and saturation
// (model 6: L, S, H in bytes 0, 1, 2; hue 0 red, 85 green, 171 blue). Each converts bytes 0-2 of
// one 32-bit pixel (blue, green, red for RGB) in place, keeps byte 3 and returns 0.
#pragma once
#include <cstdint>

constexpr std::uint32_t kImageModelGrey = 2;
constexpr std::uint32_t kImageModelYuv = 4;
constexpr std::uint32_t kImageModelHls = 6;

// The forward luminance conversion follows the processor form chosen from the processor flags.
std::int32_t ImageRgbToYuv(std::uint8_t* pixel);
std::int32_t ImageYuvToRgb(std::uint8_t* pixel);
std::int32_t ImageRgbToHls(std::uint8_t* pixel);
std::int32_t ImageHlsToRgb(std::uint8_t* pixel);
