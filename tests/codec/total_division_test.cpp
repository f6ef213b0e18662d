// Division by a model total through its reciprocal gives the quotient of plain division for every
// total in the table and beyond it, at the edges of each quotient and at the largest numerators.
#include <gtest/gtest.h>

#include <random>

#include "codec/model/total_division.h"

namespace {

TEST(TotalDivision, MatchesPlainDivision) {
    std::mt19937 random(21);
    for (std::uint32_t total = 1; total <= kLargestTabledTotal + 2; ++total) {
        const std::uint32_t numerators[] = {0,
                                            1,
                                            total - 1,
                                            total,
                                            total + 1,
                                            (0xFFFFFFFFu / total) * total - 1,
                                            (0xFFFFFFFFu / total) * total,
                                            0xFFFFFFFFu,
                                            0xFFFF * total - 1,
                                            static_cast<std::uint32_t>(random()),
                                            static_cast<std::uint32_t>(random()) >> 3};
        for (const std::uint32_t x : numerators)
            ASSERT_EQ(DivideByTotal(x, total), x / total) << x << " / " << total;
    }
}

}  // namespace
