/*
 * Converts single pixels in place between RGB and two other colour models, in integer arithmetic.
 * The channels are read into locals before the first byte is written, since input and output share
 * the same bytes. ImageRgbToYuv asks for the current form on each call, and the two forms can
 * differ slightly in their results.
 */
#include "graphics/convert/colour_models.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/system/processor.h"
#include "graphics/convert/colour_model_forms.h"

namespace {

std::uint8_t Clamp255(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// ⌊x / 2^n + 1/2⌋
std::int32_t RoundShift(std::int32_t x, int n) {
    return (x + (1 << (n - 1))) >> n;
}

// Rounded quotient of two positive numbers.
std::int32_t RoundDivide(std::int32_t a, std::int32_t b) {
    return (2 * a + b) / (2 * b);
}

}  // namespace

YuvForm CurrentYuvForm() {
    return (GetProcessorFlags() & kProcessorSSE) != 0 ? YuvForm::kVector : YuvForm::kPlain;
}

// The first row of factors adds up to 256 and the other two to 0, so a grey keeps its value as
// luminance and gets 128 in both differences. The vector form has the same property with 16384.
void RgbToYuvPlain(std::uint8_t* p) {
    const std::int32_t b = p[0], g = p[1], r = p[2];
    p[0] = Clamp255((32 * b + 149 * g + 75 * r) >> 8);
    p[1] = Clamp255((128 * b - 85 * g - 43 * r + 32768) >> 8);
    p[2] = Clamp255((121 * r - 100 * g - 21 * b + 32768) >> 8);
}

void RgbToYuvVector(std::uint8_t* p) {
    const std::int32_t b = p[0], g = p[1], r = p[2];
    p[0] = Clamp255((2048 * b + 9557 * g + 4779 * r) >> 14);
    p[1] = Clamp255((8192 * b - 5461 * g - 2731 * r + (128 << 14)) >> 14);
    p[2] = Clamp255((-1365 * b - 6372 * g + 7737 * r + (128 << 14)) >> 14);
}

std::int32_t ImageRgbToYuv(std::uint8_t* pixel) {
    CurrentYuvForm() == YuvForm::kVector ? RgbToYuvVector(pixel) : RgbToYuvPlain(pixel);
    return 0;
}

std::int32_t ImageYuvToRgb(std::uint8_t* p) {
    const std::int32_t y = p[0], u = p[1], v = p[2];
    // These are 3(v - 128), 3(u - 128) and 7(u - 128); the shifts below make them factors of 1.5,
    // 0.75, 0.375 and 1.75. Y 100, U 128, V 148 gives red 130, green 85, blue 100.
    const std::int32_t s = 3 * v - 384, t = 3 * u - 384, w = 7 * u - 896;
    p[2] = Clamp255(y + RoundShift(s, 1));
    p[1] = Clamp255(y - RoundShift(s >> 1, 1) - RoundShift(t, 3));
    p[0] = Clamp255(y + RoundShift(w, 2));
    return 0;
}

std::int32_t ImageRgbToHls(std::uint8_t* p) {
    std::int32_t b = p[0], g = p[1], r = p[2];
    const std::int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const std::int32_t weighted = 128 * mx + 127 * mn;
    std::int32_t l, s;
    // The two halves of the lightness range have their own saturation formulas. The tests for l at
    // 0 and 255 also keep the divisors from being zero.
    if (weighted <= 32640) {
        l = (257 * weighted + 32768) >> 16;
        s = l == 0 || mx == mn ? 0 : (l - mn) * 255 / l;
    } else {
        l = (weighted - 65025) * 128 / 32385 + 255;
        s = l == 255 || mx == mn ? 0 : (mn * 128 - l * 127) * 256 / ((l - 255) * 128);
    }
    // Stretch the lightness to the middle, then the saturation to the full range.
    std::int32_t* channels[3] = {&r, &g, &b};
    if (l >= 1 && l <= 128) {
        const std::int32_t k = RoundDivide(32768, l);
        for (std::int32_t* c : channels) *c = (*c * k) >> 8;
    } else if (l > 128 && l < 255) {
        const std::int32_t k = RoundDivide(32768, 255 - l);
        for (std::int32_t* c : channels) *c = (((*c - 255) * k) >> 8) + 255;
    }
    if (s != 0) {
        const std::int32_t k = RoundDivide(65280, s);
        for (std::int32_t* c : channels) *c = RoundShift((*c - 128) * k, 8) + 128;
    }
    std::int32_t base, first, second;
    if (r >= g && r >= b) {
        base = 0, first = g, second = b;
    } else if (g >= b) {
        base = 85, first = b, second = r;
    } else {
        base = 171, first = r, second = g;
    }
    // The largest channel sets the base and the other two move the hue by up to 43. Yellow gives 0
    // + 43; magenta gives -43, which the mask below wraps to 213.
    const std::int32_t h =
        first >= second ? base + RoundShift(43 * first, 8) : base - RoundShift(43 * second, 8);
    p[0] = static_cast<std::uint8_t>(l);
    p[1] = static_cast<std::uint8_t>(s);
    p[2] = static_cast<std::uint8_t>(h & 0xFF);
    return 0;
}

std::int32_t ImageHlsToRgb(std::uint8_t* p) {
    const std::int32_t l = p[0], s = p[1], h = p[2];
    auto channel = [&](std::int32_t d) {
        // Full strength up to 42 hue steps from the channel's own hue, then falling to 0 at 86.
        // With s = 0, c is 128 whatever the hue, which gives a grey.
        const std::int32_t e = std::clamp(((86 - std::abs(d)) * 1518) >> 8, 0, 255) - 128;
        const std::int32_t c = ((e * s) >> 8) + 128;
        return Clamp255(l <= 128 ? (c * l) >> 7 : 255 + (((c - 255) * (255 - l)) >> 7));
    };
    // Red lies at hue 0, so its distance is measured the short way round the circle of 256.
    p[2] = channel(h > 128 ? 256 - h : h);
    p[1] = channel(h - 85);
    p[0] = channel(h - 170);
    return 0;
}
