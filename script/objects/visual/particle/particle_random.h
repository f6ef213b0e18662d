// The particle generator's random sequence: a 32-bit linear congruence whose upper 24 bits give
// indices, 12-bit fractions, 15-bit values and bytes. Saved games and tests rely on the exact
// sequence, so it is kept as it is rather than replaced by a library generator.
#pragma once
#include <cstdint>

class VParticleRandom {
public:
    explicit VParticleRandom(std::uint32_t seed = 0) : state_(seed) {}

    std::uint32_t Next() {
        state_ = 5u * state_ - 1703733679u;
        return state_ >> 8;
    }
    // Below n; 0 when n is not positive (the sequence still moves on).
    std::int32_t NextIndex(std::int64_t n) {
        const std::uint32_t value = Next();
        return n <= 0 ? 0 : static_cast<std::int32_t>(value % static_cast<std::uint64_t>(n));
    }
    // 0 … 4095.
    std::uint32_t NextFraction() { return Next() & 0xFFFu; }
    // base + range × u / 4096.
    double NextInRange(double base, double range) { return base + range * NextFraction() / 4096.0; }
    std::uint32_t Next15() { return Next() & 0x7FFFu; }
    std::uint32_t NextByte() { return Next() & 0xFFu; }

    std::uint32_t GetState() const { return state_; }
    void SetState(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_;
};
