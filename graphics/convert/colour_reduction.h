// Reductions of true colour that spread their error: the 15-bit dither and the choice between the
// two nearest palette colours. Both are deterministic: each conversion starts its generator anew.
#pragma once
#include <cstdint>

class Dither15 {
public:
    // bytesPerPixel (3 or 4) seeds each pixel's threshold register.
    explicit Dither15(std::uint32_t bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {}
    // 0xAARRGGBB to a 5-5-5 word; each channel rounds up with the probability of its dropped
    // fraction.
    std::uint16_t Reduce(std::uint32_t colour);

private:
    std::uint32_t bytesPerPixel_;
    std::uint32_t generator_ = 0x87654321;
};

class PaletteMatcher {
public:
    PaletteMatcher(const std::uint32_t* palette, std::uint32_t count) : palette_(palette), count_(count) {}
    // The index of the nearest entry, or now and then of the second nearest, in proportion to the
    // distance of the nearest.
    std::uint32_t Match(std::uint32_t colour);

private:
    const std::uint32_t* palette_;
    std::uint32_t count_;
    std::uint32_t generator_ = 0;
};
