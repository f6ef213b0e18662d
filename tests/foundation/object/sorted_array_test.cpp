/*
 * Checks a binary search and the sorted array of keys with owned values that relies on the same
 * notion of position: where a key is, or where it would have to go. The values record their number
 * in a shared list when they are destroyed, which lets the tests see which value was deleted and
 * in what order. The fixture points the global at its own list before each test body and clears it
 * afterwards, so values may be destroyed only in between.
 */
#include "foundation/object/sorted_array.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int>* g_deleted = nullptr;

// The array deletes its values itself, so the destructor is the one place where a test can observe
// this. It writes through g_deleted without a null check and therefore works only inside
// SortedArrayTest.
class VValue : public TZKObject {
public:
    explicit VValue(int value) : number(value) {}
    ~VValue() override { g_deleted->push_back(number); }
    int number;
};

// Orders by the absolute value, so that -3 and 3 are equal keys.
struct AbsoluteOrder {
    // Only the sign of the result matters: negative puts a first, zero makes the keys equal.
    static int Compare(int a, int b) { return std::abs(a) - std::abs(b); }
    static bool Copy(int& to, int from) {
        to = from;
        return true;
    }
};

class SortedArrayTest : public testing::Test {
protected:
    void SetUp() override { g_deleted = &deleted_; }
    // Arrays local to a test body are destroyed before TearDown runs, so their last deletions
    // still reach deleted_.
    void TearDown() override { g_deleted = nullptr; }
    std::vector<int> deleted_;
};

template <typename Array>
std::vector<int> Keys(const Array& array) {
    std::vector<int> keys;
    for (std::int32_t i = 0; i < array.GetCount(); ++i) keys.push_back(*array.GetKeyAt(i));
    return keys;
}

}  // namespace

