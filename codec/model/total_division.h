// Division by a model's total through a multiplication: the arithmetic decoders divide by the
// total twice a symbol, and totals stay small enough for a table of reciprocals.
#pragma once
#include <array>
#include <cstdint>

#include "codec/model/frequency_model.h"

// The halving limit and one fresh entry for every symbol on top.
constexpr std::uint32_t kLargestTabledTotal = kFrequencyTotalLimit + kFrequencyEntryCount;

// floor(2^64 / d) + 1 for each d from 2 (2^64 / d for powers of two): the high half of x times it
// is floor(x / d) for every 32-bit x, the error staying below 1 / d while x * d < 2^64.
inline constexpr auto kTotalReciprocals = [] {
    std::array<std::uint64_t, kLargestTabledTotal + 1> reciprocals{};
    for (std::uint32_t d = 2; d <= kLargestTabledTotal; ++d) reciprocals[d] = ~std::uint64_t{0} / d + 1;
    return reciprocals;
}();

inline std::uint32_t DivideByTotal(std::uint32_t x, std::uint32_t total) {
    if (total < 2 || total > kLargestTabledTotal) return x / total;
    return static_cast<std::uint32_t>(static_cast<unsigned __int128>(x) * kTotalReciprocals[total] >> 64);
}
