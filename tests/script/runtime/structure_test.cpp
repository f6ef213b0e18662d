/*
 * Drives a structure value through direct calls, with no script image attached. A structure keeps
 * its values by name and, beside them, a list of declarations in the order they were made, which
 * numbering, dumps and saved records follow. The member named parent is also reachable through
 * GetParent, and name lookups, type queries and operators that the structure cannot answer itself
 * go on to it. Several tests therefore check that both ways to the parent still give one object
 * after copying, assigning or loading.
 */
#include "script/runtime/values/qs_structure.h"

#include <memory>

#include <gtest/gtest.h>

#include "container_test_support.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

using container_test::Dump;
using container_test::LoadRecord;
using container_test::Record;
using container_test::SaveRecord;
using container_test::Text;

namespace {

constexpr const char* kUndefinedMember = "未定義のメンバ変数を参照しています。";

class StructureTest : public testing::Test {
protected:
    // Base {p = 10, q = 20}; Derived {parent = Base, a = 1, b = 2}, declared in that order.
    void SetUp() override {
        // The fixture does not delete base_: it becomes the parent member of derived_ below, and
        // the pointer is kept just for identity checks.
        base_ = new VQSStructure(u"Base");
        base_->SetMember(u"p", new VQSInteger(10));
        base_->SetMember(u"q", new VQSInteger(20));
        derived_.GetTypeNameString().AssignText(u"Derived");
        derived_.SetMember(u"parent", base_);
        derived_.SetMember(u"a", new VQSInteger(1));
        derived_.SetMember(u"b", new VQSInteger(2));
    }
    // Resolves an index in two steps, first to an element number and then to the value. Takes
    // ownership of the index. The two negative answers tell a failed lookup (-999) from an element
    // that is empty or no Integer (-998), and no member has either value.
    std::int64_t ValueAt(VQSObject* index) {
        std::unique_ptr<VQSObject> owned(index);
        std::int32_t number = -1;
        if (derived_.GetElementIndex(&number, index) != nullptr) return -999;
        VQSObject* value = derived_.GetElementAt(number);
        return value != nullptr && value->GetTypeTag() == kQSTypeInteger
                   ? static_cast<VQSInteger*>(value)->GetValue()
                   : -998;
    }
    // Gives just the lookup's error, null on success. It takes ownership of the index like
    // ValueAt, so each call needs a new object.
    TZKError IndexError(VQSObject* index) {
        std::unique_ptr<VQSObject> owned(index);
        std::int32_t number = -1;
        return derived_.GetElementIndex(&number, index);
    }

