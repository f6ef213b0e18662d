// The image's growable name table against the sorted array it stands in for: whatever the order of
// additions, replacements and deletions, reading it in order gives the same names at the same
// indices with the same values.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/object/ptr_array.h"
#include "script/runtime/image/image_name_table.h"
#include "script/runtime/image/image_tables.h"

namespace {

// A value the tables own that tells which call put it there.
VPtrArray* Marked(std::int32_t mark) {
    auto* list = new VPtrArray;
    AddListNumber(*list, mark);
    return list;
}

std::int32_t MarkOf(const VQSTagEntry& entry) {
    return GetListNumber(*GetPositions(entry), 0);
}

void ExpectSame(const VQSImageNameTable& table, const VQSTagEntryArray& expected, int step) {
    ASSERT_EQ(table.GetCount(), expected.GetCount()) << "step " << step;
    for (std::int32_t i = 0; i < expected.GetCount(); ++i) {
        const VQSTagEntry* entry = table.GetAt(i);
        ASSERT_NE(entry, nullptr) << "step " << step;
        EXPECT_EQ(entry->GetTag().Compare(expected.GetAt(i)->GetTag().GetText()), 0) << "step " << step;
        EXPECT_EQ(MarkOf(*entry), MarkOf(*expected.GetAt(i))) << "step " << step;
        EXPECT_EQ(table.Find(entry->GetTag().GetText()), entry) << "step " << step;
    }
}

// An operation: put the name, delete the entry at an index of the name order (when the name is
// null), or read the whole table in order.
struct Step {
    const char16_t* name;
    std::int32_t deleteIndex;
    bool read;
};

TEST(ImageNameTableTest, ReadsInOrderAsInsertionAtTheSortedPlaceWould) {
    const std::vector<std::vector<Step>> cases = {
        // Numbered names out of text order, as a compiler declares them.
        {{u"total0"}, {u"title0"}, {u"total1"}, {u"title1"}, {u"total10"}, {u"total2"}, {nullptr, -1, true}},
        // Additions after a read merge with the sorted part; a repeated name keeps its place.
        {{u"m"}, {u"c"}, {nullptr, -1, true}, {u"a"}, {u"z"}, {u"m"}, {u"d"}, {nullptr, -1, true}},
        // Deletion by index between additions, and a deleted name added again.
        {{u"b"}, {u"a"}, {u"c"}, {nullptr, 1}, {u"bb"}, {u"b"}, {nullptr, 0}, {u"a"}, {nullptr, -1, true}},
        // Exact unit order: capitals first, a prefix before its extensions, units above 0x7FFF last.
        {{u"\u00e9"}, {u"\uff21"}, {u"ab"}, {u"a"}, {u"B"}, {u""}, {u"\u00e9"}, {nullptr, -1, true}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        VQSImageNameTable table;
        VQSTagEntryArray expected;
        std::int32_t mark = 0;
        int step = 0;
        for (const Step& s : cases[c]) {
            ++step;
            if (s.read) {
                ExpectSame(table, expected, step);
            } else if (s.name == nullptr) {
                table.DeleteAt(s.deleteIndex);
                expected.DeleteRange(s.deleteIndex, 1);
            } else {
                ++mark;
                ASSERT_NE(table.Put(s.name, Marked(mark)), nullptr);
                ASSERT_GE(expected.InsertSorted(s.name, Marked(mark)), 0);
            }
        }
        ExpectSame(table, expected, step);
        table.DeleteAll();
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.Find(u"a"), nullptr);
    }
}

// Past the first sizes of the name index, and with entries leaving from everywhere in it (the
// index closes each gap by moving later entries up), every name left is still found, under its
// own entry, and no deleted one is.
TEST(ImageNameTableTest, ManyNamesStayFoundThroughGrowthAndDeletions) {
    VQSImageNameTable table;
    VQSTagEntryArray expected;
    constexpr std::int32_t kNames = 700;
    for (std::int32_t i = 0; i < kNames; ++i) {
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(0x100 + i * 7 % 509));
        ASSERT_NE(table.Put(name.c_str(), Marked(i)), nullptr);
        ASSERT_GE(expected.InsertSorted(name.c_str(), Marked(i)), 0);
    }
    std::vector<std::u16string> deleted;
    for (std::int32_t index = expected.GetCount() - 1; index >= 0; index -= 3) {
        deleted.emplace_back(expected.GetAt(index)->GetTag().GetText());
        table.DeleteAt(index);
        expected.DeleteRange(index, 1);
    }
    ExpectSame(table, expected, 0);
    for (const std::u16string& name : deleted) EXPECT_EQ(table.Find(name.c_str()), nullptr);
}

// Script threads share one image, so two of them may read a table in order while names still
// wait for their places: both must see the finished order (run under ThreadSanitizer too).
TEST(ImageNameTableTest, ReadersInOrderOnTwoThreadsSeeTheSameOrder) {
    VQSImageNameTable table;
    VQSTagEntryArray expected;
    for (std::int32_t i = 0; i < 2000; ++i) {
        const std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'a' + (i * 7919) % 26)) +
                                    std::u16string(1, static_cast<char16_t>(0x4e00 + (i * 104729) % 5000));
        ASSERT_NE(table.Put(name.c_str(), Marked(i)), nullptr);
        ASSERT_GE(expected.InsertSorted(name.c_str(), Marked(i)), 0);
    }
    std::vector<const VQSTagEntry*> seen[2];
    std::thread readers[2];
    for (int r = 0; r < 2; ++r) {
        readers[r] = std::thread([&table, &seen, r] {
            for (std::int32_t i = 0; i < table.GetCount(); ++i) seen[r].push_back(table.GetAt(i));
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_EQ(static_cast<std::int32_t>(seen[0].size()), expected.GetCount());
    for (std::int32_t i = 0; i < expected.GetCount(); ++i)
        EXPECT_EQ(seen[0][i]->GetTag().Compare(expected.GetAt(i)->GetTag().GetText()), 0) << i;
}

}  // namespace
