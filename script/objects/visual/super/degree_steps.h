// The automatic steps of an effect: whole intervals counted from the elapsed time, the degree
// that steps past 767 cycles through 512 … 767, and the TileImage scroll offsets kept inside one
// image size.
#pragma once
#include <cstdint>

class VSuperStepClock {
public:
    void Reset(std::int32_t interval) {
        interval_ = interval;
        accumulated_ = 0;
    }
    // Adds the elapsed time: the whole intervals that have passed (the remainder is kept), 0
    // without an interval.
    std::int32_t Advance(std::int32_t elapsed);
    std::int32_t GetAccumulated() const { return accumulated_; }
    std::int32_t GetInterval() const { return interval_; }

private:
    std::int32_t interval_ = 0;
    std::int32_t accumulated_ = 0;
};

// degree + steps × step, brought back into 512 … 767 once it reaches 768.
std::int32_t NextEffectDegree(std::int32_t degree, std::int32_t steps, std::int32_t step);

// The offset moved back into (−size, 0] by whole sizes; unchanged for a size not above 0.
std::int32_t WrapTileOffset(std::int32_t offset, std::int32_t size);