    VQSContext context_;
    VQSStructure* base_ = nullptr;
    VQSStructure derived_;
};

TEST_F(StructureTest, NumbersSkipTheParentAndContinueInIt) {
    struct Case {
        VQSObject* index;
        std::int64_t value;
    };
    // The parent gets no number of its own: a is 0 and b is 1, then Base continues with p at 2 and
    // q at 3. So index 2 passes the two own members and reads p, which is 10. Names take the same
    // path, q being found in Base.
    const Case cases[] = {
        {new VQSInteger(0), 1},  {new VQSInteger(1), 2},   {new VQSInteger(2), 10},
        {new VQSInteger(3), 20}, {new VQSString(u"b"), 2}, {new VQSString(u"q"), 20},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ValueAt(cases[i].index), cases[i].value) << i;
    // Two own and two inherited members make 3 the last valid number, so 4 is the first one past
    // the end.
    EXPECT_STREQ(IndexError(new VQSInteger(4)), "構造体メンバへの指標が不正です。");
    EXPECT_STREQ(IndexError(new VQSInteger(-1)), "構造体メンバへの指標が不正です。");
    EXPECT_STREQ(IndexError(new VQSString(u"zz")), kUndefinedMember);
    // A Real is not converted to a number, so even 0 fails here, with the message an unknown name
    // gets. A null index is reported the same way instead of being dereferenced.
    EXPECT_STREQ(IndexError(new VQSReal(0)), kUndefinedMember);
    EXPECT_STREQ(IndexError(nullptr), kUndefinedMember);
    // A declared member without value.
    derived_.SetMember(u"c", nullptr);
    // c is the third own member and takes number 2, which moves p from 2 to 3. The number is in
    // range but has no value, hence a message different from the one for a bad number.
    EXPECT_STREQ(IndexError(new VQSInteger(2)), "指標でポイントされる構造体メンバが不正です。");
    EXPECT_EQ(ValueAt(new VQSInteger(3)), 10);
    EXPECT_EQ(derived_.SetElementAt(0, nullptr), nullptr);
}

TEST_F(StructureTest, QueryTypeFollowsTheParent) {
    EXPECT_EQ(derived_.QueryType(u"Derived"), &derived_);
    // The search goes upwards only and compares case: Derived finds its Base, but Base knows
    // nothing of Derived, and "base" matches nothing.
    EXPECT_EQ(derived_.QueryType(u"Base"), base_);
    EXPECT_EQ(derived_.QueryType(u"base"), nullptr);
    EXPECT_EQ(base_->QueryType(u"Derived"), nullptr);
    EXPECT_EQ(std::u16string(derived_.GetTypeName()), u"Derived");
    EXPECT_EQ(derived_.GetTypeTag(), kQSTypeObject);
    EXPECT_TRUE(derived_.IsKindOf("VQSHash"));
}

TEST_F(StructureTest, DuplicateHasItsOwnParent) {
    std::unique_ptr<VQSObject> copy(derived_.Duplicate());
    ASSERT_NE(copy, nullptr);
    auto& duplicate = static_cast<VQSStructure&>(*copy);
    EXPECT_EQ(std::u16string(duplicate.GetTypeName()), u"Derived");
    EXPECT_EQ(duplicate.GetTypeTag(), kQSTypeObject);
    ASSERT_NE(duplicate.GetParent(), nullptr);
    // The parent must be copied too. A duplicate that kept base_ would share its members with the
    // original, and its parent pointer would differ from its own parent entry.
    EXPECT_NE(duplicate.GetParent(), base_);
    EXPECT_EQ(duplicate.GetParent(), duplicate.FindValue(u"parent"));
    EXPECT_EQ(duplicate.GetDeclarations().GetCount(), 3);
    EXPECT_EQ(Dump(duplicate), Dump(derived_));
}

TEST_F(StructureTest, MemberSetTwiceIsDeclaredTwice) {
    // Setting a again replaces the value but appends another declaration: three entries (parent,
    // a, b) stand against four declarations.
    derived_.SetMember(u"a", new VQSInteger(5));
    EXPECT_EQ(derived_.GetEntries().GetCount(), 3);
    EXPECT_EQ(derived_.GetDeclarations().GetCount(), 4);
    // The dump walks the declarations, so a appears at 1 and at 3, both times with the current
    // value 5.
    EXPECT_EQ(Dump(derived_),
              "要素数 = 4\r\n\t[0] \"parent\" : Base : " + std::string() +
                  "要素数 = 2\r\n\t\t[0] \"p\" : Integer : 10\r\n\t\t[1] \"q\" : Integer : 20\r\n\r\n"
                  "\t[1] \"a\" : Integer : 5\r\n\t[2] \"b\" : Integer : 2\r\n"
                  "\t[3] \"a\" : Integer : 5\r\n");
}

TEST_F(StructureTest, AssignCopiesTheMembersBothSidesHave) {
    VQSStructure target(u"T");
    target.SetMember(u"a", new VQSInteger(1));
    target.SetMember(u"b", new VQSInteger(2));
    // The test hands this source to Assign and does not delete it. The refused sources further
    // down are locals, so a refusal must leave its source with the caller.
    auto* source = new VQSStructure(u"T");
    source->SetMember(u"a", new VQSInteger(10));
    source->SetMember(u"c", new VQSInteger(30));
    VQSObject* a = target.FindValue(u"a");
    ASSERT_EQ(target.Assign(&context_, source), nullptr);
    // The value is assigned into the existing member object, so pointers to a taken before the
    // assignment stay valid. b has no counterpart and keeps 2; c is not added.
    EXPECT_EQ(target.FindValue(u"a"), a);
    EXPECT_EQ(static_cast<VQSInteger*>(a)->GetValue(), 10);
    EXPECT_EQ(static_cast<VQSInteger*>(target.FindValue(u"b"))->GetValue(), 2);
    EXPECT_EQ(target.FindValue(u"c"), nullptr);

    VQSStructure other(u"U");
    VQSInteger number(1);
    // A reference without a target is reported as a missing source, not as a type mismatch.
    VQSReference nowhere;
    EXPECT_STREQ(target.Assign(&context_, &other), "構造体への定義されていない代入操作です。");
    EXPECT_STREQ(target.Assign(&context_, &number), "構造体への定義されていない代入操作です。");
    EXPECT_STREQ(target.Assign(&context_, &nowhere), "代入元のオブジェクトが存在しません。");
}

// A structure without members yet (a parameter's default, made without its constructor) takes a
// copy of everything a source of its type has; a source of another type is still refused.
TEST_F(StructureTest, StructureWithoutMembersTakesACopyOfTheWholeSource) {
    VQSStructure empty(u"Derived");
    auto* source = new VQSReference;
    // The source is a reference, so Assign has to follow it to derived_, which stays with the
    // fixture.
    source->LinkTarget(&derived_, nullptr);
    ASSERT_EQ(empty.Assign(&context_, source), nullptr);
    EXPECT_EQ(Dump(empty), Dump(derived_));
    EXPECT_EQ(empty.GetDeclarations().GetCount(), 3);
    ASSERT_NE(empty.GetParent(), nullptr);
    EXPECT_NE(empty.GetParent(), base_);
    EXPECT_EQ(empty.QueryType(u"Base"), empty.GetParent());
    // The members are copies as well: setting a to 50 here leaves the 1 in derived_.
    static_cast<VQSInteger*>(empty.FindValue(u"a"))->SetValue(50);
    EXPECT_EQ(static_cast<VQSInteger*>(derived_.FindValue(u"a"))->GetValue(), 1);

    VQSStructure other(u"Other");
    // The type is checked before anything is copied, so the refused target still has no entries
    // and no declarations.
    EXPECT_STREQ(other.Assign(&context_, &derived_), "構造体への定義されていない代入操作です。");
    EXPECT_EQ(other.GetEntries().GetCount(), 0);
    EXPECT_EQ(other.GetDeclarations().GetCount(), 0);
}

TEST_F(StructureTest, OperatorsWithoutOverloadGoToTheParent) {
    VQSStructure lone(u"Lone");
    // One local operand serves all three refused calls and the successful Compare at the end, so
    // none of them may delete it.
    VQSInteger operand(1);
    std::int32_t answer = 0;
    EXPECT_STREQ(lone.UnaryOperate(&context_, kQSUnaryNegate), "構造体への定義されていない演算操作です。");
    EXPECT_STREQ(lone.BinaryOperate(&context_, kQSBinaryAdd, &operand),
                 "構造体への定義されていない演算操作です。");
    EXPECT_STREQ(lone.Compare(&context_, &answer, kQSCompareEqual, &operand),
                 "構造体への定義されていない比較操作です。");
    // A parent that is an Integer does the arithmetic itself.
    VQSStructure holder(u"Holder");
    holder.SetMember(u"parent", new VQSInteger(5));
    // The operators change the parent in place: 5 + 1 gives 6, and negating gives -6. Compared
    // with the operand 1 this is unequal, so the answer is 0.
    ASSERT_EQ(holder.BinaryOperate(&context_, kQSBinaryAdd, new VQSInteger(1)), nullptr);
    ASSERT_EQ(holder.UnaryOperate(&context_, kQSUnaryNegate), nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(holder.GetParent())->GetValue(), -6);
    ASSERT_EQ(holder.Compare(&context_, &answer, kQSCompareEqual, &operand), nullptr);
    EXPECT_EQ(answer, 0);
}

TEST_F(StructureTest, FunctionsNeedTheImage) {
    // Starts at 5 to show that a failed lookup overwrites the number with -1 and does not leave
    // the old one.
    std::int32_t number = 5;
    VQSElementArray arguments;
    EXPECT_STREQ(derived_.GetMemberFunctionIndex(&context_, &number, u"get"),
                 "構造体の定義されていない関数を呼び出しています。");
    EXPECT_EQ(number, -1);
    EXPECT_STREQ(derived_.CallMemberFunction(&context_, 0, &arguments), "不正な関数エントリです。");
    // The refused call must not leave a return address or a value on the stack.
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
}

// Members {a = 1}, the absent default element, then the declaration list.
TEST_F(StructureTest, RecordBytesAndRoundTrip) {
    VQSStructure plain(u"P");
    plain.SetMember(u"a", new VQSInteger(1));
    const std::string expected =
        Record().Int32(1).Text(u"a").Integer(1).Nothing().Int32(1).Text(u"a").Bytes();
    EXPECT_EQ(SaveRecord(plain, context_), expected);

    // A parent that is not a structure loads without the image.
    VQSStructure holder(u"H");
    holder.SetMember(u"parent", new VQSHash);
    holder.SetMember(u"x", new VQSString(u"text"));
    // The second x tests that repeated declarations survive the round trip: two entries, but three
    // declarations after loading.
    holder.SetMember(u"x", new VQSString(u"again"));
    const std::string bytes = SaveRecord(holder, context_);
    VQSStructure loaded(u"H");
    ASSERT_EQ(LoadRecord(loaded, context_, bytes), nullptr);
    ASSERT_NE(loaded.GetParent(), nullptr);
    // Loading has to set the parent pointer to the newly loaded object, since the record stores
    // the parent as an ordinary member.
    EXPECT_EQ(loaded.GetParent(), loaded.FindValue(u"parent"));
    EXPECT_EQ(loaded.GetDeclarations().GetCount(), 3);
    EXPECT_EQ(Dump(loaded), Dump(holder));
    EXPECT_EQ(SaveRecord(loaded, context_), bytes);
}

TEST_F(StructureTest, TruncatedRecordsFail) {
    VQSStructure holder(u"H");
    holder.SetMember(u"parent", new VQSHash);
    holder.SetMember(u"name", new VQSString(u"text"));
    const std::string bytes = SaveRecord(holder, context_);
    // Cuts the record at each length from 0 to one byte short, so the end of data falls inside
    // every field once. Each round needs a fresh structure, as a failed load may leave members
    // behind.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        VQSStructure loaded(u"H");
        EXPECT_NE(LoadRecord(loaded, context_, bytes.substr(0, length)), nullptr) << length;
        // Holds after a failed load too: either both are null or both are the same object, so the
        // pointer never outlives its entry.
        EXPECT_EQ(loaded.GetParent(), loaded.FindValue(u"parent"));
    }
}

}  // namespace
