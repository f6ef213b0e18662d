/*
 * Checks the name-sorted pointer array: the order of its keys, what a lookup reports on a hit or a
 * miss, and what becomes of the objects it holds. VAttribute writes its text to g_deleted when
 * destroyed, so a test can read the deletions and their order from the fixture's deleted_. The
 * fixture sets that pointer before the test body and clears it afterwards, so an attribute may be
 * destroyed only in between.
 */
#include "foundation/text/named_array.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::u16string>* g_deleted = nullptr;

class VAttribute : public TZKObject {
public:
    explicit VAttribute(const char16_t* name) : text(name) {}
    ~VAttribute() override { g_deleted->push_back(text); }
    std::u16string text;
};

class NamedArrayTest : public testing::Test {
protected:
    void SetUp() override { g_deleted = &deleted_; }
    void TearDown() override { g_deleted = nullptr; }

    template <typename Value>
    static std::vector<std::u16string> Names(const VNamedArray<Value>& array) {
        std::vector<std::u16string> names;
        for (std::int32_t i = 0; i < array.GetCount(); ++i) names.push_back(array.GetKeyAt(i)->GetText());
        return names;
    }

    std::vector<std::u16string> deleted_;
};

}  // namespace

TEST_F(NamedArrayTest, NamesSortByUnsignedUnitsWithCaseKept) {
    VNamedArray<VAttribute> array;
    for (const char16_t* name : {u"name", u"Name", u"ab", u"\u3042", u"abc", u"", u"z"}) {
        ASSERT_GE(array.InsertSorted(VWideString(name), new VAttribute(name)), 0);
    }
    EXPECT_EQ(Names(array),
              (std::vector<std::u16string>{u"", u"Name", u"ab", u"abc", u"name", u"z", u"\u3042"}));
    struct Case {
        const char16_t* probe;
        bool found;
        std::int32_t position;
    } cases[] = {
        {u"name", true, 4}, {u"Name", true, 1}, {u"NAME", false, 1},  {u"abcd", false, 4},
        {u"a", false, 2},   {u"", true, 0},     {u"\u3042", true, 6}, {u"\uFFFF", false, 7},
    };
    for (const Case& c : cases) {
        std::int32_t position = -1;
        VAttribute* text = array.FindSorted(c.probe, &position);
        ASSERT_EQ(text != nullptr, c.found) << static_cast<int>(c.probe[0]);
        if (text != nullptr) {
            EXPECT_EQ(text->text, c.probe);
        }
        EXPECT_EQ(position, c.position) << static_cast<int>(c.probe[0]);
        // A name probe and a text probe find the same place.
        EXPECT_EQ(array.FindInsertIndex(VWideString(c.probe)), c.position);
    }
}

TEST_F(NamedArrayTest, AnExistingNameKeepsTheCountAndDeletesTheOldObject) {
    VDescriptionAttributeArray attributes;
    ASSERT_EQ(attributes.InsertSorted(VWideString(u"width"), new VAttribute(u"old")), 0);
    ASSERT_EQ(attributes.InsertSorted(VWideString(u"height"), new VAttribute(u"h")), 0);
    // height went in at 0 and moved width to 1, so the replacement reports 1.
    ASSERT_EQ(attributes.InsertSorted(VWideString(u"width"), new VAttribute(u"new")), 1);
    EXPECT_EQ(attributes.GetCount(), 2);
    EXPECT_EQ(deleted_, (std::vector<std::u16string>{u"old"}));
    EXPECT_EQ(static_cast<VAttribute*>(attributes.FindSorted(u"width"))->text, u"new");
    EXPECT_STREQ(attributes.GetClassName(), "VPtrArray");
    // Forget the deletion of old, so that the next check sees just what DeleteAll destroys: index
    // 1 (new) before index 0 (h).
    deleted_.clear();
    attributes.DeleteAll();
    EXPECT_EQ(deleted_, (std::vector<std::u16string>{u"new", u"h"}));
}

TEST_F(NamedArrayTest, TheStoredNameIsACopy) {
    VNamedArray<VAttribute> array;
    VWideString name(u"key");
    ASSERT_EQ(array.InsertSorted(name, new VAttribute(u"v")), 0);
    // If the array shared the caller's buffer, this change would reach the stored key and spoil
    // the sort order.
    ASSERT_TRUE(name.AssignText(u"other"));
    EXPECT_EQ(std::u16string(array.GetKeyAt(0)->GetText()), u"key");
    EXPECT_NE(array.FindSorted(u"key"), nullptr);
}
