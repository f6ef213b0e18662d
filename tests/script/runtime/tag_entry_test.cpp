/*
 * Checks the array of tagged entries that keeps itself sorted by the tags' code units. One test
 * inserts values that count their own deletions, which shows when the array owns a value, replaces
 * it or gives it up. The other builds an array with null slots by hand through Add and then
 * searches and inserts around them. Both read the order back as a plain list of tags.
 */
#include "script/runtime/values/qs_tag_entry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A value that counts its deletions.
class Counted : public TZKObject {
public:
    explicit Counted(int* deletions) : deletions_(deletions) {}
    ~Counted() override { ++*deletions_; }

private:
    int* deletions_;
};

// Null slots become a mark, so positions in the result equal positions in the array.
std::vector<std::u16string> Tags(const VQSTagEntryArray& entries) {
    std::vector<std::u16string> tags;
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
        const VQSTagEntry* entry = entries.GetAt(i);
        tags.push_back(entry != nullptr ? std::u16string(entry->GetTag().GetText()) : u"<hole>");
    }
    return tags;
}

TEST(TagEntryArrayTest, InsertKeepsOrderAndReplacesAnEqualTag) {
    int deletions = 0;
    VQSTagEntryArray entries;
    for (const char16_t* tag : {u"b", u"a", u"B", u"", u"ab", u"\uff21"}) {
        EXPECT_GE(entries.InsertSorted(tag, new Counted(&deletions)), 0);
    }
    EXPECT_EQ(Tags(entries), (std::vector<std::u16string>{u"", u"B", u"a", u"ab", u"b", u"\uff21"}));
    auto* replacement = new Counted(&deletions);
    // Order is by code unit, so B (0x42) precedes a (0x61) and the tag a sits at index 2.
    EXPECT_EQ(entries.InsertSorted(u"a", replacement), 2);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(entries.FindValue(u"a"), replacement);
    EXPECT_EQ(entries.GetCount(), 6);
    EXPECT_EQ(entries.FindValue(u"A"), nullptr);
    // An entry that gives its value up no longer deletes it.
    TZKObject* taken = entries.GetAt(2)->TakeValue();
    entries.DeleteAll();
    // One deletion came from the replacement and five from DeleteAll; the taken sixth value is
    // deleted below, after this check.
    EXPECT_EQ(deletions, 6);
    delete taken;
}

TEST(TagEntryArrayTest, SearchStepsOverSlotsWithoutEntry) {
    VQSTagEntryArray entries;
    const char16_t* const layout[] = {nullptr, u"b", nullptr, nullptr, u"d", nullptr};
    for (const char16_t* tag : layout) {
        entries.Add(tag != nullptr ? new VQSTagEntry(tag, nullptr) : nullptr);
    }
    std::int32_t index = -1;
    EXPECT_TRUE(entries.FindTag(u"b", &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(entries.FindTag(u"d", &index));
    EXPECT_EQ(index, 4);
    // Tags inserted around the holes keep the entries that exist in order.
    for (const char16_t* tag : {u"c", u"a", u"e", u"bb", u"0"})
        EXPECT_GE(entries.InsertSorted(tag, nullptr), 0);
    std::u16string previous;
    // A flag marks the first tag because an empty previous text would also be a valid tag.
    bool first = true;
    for (const std::u16string& tag : Tags(entries)) {
        if (tag == u"<hole>") continue;
        if (!first) {
            EXPECT_LT(previous, tag);
        }
        previous = tag;
        first = false;
    }
    for (const char16_t* tag : {u"0", u"a", u"b", u"bb", u"c", u"d", u"e"}) {
        EXPECT_TRUE(entries.FindTag(tag, &index));
        EXPECT_EQ(entries.GetAt(index)->GetTag().Compare(tag), 0);
    }
    // Six slots plus five inserts: an insert adds a slot and does not fill a hole.
    EXPECT_EQ(entries.GetCount(), 11);
}

}  // namespace
