#include "script/objects/visual/super/degree_steps.h"

std::int32_t VSuperStepClock::Advance(std::int32_t elapsed) {
    // Held in 64 bits so a long pause cannot wrap the sum.
    const std::int64_t total = std::int64_t{accumulated_} + elapsed;
    if (interval_ <= 0 || total < interval_) {
        accumulated_ = static_cast<std::int32_t>(total < 0 ? 0 : total);
        return 0;
    }
    accumulated_ = static_cast<std::int32_t>(total % interval_);
    return static_cast<std::int32_t>(total / interval_);
}

std::int32_t NextEffectDegree(std::int32_t degree, std::int32_t steps, std::int32_t step) {
    std::int64_t v = std::int64_t{degree} + std::int64_t{steps} * step;
    if (v >= 768) v -= static_cast<std::int64_t>(static_cast<std::uint64_t>(v - 512) / 256) * 256;
    return static_cast<std::int32_t>(v);
}

std::int32_t WrapTileOffset(std::int32_t offset, std::int32_t size) {
    if (size <= 0) return offset;
    // Whole sizes at once, so a far offset costs no loop.
    std::int32_t wrapped = offset % size;
    if (wrapped > 0) wrapped -= size;
    return wrapped;
}
