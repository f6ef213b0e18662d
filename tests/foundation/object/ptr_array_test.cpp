/*
 * Checks a growable array of raw pointers through its public calls, using small numbers in place
 * of real elements. Fill appends numbers as fake pointers and Items turns the array back into
 * numbers, so an expected content can be written as a plain list. The table-driven tests build a
 * fresh array for each case, make the call under test and compare contents; where storage matters
 * they also compare the capacity and the grow step. Refused calls are covered as well, and must
 * leave the contents as they were.
 */
#include "foundation/object/ptr_array.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/object/typed_ptr_array.h"

namespace {

// Distinct fake element pointers: P(1), P(2), ...; never dereferenced.
void* P(std::uintptr_t n) {
    // Multiples of 16 let Items divide the address back exactly: P(3) is address 48, and 48 / 16
    // gives 3. P(0) could not be told from null, which is why Fill passes nullptr for 0 itself.
    return reinterpret_cast<void*>(n * 16);
}

// Returns void because ASSERT_GE needs that. A failed Add ends only this helper, not the calling
// test, which then goes on with a shorter array.
void Fill(VPtrArray& array, std::initializer_list<std::uintptr_t> items) {
    for (std::uintptr_t n : items) ASSERT_GE(array.Add(n != 0 ? P(n) : nullptr), 0);
}

// The elements as numbers (0 for null).
std::vector<std::uintptr_t> Items(const VPtrArray& array) {
    std::vector<std::uintptr_t> out;
    for (std::int32_t i = 0; i < array.GetCount(); ++i) {
        out.push_back(reinterpret_cast<std::uintptr_t>(array.GetAt(i)) / 16);
    }
    return out;
}

using Items_ = std::vector<std::uintptr_t>;

}  // namespace

// The expected capacities follow n + step - n % step whenever n does not fit: 13 with step 4 gives
// 13 + 4 - 1 = 16, and 12 with the automatic step 5 gives 12 + 5 - 2 = 15. An automatic step is
// used for that one growth and GetGrowStep stays 0; an explicit one is stored.
TEST(VPtrArray, SetSizeGrowsPastTheNextMultipleOfTheStep) {
    struct Case {
        std::int32_t initialCount;  // made with SetSize(initialCount, 0) first, when not 0
        std::int32_t n, step;
        std::uint32_t capacity, growStep;
    } cases[] = {
        {0, 5, 0, 6, 0},     // automatic step on an empty array: 1
        {0, 4, 2, 6, 2},     // the step is kept as grow step
        {0, 0, 0, 1, 0},     // even size 0 gets storage when there is none
        {10, 11, 0, 11, 0},  // fits the 11 slots of SetSize(10)
        {10, 12, 0, 15, 0},  // automatic step: half the old count
        {10, 3, 0, 11, 0},   // shrinking keeps the storage
        {10, 13, 4, 16, 4},  // 13 rounded up past the next multiple of 4
        {10, 12, 4, 16, 4},  // a multiple of the step still gains a whole step
    };
    for (const Case& c : cases) {
        VPtrArray array;
        // SetSize(0) would already allocate one slot, as the third case shows, so the call is
        // skipped to start from an array without any storage.
        if (c.initialCount != 0) {
            ASSERT_TRUE(array.SetSize(c.initialCount));
        }
        ASSERT_TRUE(array.SetSize(c.n, c.step));
        EXPECT_EQ(array.GetCount(), c.n) << c.initialCount << " " << c.n;
        EXPECT_EQ(array.GetCapacity(), c.capacity) << c.initialCount << " " << c.n << " " << c.step;
        EXPECT_EQ(array.GetGrowStep(), c.growStep);
    }
}

