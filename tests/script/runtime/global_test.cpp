/*
 * Exercises a space of global variables: numbered slots that hold a value or nothing and may carry
 * a name. The fixture builds the same three slots before each test, and the expected indices,
 * counts, record bytes and dump text follow from them. Script members run through CallMember,
 * while lookups, copying, saving and loading call the space directly. A null error means success,
 * and failures are compared by message text. The loading test also fixes an order of calls: a
 * space is emptied before a second load, because names pile up while values are replaced.
 */
#include "script/runtime/values/qs_global.h"

#include <memory>

#include <gtest/gtest.h>

#include "container_test_support.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"

using container_test::Dump;
using container_test::LoadRecord;
using container_test::Record;
using container_test::SaveRecord;
using container_test::Text;
using number_test::CallMember;
using number_test::Integers;

namespace {

constexpr const char* kUndefinedFunction = "定義されていない関数の呼び出しです。";

class GlobalTest : public testing::Test {
protected:
    // a = 1, an unnamed 2, b without value.
    void SetUp() override {
        ASSERT_EQ(space_.AddVariable(u"a", new VQSInteger(1)), nullptr);
        ASSERT_EQ(space_.AddVariable(nullptr, new VQSInteger(2)), nullptr);
        ASSERT_EQ(space_.AddVariable(u"b", nullptr), nullptr);
    }
    std::u16string TagName(std::int64_t index) {
        const auto call = CallMember(context_, space_, u"GetTagName", Integers({index}));
        EXPECT_EQ(call.error, nullptr);
        return call.String() != nullptr ? Text(call.String()->GetText()) : u"<none>";
    }

