/*
 * Calls the member functions of an Array by name through CallMember and checks the returned value,
 * the message and the elements left behind. A null message means success, and positions outside
 * the array mostly succeed too, with a neutral effect. Elements are compared as texts, in which an
 * empty slot has its own placeholder. Since it matters which object the array ends up owning,
 * several tests compare pointers as well.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_reference.h"
#include "text_test_support.h"

using namespace number_test;
using namespace text_test;

namespace {

using Texts = std::vector<std::u16string>;

class ArrayMembersTest : public testing::Test {
protected:
    // An Array of Strings (null: an empty slot).
    void Fill(VQSArray& array, const std::vector<const char16_t*>& texts) {
        // A null entry still takes up a position, so lengths and indexes count it.
        for (const char16_t* text : texts)
            array.GetElements().Add(text != nullptr ? new VQSString(text) : nullptr);
    }

    VQSContext context_;
};

// The empty slot counts toward the length, hence 3. IsEmpty answers -1 for true and 0 for false,
// and positions outside the array, here 3 and -1, count as empty instead of failing.
TEST_F(ArrayMembersTest, LengthAndEmptiness) {
    VQSArray array;
    Fill(array, {u"a", nullptr, u"c"});
    struct Case {
        const char16_t* name;
        std::vector<std::int64_t> arguments;
        std::int64_t expected;
    };
    const Case cases[] = {
        {u"GetLength", {}, 3}, {u"IsEmpty", {0}, 0},   {u"IsEmpty", {1}, -1},
        {u"IsEmpty", {3}, -1}, {u"IsEmpty", {-1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const MemberCall call = CallMember(context_, array, c.name, Integers(c.arguments));
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(call.Integer()->GetValue(), c.expected);
    }
    EXPECT_STREQ(CallMember(context_, array, u"IsEmpty", {}).error, "関数の引数の数が一致しません。");
}

// Find returns the first index at or after the start whose element equals the value, or -1.
// Integer 2 passes the String at 0 and the empty slot and stops at 2; from 3 it passes the nested
// Array and stops at 5. An element that refuses the comparison does not end the search. A start of
// -7 searches from 0, and 6 lies past the end.
TEST_F(ArrayMembersTest, FindComparesAndSkipsRefusals) {
    VQSArray array;
    array.GetElements().Add(new VQSString(u"2"));
    array.GetElements().Add(nullptr);
    array.GetElements().Add(new VQSInteger(2));
    array.GetElements().Add(new VQSArray);
    array.GetElements().Add(new VQSString(u"x"));
    array.GetElements().Add(new VQSInteger(2));
    struct Case {
        VQSObject* value;
        std::vector<std::int64_t> start;
        std::int64_t expected;
    };
    const Case cases[] = {
        {new VQSInteger(2), {}, 2},   {new VQSInteger(2), {3}, 5},  {new VQSInteger(2), {-7}, 2},
        {new VQSInteger(2), {6}, -1}, {new VQSString(u"x"), {}, 4}, {new VQSString(u"2"), {}, 0},
        {new VQSInteger(9), {}, -1},  {new VQSReference, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<VQSObject*> arguments{c.value};
        for (const std::int64_t start : c.start) arguments.push_back(new VQSInteger(start));
        const MemberCall call = CallMember(context_, array, u"Find", arguments);
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(call.Integer()->GetValue(), c.expected);
    }
    // A value reached through a reference variable is compared, not the reference.
    VQSString x(u"x");
    const MemberCall call = CallMember(context_, array, u"Find", {Refer(x, context_)});
    ASSERT_NE(call.Integer(), nullptr);
    EXPECT_EQ(call.Integer()->GetValue(), 4);
}

// Both positions have to exist for anything to move. With 3 or -1 the order stays and the call
// still reports success.
TEST_F(ArrayMembersTest, Swap) {
    struct Case {
        std::int64_t first;
        std::int64_t second;
        Texts expected;
    };
    const Case cases[] = {
        {0, 2, {u"c", u"b", u"a"}},
        {1, 1, {u"a", u"b", u"c"}},
        {0, 3, {u"a", u"b", u"c"}},
        {-1, 0, {u"a", u"b", u"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
        VQSArray array;
        Fill(array, {u"a", u"b", u"c"});
        const MemberCall call = CallMember(context_, array, u"Swap", Integers({c.first, c.second}));
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(ElementTexts(array), c.expected);
    }
}

// An index past the end fills the gap with empty slots: 4 in an array of two leaves 2 and 3 empty
// and puts the value at 4. A negative index inserts at the front.
TEST_F(ArrayMembersTest, InsertPlacesValuesAndCopiesOfReferences) {
    struct Case {
        std::int64_t index;
        Texts expected;
    };
    const Case cases[] = {
        {0, {u"new", u"a", u"b"}},  {1, {u"a", u"new", u"b"}},
        {2, {u"a", u"b", u"new"}},  {4, {u"a", u"b", u"<nothing>", u"<nothing>", u"new"}},
        {-3, {u"new", u"a", u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        VQSArray array;
        Fill(array, {u"a", u"b"});
        auto* value = new VQSString(u"new");
        const MemberCall call = CallMember(context_, array, u"Insert", {new VQSInteger(c.index), value});
        ASSERT_EQ(call.error, nullptr);
        EXPECT_EQ(ElementTexts(array), c.expected);
        EXPECT_NE(array.GetElements().Find(value), -1);  // the value itself, taken from the arguments
    }
}

// The kind of reference decides what is stored. One marked as a variable stays a reference in the
// array; a temporary one is replaced by a copy, which no longer depends on the life of the target.
TEST_F(ArrayMembersTest, InsertOfReferences) {
    VQSArray array;
    VQSString variable(u"v");

    // A temporary reference gives a copy of its target.
    ASSERT_EQ(CallMember(context_, array, u"Insert", {new VQSInteger(0), Refer(variable, context_)}).error,
              nullptr);
    VQSObject* copy = array.GetElements().GetAt(0);
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeString);
    EXPECT_NE(copy, &variable);

    // A reference variable gives a new reference to the same target.
    VQSReference* declared = Refer(variable, context_);
    declared->SetVariable(true);
    ASSERT_EQ(CallMember(context_, array, u"Insert", {new VQSInteger(1), declared}).error, nullptr);
    VQSObject* inserted = array.GetElements().GetAt(1);
    ASSERT_EQ(inserted->GetTypeTag(), kQSTypeReference);
    EXPECT_NE(inserted, declared);
    EXPECT_EQ(static_cast<VQSReference*>(inserted)->GetTarget(), &variable);

    // A missing value is refused without touching the array, so the count stays at 2.
    EXPECT_STREQ(CallMember(context_, array, u"Insert", {new VQSInteger(0), nullptr}).error,
                 "第2引数が指定されていません。");
    EXPECT_EQ(array.GetElements().GetCount(), 2);
}

// Without arguments the array is emptied, and a start alone removes to the end. A negative start
// counts as 0 without shortening the count, so (-3, 1) removes just the first element. A count
// beyond the end is cut, while 0 or a negative count removes nothing.
TEST_F(ArrayMembersTest, Remove) {
    struct Case {
        std::vector<std::int64_t> arguments;
        Texts expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{2}, {u"0", u"1"}},
        {{-3, 1}, {u"1", u"2", u"3"}},
        {{1, 2}, {u"0", u"3"}},
        {{1, 0}, {u"0", u"1", u"2", u"3"}},
        {{2, 99}, {u"0", u"1"}},
        {{9}, {u"0", u"1", u"2", u"3"}},
        {{1, -5}, {u"0", u"1", u"2", u"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments");
        VQSArray array;
        Fill(array, {u"0", u"1", u"2", u"3"});
        const MemberCall call = CallMember(context_, array, u"Remove", Integers(c.arguments));
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(ElementTexts(array), c.expected);
    }
}

TEST_F(ArrayMembersTest, RemoveDetachesReferencesToRemovedElements) {
    VQSArray array;
    Fill(array, {u"0", u"1"});
    // This reference outlives the element it points to, so the removal has to clear its target or
    // it would dangle.
    VQSReference* reference = Refer(*array.GetElements().GetAt(1), context_);
    ASSERT_EQ(CallMember(context_, array, u"Remove", Integers({1})).error, nullptr);
    EXPECT_EQ(reference->GetTarget(), nullptr);
    delete reference;
}

// Detach closes the gap it leaves, so the second call with index 0 meets the empty slot that moved
// down. Where there is no object to hand over, the result is a reference instead of null; a
// position outside the array gives one too and leaves the elements alone.
TEST_F(ArrayMembersTest, Detach) {
    VQSArray array;
    Fill(array, {u"a", nullptr, u"c"});
    VQSObject* first = array.GetElements().GetAt(0);

    MemberCall call = CallMember(context_, array, u"Detach", Integers({0}));
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(call.result.get(), first);  // the element itself, not deleted
    EXPECT_EQ(ElementTexts(array), (Texts{u"<nothing>", u"c"}));

    call = CallMember(context_, array, u"Detach", Integers({0}));
    ASSERT_EQ(call.error, nullptr);
    ASSERT_NE(call.result, nullptr);
    ASSERT_EQ(call.result->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(static_cast<VQSReference*>(call.result.get())->GetTarget(), nullptr);
    EXPECT_EQ(ElementTexts(array), (Texts{u"c"}));

    for (const std::int64_t index : {1, -1}) {
        call = CallMember(context_, array, u"Detach", Integers({index}));
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.result, nullptr);
        EXPECT_EQ(call.result->GetTypeTag(), kQSTypeReference);
        EXPECT_EQ(ElementTexts(array), (Texts{u"c"}));
    }
}

// Merge appends a copy of each element, empty slots included. When the array is merged with itself
// the old count has to be the limit: three elements become six, and a loop that followed the
// growing count would not end.
TEST_F(ArrayMembersTest, Merge) {
    VQSArray array;
    Fill(array, {u"a", nullptr});
    VQSArray other;
    Fill(other, {u"x"});
    ASSERT_EQ(CallMember(context_, array, u"Merge", {Refer(other, context_)}).error, nullptr);
    EXPECT_EQ(ElementTexts(array), (Texts{u"a", u"<nothing>", u"x"}));
    EXPECT_NE(array.GetElements().GetAt(2), other.GetElements().GetAt(0));

    // With itself: the elements it had, once more.
    ASSERT_EQ(CallMember(context_, array, u"Merge", {Refer(array, context_)}).error, nullptr);
    EXPECT_EQ(ElementTexts(array), (Texts{u"a", u"<nothing>", u"x", u"a", u"<nothing>", u"x"}));

    EXPECT_STREQ(CallMember(context_, array, u"Merge", {new VQSInteger(1)}).error,
                 "引数が指定されていません。");
    EXPECT_STREQ(CallMember(context_, array, u"Merge", {new VQSReference}).error,
                 "引数が指定されていません。");
    EXPECT_EQ(array.GetElements().GetCount(), 6);
}

// An unknown name fails at the lookup, and a number that no function answers to is refused again
// at the call, so catching it does not depend on the lookup.
TEST_F(ArrayMembersTest, UnknownMembers) {
    VQSArray array;
    std::int32_t number = 0;
    EXPECT_STREQ(array.GetMemberFunctionIndex(&context_, &number, u"Length"),
                 "定義されていない関数を呼び出しています。");
    VQSElementArray arguments;
    EXPECT_STREQ(array.CallMemberFunction(&context_, 8, &arguments), "不正な関数を呼び出そうとしました。");
}

}  // namespace