// Three Adds leave a capacity of 4, so SetSize(4) reuses the slots that still hold P(2) and P(3)
// from before the shrink. SetSize(40) then has to enlarge the storage, which must carry over P(1)
// and null the rest.
TEST(VPtrArray, GrowingClearsNewSlotsAndKeepsOldOnes) {
    VPtrArray array;
    Fill(array, {1, 2, 3});
    ASSERT_TRUE(array.SetSize(1));
    ASSERT_TRUE(array.SetSize(4));  // within the capacity: the stale slots must be cleared
    EXPECT_EQ(Items(array), (Items_{1, 0, 0, 0}));
    ASSERT_TRUE(array.SetSize(40));
    EXPECT_EQ(array.GetAt(0), P(1));
    for (std::int32_t i = 1; i < 40; ++i) EXPECT_EQ(array.GetAt(i), nullptr) << i;
}

// Without a stored grow step, an Add to a full array uses half the count, but at least 1. At count
// 6 the step is 3, so the seventh element gives 7 + 3 - 1 = 9 slots; at count 9 the step is 4, so
// the tenth gives 10 + 4 - 2 = 12.
TEST(VPtrArray, AddGrowsByHalfTheCount) {
    VPtrArray array;
    std::vector<std::uint32_t> capacities;
    for (std::uintptr_t n = 1; n <= 12; ++n) {
        ASSERT_EQ(array.Add(P(n)), static_cast<std::int32_t>(n - 1));
        capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{2, 2, 4, 4, 6, 6, 9, 9, 9, 12, 12, 12}));
    ASSERT_TRUE(array.SetSize(12, 8));
    EXPECT_EQ(array.GetCapacity(), 12u);  // fits: no growth
    ASSERT_EQ(array.Add(P(13)), 12);
    EXPECT_EQ(array.GetCapacity(), 16u);  // the grow step now rules: 13 + 8 - 5
}