// The probes are the middle of the remaining range, rounded down. For 25 they are 4 (20, go
// right), 7 (50, go left) and 5 (30, go left), which leaves 5 as the insert position. Among equal
// items the first one probed wins, so 20 is found at 4 although it starts at 1.
TEST(SearchSorted, HalvesFromTheMiddle) {
    const std::vector<int> items = {10, 20, 20, 20, 20, 30, 40, 50, 60, 70};
    struct Case {
        int key;
        bool found;
        std::int32_t index;
        std::vector<std::int32_t> visited;
    } cases[] = {
        {20, true, 4, {4}},          {30, true, 5, {4, 7, 5}},
        {5, false, 0, {4, 1, 0}},    {99, false, 10, {4, 7, 8, 9}},
        {25, false, 5, {4, 7, 5}},   {10, true, 0, {4, 1, 0}},
        {70, true, 9, {4, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> visited;
        // An impossible index, so that a search which forgets to write its result is noticed. The
        // same is done below for the empty range, where the callback would report a match if it
        // were called.
        std::int32_t index = -7;
        const bool found = SearchSorted(
            static_cast<std::int32_t>(items.size()),
            [&](std::int32_t i) {
                visited.push_back(i);
                return c.key < items[i] ? -1 : (c.key > items[i] ? 1 : 0);
            },
            &index);
        EXPECT_EQ(found, c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
        EXPECT_EQ(visited, c.visited) << c.key;
    }
    std::int32_t index = -7;
    EXPECT_FALSE(SearchSorted(
        0, [](std::int32_t) { return 0; }, &index));
    EXPECT_EQ(index, 0);
}

// Each step continues with the array of the one before, and the deleted list grows along with it.
TEST_F(SortedArrayTest, InsertKeepsKeysInOrderAndReplacesEqualOnes) {
    VSortedArray<int, VValue> array;
    struct Step {
        int key;
        std::int32_t index;
        std::vector<int> keys;
        std::vector<int> deleted;
    } steps[] = {
        {5, 0, {5}, {}},
        {2, 0, {2, 5}, {}},
        {9, 2, {2, 5, 9}, {}},
        {7, 2, {2, 5, 7, 9}, {}},
        {5, 1, {2, 5, 7, 9}, {5}},  // equal key: the old value goes, the count stays
        {1, 0, {1, 2, 5, 7, 9}, {5}},
    };
    int serial = 0;
    // The second value for key 5 is 504, because it is the fifth one created. The first, 500, is
    // what lands in the deleted list, and dividing by 100 gives its key back.
    for (const Step& s : steps) {
        // Values are numbered key * 100 + serial so that the deleted one can be told apart.
        ASSERT_EQ(array.InsertSorted(s.key, new VValue(s.key * 100 + serial++)), s.index) << s.key;
        EXPECT_EQ(Keys(array), s.keys) << s.key;
        std::vector<int> deletedKeys;
        for (int d : deleted_) deletedKeys.push_back(d / 100);
        EXPECT_EQ(deletedKeys, s.deleted) << s.key;
    }
    EXPECT_EQ(array.FindSorted(5)->number, 504);
    VValue* same = array.FindSorted(7);
    // Storing a value that is already in the entry must be recognised by its pointer. Deleting the
    // old value first would leave the entry pointing at freed memory.
    ASSERT_EQ(array.InsertSorted(7, same), 3);  // the entry's own value is not deleted
    EXPECT_EQ(array.FindSorted(7), same);
}

// The position is written for a missing key as well: 25 belongs between 20 and 30, so it gives 2,
// and 50 gives the count. FindInsertIndex must agree in every case.
TEST_F(SortedArrayTest, FindGivesTheValueAndThePosition) {
    VSortedArray<int, VValue> array;
    for (int key : {40, 10, 30, 20}) ASSERT_GE(array.InsertSorted(key, new VValue(key)), 0);
    struct Case {
        int key;
        int value;  // 0: not found
        std::int32_t position;
    } cases[] = {{10, 10, 0}, {40, 40, 3}, {25, 0, 2}, {50, 0, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t position = -9;
        VValue* value = array.FindSorted(c.key, &position);
        EXPECT_EQ(value != nullptr ? value->number : 0, c.value) << c.key;
        EXPECT_EQ(position, c.position) << c.key;
        EXPECT_EQ(array.FindInsertIndex(c.key), c.position) << c.key;
    }
}

// With keys 1 to 5, DeleteRange(0, 2) deletes value 2 before value 1. The inner scope then ends
// the array, which deletes 4 and 3; key 5 has a null value and so adds nothing to the list.
TEST_F(SortedArrayTest, EntriesAndValuesAreDeletedFromTheLast) {
    {
        VSortedArray<int, VValue> array;
        for (int key : {3, 1, 2, 4}) ASSERT_GE(array.InsertSorted(key, new VValue(key)), 0);
        array.InsertSorted(5, nullptr);  // an entry without a value
        array.DeleteRange(0, 2);
        EXPECT_EQ(deleted_, (std::vector<int>{2, 1}));
        EXPECT_EQ(Keys(array), (std::vector<int>{3, 4, 5}));
        deleted_.clear();
    }
    EXPECT_EQ(deleted_, (std::vector<int>{4, 3}));
}

// Inserting -3 finds 3 as an equal key at position 2. The key is kept and the value is exchanged,
// so afterwards key 3 holds the value -3.
TEST_F(SortedArrayTest, TheOrderDecidesWhichKeysAreEqual) {
    VSortedArray<int, VValue, AbsoluteOrder> array;
    for (int key : {3, -1, -4, 2}) ASSERT_GE(array.InsertSorted(key, new VValue(key)), 0);
    EXPECT_EQ(Keys(array), (std::vector<int>{-1, 2, 3, -4}));
    ASSERT_EQ(array.InsertSorted(-3, new VValue(-3)), 2);
    EXPECT_EQ(*array.GetKeyAt(2), 3);  // the first key stays; only the value is replaced
    EXPECT_EQ(array.GetValueAt(2)->number, -3);
    EXPECT_EQ(deleted_, (std::vector<int>{3}));
    EXPECT_EQ(array.GetKeyAt(9), nullptr);
    EXPECT_EQ(array.GetValueAt(-1), nullptr);
}

// The first string owns an allocation of its own, so replacing it has to run the destructor and
// not merely free the record.
TEST_F(SortedArrayTest, PlainRecordValues) {
    // Values that are plain records (here a std::string) are destroyed and returned to the heap.
    VSortedArray<int, std::string> array;
    ASSERT_EQ(array.InsertSorted(2, NewGlobalRecord<std::string>("two, long enough to live on the heap")), 0);
    ASSERT_EQ(array.InsertSorted(2, NewGlobalRecord<std::string>("again")), 0);
    EXPECT_EQ(*array.FindSorted(2), "again");
}

// InsertEntry takes the position from the caller and does not replace an equal key, which is how
// two entries with key 5 can arise.
TEST_F(SortedArrayTest, InsertEntryPlacesBeforeAnEqualKey) {
    VSortedArray<int, VValue> array;
    for (int key : {1, 5, 9}) ASSERT_GE(array.InsertSorted(key, new VValue(key)), 0);
    ASSERT_TRUE(array.InsertEntry(array.FindInsertIndex(5), 5, new VValue(55)));
    EXPECT_EQ(Keys(array), (std::vector<int>{1, 5, 5, 9}));
    EXPECT_EQ(array.GetValueAt(1)->number, 55);
    EXPECT_EQ(array.GetValueAt(2)->number, 5);
    // This value lives on the stack, so a refused InsertEntry must neither keep nor delete it. The
    // empty deleted list confirms that it did not.
    VValue stray(77);
    EXPECT_FALSE(array.InsertEntry(5, 20, &stray));  // past the count: no gap of missing entries
    EXPECT_FALSE(array.InsertEntry(-1, 0, &stray));
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_TRUE(deleted_.empty());
}
