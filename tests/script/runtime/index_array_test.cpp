/*
 * Fills index arrays through Add, rearranges them with Swap, empties them with RemoveAll, and
 * reads each one back whole through Entries to compare it with a plain vector.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "script/runtime/values/qs_index_array.h"

namespace {

std::vector<std::int32_t> Entries(const VQSIndexArray& array) {
    std::vector<std::int32_t> entries;
    for (std::int32_t i = 0; i < array.GetCount(); ++i) entries.push_back(array.GetAt(i));
    return entries;
}

// Counts around the growth steps: every entry survives each move of the storage.
TEST(IndexArray, EntriesSurviveGrowth) {
    for (const std::int32_t count : {0, 1, 4, 5, 8, 9, 1000}) {
        VQSIndexArray array;
        std::vector<std::int32_t> expected;
        for (std::int32_t i = 0; i < count; ++i) {
            // Every third entry is -1 and the others follow their position, so a run starts -1, 7,
            // 14, -1, 28. A lost, shifted or altered entry then shows in the comparison.
            const std::int32_t index = i % 3 == 0 ? -1 : i * 7;
            EXPECT_EQ(array.Add(index), i);
            expected.push_back(index);
        }
        EXPECT_EQ(Entries(array), expected) << count;
    }
}

TEST(IndexArray, SwapExchangesOnlyPositionsInRange) {
    struct Case {
        std::int32_t first, second;
        std::vector<std::int32_t> expected;
    };
    // One bad position is enough to cancel a swap: -1, or 3 with three entries held, leaves the
    // order as it was although the other position is valid.
    const Case cases[] = {
        {0, 2, {30, 20, 10}},
        {1, 1, {10, 20, 30}},
        {-1, 0, {10, 20, 30}},
        {0, 3, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        VQSIndexArray array;
        for (const std::int32_t index : {10, 20, 30}) array.Add(index);
        array.Swap(c.first, c.second);
        EXPECT_EQ(Entries(array), c.expected) << c.first << " " << c.second;
    }
}

TEST(IndexArray, RemoveAllLeavesAnArrayThatGrowsAgain) {
    VQSIndexArray array;
    for (std::int32_t i = 0; i < 6; ++i) array.Add(i);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    // Add returns the position it filled, so 0 here shows that counting restarts.
    EXPECT_EQ(array.Add(42), 0);
    EXPECT_EQ(Entries(array), std::vector<std::int32_t>{42});
}

}  // namespace
