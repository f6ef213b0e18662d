/*
 * Checks the owning pointer array by logging each element's number as it is destroyed, so the log
 * shows which elements were deleted, in what order and whether any was deleted twice. Deletion
 * runs from the last element to the first. Elements may remove themselves from the array inside
 * their destructors, which shifts entries while the array is still working through them.
 */
#include "foundation/object/obj_array.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/heap/heap.h"

namespace {

// Destructors take no arguments, so they reach the current test's log through this pointer, which
// the fixture sets before each test and clears afterwards.
std::vector<int>* g_log = nullptr;

// Logs its number when deleted; may remove itself from an array as it goes.
class VLogged : public TZKObject {
public:
    VLogged(int number, VPtrArray* owner = nullptr) : number_(number), owner_(owner) {}
    ~VLogged() override {
        g_log->push_back(number_);
        // Looks up its own index at this moment, since earlier removals may have shifted it.
        if (owner_ != nullptr) owner_->RemoveAt(owner_->Find(this));
    }

private:
    int number_;
    VPtrArray* owner_;
};

// A plain record with a destructor of its own.
struct LoggedRecord {
    int number;
    ~LoggedRecord() { g_log->push_back(number); }
};

class ObjArrayTest : public testing::Test {
protected:
    void SetUp() override { g_log = &log_; }
    void TearDown() override { g_log = nullptr; }

    // Elements 0..n-1; those listed in `selfRemoving` remove themselves from the array when deleted.
    void Fill(VObjArray<VLogged>& array, int n, std::vector<int> selfRemoving = {}) {
        // Numbers equal starting indices, so the log can be read as positions.
        for (int i = 0; i < n; ++i) {
            bool removes = std::find(selfRemoving.begin(), selfRemoving.end(), i) != selfRemoving.end();
            auto* element = new VLogged(i, removes ? &array : nullptr);
            ASSERT_NE(element, nullptr);
            ASSERT_EQ(array.Add(element), i);
        }
    }

    std::vector<int> log_;
};

}  // namespace

TEST_F(ObjArrayTest, DestructorDeletesFromTheLastToTheFirst) {
    {
        VObjArray<VLogged> array;
        Fill(array, 4);
        // Placed in the middle, so deletion has to pass over it and carry on to elements 1 and 0.
        array.InsertAt(2, nullptr);  // null elements are skipped
    }
    EXPECT_EQ(log_, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(ObjArrayTest, DeleteAllEmptiesTheArray) {
    VObjArray<VLogged> array;
    Fill(array, 3);
    array.DeleteAll();
    EXPECT_EQ(log_, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(array.GetCount(), 0);
    // The storage goes too, not just the count.
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST_F(ObjArrayTest, ElementsThatRemoveThemselvesAreDeletedOnce) {
    // All, last, first and scattered elements remove themselves; the log must be the same each
    // time.
    struct Case {
        std::vector<int> selfRemoving;
    } cases[] = {{{0, 1, 2, 3, 4}}, {{4}}, {{0}}, {{1, 3}}};
    for (const Case& c : cases) {
        log_.clear();
        {
            VObjArray<VLogged> array;
            Fill(array, 5, c.selfRemoving);
        }
        EXPECT_EQ(log_, (std::vector<int>{4, 3, 2, 1, 0})) << c.selfRemoving.size();
    }
}

TEST_F(ObjArrayTest, DeleteRangeDeletesItsElementsBackwards) {
    struct Case {
        std::int32_t index, n;
        std::vector<int> selfRemoving;
        std::vector<int> deleted, left;
    } cases[] = {
        {1, 3, {}, {3, 2, 1}, {0, 4, 5}},
        {4, 10, {}, {5, 4}, {0, 1, 2, 3}},
        {0, 6, {}, {5, 4, 3, 2, 1, 0}, {}},
        {6, 2, {}, {}, {0, 1, 2, 3, 4, 5}},
        {-1, 2, {}, {}, {0, 1, 2, 3, 4, 5}},
        {2, 0, {}, {}, {0, 1, 2, 3, 4, 5}},
        // Elements that take themselves out leave the rest of the array alone.
        {1, 3, {2}, {3, 2, 1}, {0, 4, 5}},
        {1, 3, {1, 2, 3}, {3, 2, 1}, {0, 4, 5}},
        {2, 4, {5}, {5, 4, 3, 2}, {0, 1}},
    };
    for (const Case& c : cases) {
        log_.clear();
        VObjArray<VLogged> array;
        Fill(array, 6, c.selfRemoving);
        array.DeleteRange(c.index, c.n);
        EXPECT_EQ(log_, c.deleted) << c.index << " " << c.n;
        log_.clear();
        array.DeleteAll();
        // The survivors are read by deleting them, which logs them backwards, so the expected list
        // is reversed.
        std::vector<int> left(c.left.rbegin(), c.left.rend());
        EXPECT_EQ(log_, left) << c.index << " " << c.n;
    }
}

TEST_F(ObjArrayTest, PlainRecordsAndBlocksAreReturnedToTheHeap) {
    {
        VObjArray<LoggedRecord> records;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(records.Add(NewGlobalRecord<LoggedRecord>(i)), i);
        // Untyped blocks have no destructor to run, so they add nothing to the log.
        VObjArray<void> blocks;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(blocks.Add(tzkHeapAllocate(nullptr, 40, 0)), i);
        blocks.DeleteRange(0, 2);
        // The block left over is released when the array goes out of scope.
        EXPECT_EQ(blocks.GetCount(), 1);
    }
    EXPECT_EQ(log_, (std::vector<int>{2, 1, 0}));
}

TEST_F(ObjArrayTest, TypedAccess) {
    VObjArray<VLogged> array;
    Fill(array, 2);
    VLogged* first = array.GetAt(0);
    EXPECT_EQ(array.Find(first), 0);
    // Counts back from the last element, so 1 in an array of two is index 0.
    EXPECT_EQ(array.GetFromTop(1), first);
    // The template reports its base's class name, not one of its own.
    EXPECT_STREQ(array.GetClassName(), "VPtrArray");
}