// GetFromTop counts back from the last element, so 0 is P(3) and 2 is P(1). The extreme indexes
// matter because count - 1 - n can overflow for INT32_MIN; the range has to be checked before any
// such arithmetic.
TEST(VPtrArray, IndexedAccessOutsideTheElementsGivesNull) {
    VPtrArray array;
    Fill(array, {1, 2, 3});
    for (std::int32_t index : {3, 4, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(array.GetAt(index), nullptr) << index;
    EXPECT_EQ(array.GetFromTop(0), P(3));
    EXPECT_EQ(array.GetFromTop(2), P(1));
    for (std::int32_t n : {3, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(array.GetFromTop(n), nullptr) << n;
}

// Index 5 on two elements raises the count to 6 and leaves nulls at 2 to 4. An index inside the
// count overwrites in place, and a negative one is refused without changing the count.
TEST(VPtrArray, SetAtPastTheEndGrowsWithNullGaps) {
    VPtrArray array;
    Fill(array, {1, 2});
    ASSERT_TRUE(array.SetAt(5, P(9)));
    EXPECT_EQ(Items(array), (Items_{1, 2, 0, 0, 0, 9}));
    ASSERT_TRUE(array.SetAt(0, P(7)));
    EXPECT_EQ(Items(array), (Items_{7, 2, 0, 0, 0, 9}));
    EXPECT_FALSE(array.SetAt(-1, P(8)));
    EXPECT_EQ(array.GetCount(), 6);
}

// Up to the count, the elements from the index on move up by one; an index equal to the count
// appends. Beyond the count it acts like SetAt: index 10 on three elements gives 11 elements, with
// nulls at 3 to 9.
TEST(VPtrArray, InsertAtMovesOrGrows) {
    struct Case {
        std::int32_t index;
        Items_ expected;
    } cases[] = {
        {0, {9, 1, 2, 3}},
        {1, {1, 9, 2, 3}},
        {2, {1, 2, 9, 3}},
        {3, {1, 2, 3, 9}},
        {10, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        VPtrArray array;
        Fill(array, {1, 2, 3});
        ASSERT_TRUE(array.InsertAt(c.index, P(9)));
        EXPECT_EQ(Items(array), c.expected) << c.index;
    }
    VPtrArray array;
    EXPECT_FALSE(array.InsertAt(-1, P(9)));
    EXPECT_EQ(array.GetCount(), 0);
}

// Index 2 with n = 100 removes only the three elements that exist from there on. An index outside
// the elements, or an n of zero or less, removes nothing; RemoveAt gives no result to tell these
// cases apart.
TEST(VPtrArray, RemoveAtClipsToTheEnd) {
    struct Case {
        std::int32_t index, n;
        Items_ expected;
    } cases[] = {
        {2, 100, {1, 2}},        {0, 1, {2, 3, 4, 5}},     {1, 3, {1, 5}},          {4, 1, {1, 2, 3, 4}},
        {5, 1, {1, 2, 3, 4, 5}}, {-1, 2, {1, 2, 3, 4, 5}}, {1, 0, {1, 2, 3, 4, 5}}, {1, -3, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        VPtrArray array;
        Fill(array, {1, 2, 3, 4, 5});
        array.RemoveAt(c.index, c.n);
        EXPECT_EQ(Items(array), c.expected) << c.index << " " << c.n;
    }
}

// Unlike shrinking with SetSize, which keeps the slots, RemoveAll leaves a null data pointer and a
// capacity of 0. The next Add has to allocate again.
TEST(VPtrArray, RemoveAllReleasesTheStorage) {
    VPtrArray array;
    Fill(array, {1, 2, 3});
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    ASSERT_EQ(array.Add(P(4)), 0);  // usable again
    EXPECT_EQ(Items(array), (Items_{4}));
}

// SetLimit sets the capacity to exactly n, without the rounding of SetSize. The three Adds leave 4
// slots, so a limit of 3 trims one, while 2 would cut into the elements and leaves the 4 slots
// alone. Elements are never lost in these cases.
TEST(VPtrArray, SetLimitResizesOnlyAboveTheCount) {
    struct Case {
        std::int32_t n, step;
        std::uint32_t capacity, growStep;
    } cases[] = {
        {10, 0, 10, 0},
        {3, 5, 3, 5},  // exactly the count
        {2, 5, 4, 5},  // below the count: only the step changes
        {0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        VPtrArray array;
        Fill(array, {1, 2, 3});
        ASSERT_TRUE(array.SetLimit(c.n, c.step));
        EXPECT_EQ(array.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(array.GetGrowStep(), c.growStep) << c.n;
        EXPECT_EQ(Items(array), (Items_{1, 2, 3}));
    }
    VPtrArray empty;
    ASSERT_TRUE(empty.SetLimit(8));
    EXPECT_EQ(empty.GetCapacity(), 8u);
    // On an empty array a limit of 0 is not below the count, so it frees the storage instead of
    // being ignored as in the last table case.
    ASSERT_TRUE(empty.SetLimit(0));
    EXPECT_EQ(empty.GetCapacity(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);
}

// Each refused call has to check its sizes before it touches a member. The final checks prove this
// for the grow step too: neither the 64 nor the -2 may be stored when the resize fails.
TEST(VPtrArray, SizesBeyondTheHeapFailAndChangeNothing) {
    VPtrArray array;
    Fill(array, {1, 2});
    const std::uint32_t capacity = array.GetCapacity();
    const auto max = static_cast<std::int32_t>(VPtrArray::kMaxSlots);
    // With two elements the automatic step is 1, so this would need max + 1 slots.
    EXPECT_FALSE(array.SetSize(max));           // the rounding step passes the limit
    EXPECT_FALSE(array.SetSize(max - 10, 64));  // so does a large step
    EXPECT_FALSE(array.SetLimit(max + 1));
    // The new count would be INT32_MAX + 1, which does not fit a signed 32-bit number, so the
    // index must be refused before one is added to it.
    EXPECT_FALSE(array.SetAt(INT32_MAX, P(3)));
    EXPECT_FALSE(array.InsertAt(INT32_MAX, P(3)));
    EXPECT_FALSE(array.SetSize(-1));
    EXPECT_FALSE(array.SetSize(4, -2));
    EXPECT_EQ(Items(array), (Items_{1, 2}));
    EXPECT_EQ(array.GetCapacity(), capacity);
    EXPECT_EQ(array.GetGrowStep(), 0u);
}

// The search returns the first match at or after the start, so looking for 1 from index 1 finds
// the second one at 2. A negative start acts as 0, a start at the count finds nothing, and null is
// a value that can be searched for.
TEST(VPtrArray, FindFromAStart) {
    VPtrArray array;
    Fill(array, {1, 2, 1, 0, 3});
    struct Case {
        std::uintptr_t item;
        std::int32_t start, expected;
    } cases[] = {
        {1, 0, 0}, {1, 1, 2}, {1, 3, -1}, {0, 0, 3}, {3, -5, 4}, {4, 0, -1}, {3, 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(array.Find(c.item != 0 ? P(c.item) : nullptr, c.start), c.expected)
            << c.item << " " << c.start;
    }
}

// If either index is outside the elements, the whole swap is dropped: Swap(1, 3) must not write a
// null into slot 1.
TEST(VPtrArray, SwapExchangesInRangeOnly) {
    VPtrArray array;
    Fill(array, {1, 2, 3});
    array.Swap(0, 2);
    EXPECT_EQ(Items(array), (Items_{3, 2, 1}));
    array.Swap(1, 3);
    array.Swap(-1, 0);
    EXPECT_EQ(Items(array), (Items_{3, 2, 1}));
}

// A count of -1 takes everything from start, and a larger count is cut to what the source has. A
// start at or past the end of the source is a success that inserts nothing, whereas a negative
// start, or a target index outside 0 to the count, is refused.
TEST(VPtrArray, InsertArrayTakesAClippedRange) {
    struct Case {
        std::int32_t index, start, count;
        bool ok;
        Items_ expected;
    } cases[] = {
        {1, 0, -1, true, {1, 7, 8, 9, 2}}, {0, 1, 1, true, {8, 1, 2}},
        {2, 1, 100, true, {1, 2, 8, 9}},   {1, 3, -1, true, {1, 2}},   // start at the end: nothing
        {1, 9, 2, true, {1, 2}},           {3, 0, -1, false, {1, 2}},  // index past the count
        {-1, 0, -1, false, {1, 2}},        {0, -1, 2, false, {1, 2}},
    };
    for (const Case& c : cases) {
        VPtrArray array, other;
        Fill(array, {1, 2});
        Fill(other, {7, 8, 9});
        EXPECT_EQ(array.InsertArray(c.index, other, c.start, c.count), c.ok) << c.index << " " << c.start;
        EXPECT_EQ(Items(array), c.expected) << c.index << " " << c.start << " " << c.count;
        EXPECT_EQ(Items(other), (Items_{7, 8, 9}));
    }
}

// The inserted elements must be those from before the call, although opening the gap moves them.
// Inserting {1, 2, 3} at 1 gives 1, then 1 2 3, then the old tail 2 3; copying after the shift
// without allowing for it would repeat the wrong elements.
TEST(VPtrArray, InsertArrayIntoItself) {
    VPtrArray array;
    Fill(array, {1, 2, 3});
    ASSERT_TRUE(array.InsertArray(1, array));
    EXPECT_EQ(Items(array), (Items_{1, 1, 2, 3, 2, 3}));
    ASSERT_TRUE(array.InsertArray(6, array, 4, 2));
    EXPECT_EQ(Items(array), (Items_{1, 1, 2, 3, 2, 3, 2, 3}));
}

// The elements leave the source only when the target takes them. A refused move must therefore be
// checked on both arrays, or an element could vanish from the source without arriving anywhere.
TEST(VPtrArray, MoveRangeHandsElementsOver) {
    VPtrArray source, target;
    Fill(source, {1, 2, 3, 4});
    Fill(target, {8, 9});
    ASSERT_TRUE(target.MoveRange(source, 1, 2, 1));
    EXPECT_EQ(Items(target), (Items_{8, 2, 3, 9}));
    EXPECT_EQ(Items(source), (Items_{1, 4}));
    ASSERT_TRUE(target.MoveRange(source, 1, 50, 4));  // clipped to what the source has
    EXPECT_EQ(Items(target), (Items_{8, 2, 3, 9, 4}));
    EXPECT_EQ(Items(source), (Items_{1}));
    EXPECT_FALSE(target.MoveRange(source, 0, 1, 6));  // target index past the count
    EXPECT_EQ(Items(source), (Items_{1}));
}

// The target index counts positions before the range is taken out. Moving two elements from 1 to
// target 4 puts 2 and 3 in front of the 5, giving 1 4 2 3 5 6, and target 6 means the end. A
// target equal to the end of the range, as in the last case, also changes nothing.
TEST(VPtrArray, MoveRangeWithinOneArray) {
    struct Case {
        std::int32_t sourceIndex, count, targetIndex;
        Items_ expected;
    } cases[] = {
        {3, 2, 0, {4, 5, 1, 2, 3, 6}}, {0, 2, 6, {3, 4, 5, 6, 1, 2}}, {1, 2, 4, {1, 4, 2, 3, 5, 6}},
        {1, 3, 2, {1, 2, 3, 4, 5, 6}},  // a target inside the range changes nothing
        {1, 3, 4, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        VPtrArray array;
        Fill(array, {1, 2, 3, 4, 5, 6});
        ASSERT_TRUE(array.MoveRange(array, c.sourceIndex, c.count, c.targetIndex));
        EXPECT_EQ(Items(array), c.expected) << c.sourceIndex << " " << c.targetIndex;
    }
}

// The copy takes over the source's grow step of 4 and sizes itself by the same rounding: three
// elements need 3 + 4 - 3 = 4 slots, four need 4 + 4 - 0 = 8, and an empty range still gets 4.
TEST(VPtrArray, RangeCopySizesAsSetSize) {
    VPtrArray source;
    ASSERT_TRUE(source.SetSize(0, 4));
    Fill(source, {1, 2, 3, 4, 5, 6});
    struct Case {
        std::int32_t start, count;
        Items_ expected;
        std::uint32_t capacity;
    } cases[] = {
        {1, 3, {2, 3, 4}, 4},
        {4, -1, {5, 6}, 4},
        {2, 99, {3, 4, 5, 6}, 8},
        {6, 1, {}, 4},
    };
    for (const Case& c : cases) {
        VPtrArray copy(source, c.start, c.count);
        EXPECT_EQ(Items(copy), c.expected) << c.start;
        EXPECT_EQ(copy.GetCapacity(), c.capacity) << c.start;
        EXPECT_EQ(copy.GetGrowStep(), 4u);
    }
    // A negative start is not moved to 0; the copy simply stays empty.
    VPtrArray fromNegative(source, -1, 2);
    EXPECT_EQ(fromNegative.GetCount(), 0);
}

// The typed array reports the name of the untyped one, so code that tells objects apart by class
// name cannot see the element type. The calls at the end show that typed pointers go in and come
// out without casts.
TEST(VPtrArray, EveryArrayAnswersOneClassName) {
    VPtrArray plain;
    VTypedPtrArray<int> typed;
    EXPECT_STREQ(plain.GetClassName(), "VPtrArray");
    EXPECT_STREQ(typed.GetClassName(), "VPtrArray");
    EXPECT_TRUE(typed.IsKindOf("TZKObject"));
    int value = 5;
    ASSERT_EQ(typed.Add(&value), 0);
    EXPECT_EQ(*typed.GetAt(0), 5);
    EXPECT_EQ(typed.Find(&value), 0);
}
