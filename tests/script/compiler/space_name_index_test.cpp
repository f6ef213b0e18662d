#include <gtest/gtest.h>

#include <initializer_list>

#include "script/compiler/space_name_index.h"

namespace {

void AddNames(VQSStrTagArray& table, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) table.AddTag(name != nullptr ? new VWideString(name) : nullptr);
}

// Every name asked, present or not, gets the table's own answer.
void ExpectSameAnswers(SpaceNameIndex& index, const VQSStrTagArray& table,
                       std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        EXPECT_EQ(index.Find(table, name), table.FindTag(name)) << std::u16string(name).size();
    }
}

TEST(SpaceNameIndexTest, AnswersLikeTheTableAsNamesAreAppended) {
    VQSStrTagArray table;
    SpaceNameIndex index;
    AddNames(table, {u"total10", u"title10", nullptr, u"total2"});
    ExpectSameAnswers(index, table, {u"total10", u"title10", u"total2", u"total1", u"", u"Total2"});
    // Names appended after a look are found, and the names seen before keep their numbers.
    AddNames(table, {u"a", u"total1"});
    ExpectSameAnswers(index, table, {u"a", u"total1", u"total10", u"total2", u"b"});
    EXPECT_EQ(index.Find(table, u"total1"), 5);
}

TEST(SpaceNameIndexTest, AnswersLikeTheTableWhenTheTableIsRefilledOrRepeatsAName) {
    VQSStrTagArray table;
    SpaceNameIndex index;
    AddNames(table, {u"x", u"y", u"z"});
    ExpectSameAnswers(index, table, {u"x", u"y", u"z"});
    // Emptied and refilled to the same size with other names.
    table.RemoveAll();
    AddNames(table, {u"z", u"w", u"x"});
    ExpectSameAnswers(index, table, {u"x", u"y", u"z", u"w"});
    // Emptied to fewer names.
    table.RemoveAll();
    AddNames(table, {u"q"});
    ExpectSameAnswers(index, table, {u"q", u"x", u"z"});
    // A name twice: the table decides which entry answers.
    AddNames(table, {u"r", u"q", u"s"});
    ExpectSameAnswers(index, table, {u"q", u"r", u"s", u"t"});
}

TEST(SpaceNameIndexTest, FollowsWhicheverTableItIsAskedAbout) {
    VQSStrTagArray first;
    VQSStrTagArray second;
    AddNames(first, {u"a", u"b"});
    AddNames(second, {u"b", u"c", u"a"});
    SpaceNameIndex index;
    ExpectSameAnswers(index, first, {u"a", u"b", u"c"});
    ExpectSameAnswers(index, second, {u"a", u"b", u"c"});
    ExpectSameAnswers(index, first, {u"a", u"b", u"c"});
}

}  // namespace