    // Declared before space_, so it is destroyed after it.
    VQSContext context_;
    VQSGlobal space_;
};

TEST_F(GlobalTest, ElementIndexByNumberOrName) {
    struct Case {
        VQSObject* index;
        const char* error;
        std::int32_t number;
    };
    // Names match by exact case, so B is out of range while b is slot 2. A Real is refused even
    // when its value is whole; it is not converted to a number.
    const Case cases[] = {
        {new VQSInteger(1), nullptr, 1},
        {new VQSInteger(99), nullptr, 99},  // not checked here
        {new VQSString(u"b"), nullptr, 2},
        {new VQSString(u"B"), "指標が範囲外です。", 0},
        {new VQSReal(1), "定義されていないグローバル空間への要素参照です。", 0},
        {nullptr, "定義されていないグローバル空間への要素参照です。", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The lookup leaves the index object to its caller, so the test frees it here.
        std::unique_ptr<VQSObject> index(cases[i].index);
        // No case expects -1, so a lookup that reports success without writing the number is
        // caught.
        std::int32_t number = -1;
        const TZKError error = space_.GetElementIndex(&number, index.get());
        if (cases[i].error != nullptr) {
            EXPECT_STREQ(error, cases[i].error) << i;
        } else {
            EXPECT_EQ(error, nullptr) << i;
            EXPECT_EQ(number, cases[i].number) << i;
        }
    }
    // An integer index of 99 passes the lookup unchanged; the range is applied here instead, and
    // the answer is null rather than an error.
    EXPECT_EQ(space_.GetElementAt(99), nullptr);
}

TEST_F(GlobalTest, TwoMembersByExactName) {
    struct Case {
        const char16_t* name;
        const char* error;
        std::int32_t number;
    };
    const Case cases[] = {
        {u"GetLength", nullptr, 0},
        {u"GetTagName", nullptr, 1},
        {u"getLength", kUndefinedFunction, -1},
        {u"IsEmpty", kUndefinedFunction, -1},
        {u"GetTagNames", kUndefinedFunction, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Starts at a number no case expects. The check after the branch therefore proves that a
        // failed lookup writes -1 and does not leave the old number.
        std::int32_t number = 5;
        const TZKError error = space_.GetMemberFunctionIndex(&context_, &number, cases[i].name);
        if (cases[i].error != nullptr) {
            EXPECT_STREQ(error, cases[i].error) << i;
        } else {
            EXPECT_EQ(error, nullptr) << i;
        }
        EXPECT_EQ(number, cases[i].number) << i;
    }
    VQSElementArray arguments;
    // The members are numbered 0 and 1, so 2 is the first number past them.
    EXPECT_STREQ(space_.CallMemberFunction(&context_, 2, &arguments), kUndefinedFunction);
    const auto length = CallMember(context_, space_, u"GetLength", {});
    ASSERT_NE(length.Integer(), nullptr);
    // The length counts slots, not values or names: the unnamed slot and the one without value are
    // both included.
    EXPECT_EQ(length.Integer()->GetValue(), 3);
}

TEST_F(GlobalTest, GetTagNameGivesTheNameOrAnEmptyString) {
    EXPECT_EQ(TagName(0), u"a");
    EXPECT_EQ(TagName(1), u"");  // unnamed
    EXPECT_EQ(TagName(2), u"b");
    // A number past the end or below zero is not an error for this member. It gives the same empty
    // string as an unnamed slot, so a script cannot tell the two apart by the result.
    EXPECT_EQ(TagName(3), u"");
    EXPECT_EQ(TagName(-1), u"");
    EXPECT_STREQ(CallMember(context_, space_, u"GetTagName", {}).error, "関数の引数の数が一致しません。");
    EXPECT_STREQ(CallMember(context_, space_, u"GetTagName", {new VQSGlobal}).error,
                 "整数型引数に不正な型のオブジェクトが渡されました。");
}

TEST_F(GlobalTest, ValueOperationsFail) {
    VQSInteger operand(1);
    std::int32_t answer = 0;
    EXPECT_STREQ(space_.Assign(&context_, &operand), "定義されていない代入操作です。");
    EXPECT_STREQ(space_.UnaryOperate(&context_, kQSUnaryNegate), "定義されていない単項演算子です。");
    EXPECT_STREQ(space_.BinaryOperate(&context_, kQSBinaryAdd, &operand), "定義されていない演算操作です。");
    EXPECT_STREQ(space_.Compare(&context_, &answer, kQSCompareEqual, &operand),
                 "定義されていない比較操作です。");
}

TEST_F(GlobalTest, DuplicateCopiesVariablesAndNames) {
    std::unique_ptr<VQSObject> copy(space_.Duplicate());
    VQSGlobal* duplicate = VQSGlobalCast(copy.get());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->GetCount(), 3);
    // The copy is deep: the value in slot 0 is another object. Slot 2 stays without value and slot
    // 1 keeps a null name, not an empty one.
    EXPECT_NE(duplicate->GetElementAt(0), space_.GetElementAt(0));
    EXPECT_EQ(duplicate->GetElementAt(2), nullptr);
    EXPECT_EQ(duplicate->GetNames().GetTag(1), nullptr);
    EXPECT_EQ(duplicate->GetNames().FindTag(u"b"), 2);
    VQSArray array;
    EXPECT_EQ(VQSGlobalCast(&array), nullptr);
    EXPECT_EQ(VQSGlobalCast(nullptr), nullptr);
}

TEST_F(GlobalTest, RecordBytesAndRoundTrip) {
    // Names come first, with their own count, then the values with theirs. The unnamed slot is
    // written as a zero length, and the slot without value as a nothing record.
    const std::string expected =
        Record().Int32(3).Text(u"a").Int32(0).Text(u"b").Int32(3).Integer(1).Integer(2).Nothing().Bytes();
    EXPECT_EQ(SaveRecord(space_, context_), expected);
    VQSGlobal loaded;
    ASSERT_EQ(LoadRecord(loaded, context_, expected), nullptr);
    EXPECT_EQ(SaveRecord(loaded, context_), expected);
    // Loading appends names: callers empty the space first.
    loaded.RemoveAll();
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(loaded.GetNames().GetCount(), 0);
    ASSERT_EQ(LoadRecord(loaded, context_, expected), nullptr);
    EXPECT_EQ(loaded.GetNames().GetCount(), 3);
    // Loaded without emptying first: the names grow from 3 to 3 + 3 = 6, while the values are
    // replaced and stay at 3.
    ASSERT_EQ(LoadRecord(loaded, context_, expected), nullptr);
    EXPECT_EQ(loaded.GetNames().GetCount(), 6);
    EXPECT_EQ(loaded.GetCount(), 3);
}

TEST_F(GlobalTest, DamagedRecordsFail) {
    const std::string bytes = SaveRecord(space_, context_);
    // Stops one byte before the full size, so each attempt is a record with its end cut off. A new
    // space per attempt keeps the leftovers of one load out of the next.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        VQSGlobal loaded;
        EXPECT_NE(LoadRecord(loaded, context_, bytes.substr(0, length)), nullptr) << length;
    }
    const std::string cases[] = {
        Record().Int32(1).Int32(-3).Bytes(),                    // a negative name length
        Record().Int32(0).Int32(-1).Bytes(),                    // a negative variable count
        Record().Int32(0).Int32(0x7FFFFFFF).Nothing().Bytes(),  // more variables than bytes
    };
    for (const std::string& record : cases) {
        VQSGlobal loaded;
        EXPECT_NE(LoadRecord(loaded, context_, record), nullptr);
    }
}

TEST_F(GlobalTest, DumpShowsNamesAndEmptySlots) {
    EXPECT_EQ(
        Dump(space_),
        "要素数 = 3\r\n\t[0] \"a\" = Integer : 1\r\n\t[1] = Integer : 2\r\n\t[2] \"b\" = <nothing>\r\n");
    VQSGlobal outer;
    // The outer space gets a copy, since space_ itself belongs to the fixture. In the text below,
    // the nested dump ends its last line and the outer slot then ends its own, hence the two line
    // breaks at the end.
    outer.AddVariable(u"inner", space_.Duplicate());
    EXPECT_EQ(Dump(outer),
              "要素数 = 1\r\n\t[0] \"inner\" = Global : 要素数 = 3\r\n\t\t[0] \"a\" = Integer : 1\r\n"
              "\t\t[1] = Integer : 2\r\n\t\t[2] \"b\" = <nothing>\r\n\r\n");
}

}  // namespace
