/*
 * Calls the Integer's script members by name through CallMember and checks three things: the error
 * text, the pushed result, and the value the object is left with. Most tests walk a table of
 * cases, so a new edge value is one more row. The table tests look at the error before the result,
 * because a refused call has no result to read. Wrong argument counts, wrong argument types and
 * unknown members are covered after the successful calls.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "number_test_support.h"

using namespace number_test;

namespace {

class IntegerMembersTest : public testing::Test {
protected:
    // Each TEST_F gets a fresh fixture, so this context is shared by the calls of one test and not
    // between tests.
    VQSContext context_;
};

// A positive radix other than 10 prints the 64-bit pattern as unsigned, so -5 in radix 16 is
// FFFFFFFFFFFFFFFB, while a negative radix keeps the sign: -255 in radix -16 is -FF. Radix 0, 1
// and -1 count as decimal.
TEST_F(IntegerMembersTest, FormatWritesDigitsInTheRadixAndWidth) {
    struct Case {
        std::int64_t value;
        std::vector<std::int64_t> arguments;  // radix, width
        std::u16string text;
    };
    // The width is exact and includes the sign. Short numbers are filled with zeros after the sign
    // (-5 in width 4 is -005), and long ones lose their high digits (1234 in width 2 is 34). With
    // width 1 the sign of -5 takes the only place.
    const Case cases[] = {
        {255, {16}, u"FF"},
        {-5, {}, u"-5"},
        {-5, {0, 4}, u"-005"},
        {-5, {16}, u"FFFFFFFFFFFFFFFB"},
        {1234, {10, 2}, u"34"},
        {255, {16, 4}, u"00FF"},
        {0, {}, u"0"},
        {INT64_MIN, {}, u"-9223372036854775808"},
        {INT64_MIN, {INT32_MIN}, u"-9223372036854775808"},  // the smallest radix counts as decimal
        {-7, {1}, u"-7"},
        {-7, {-1}, u"-7"},
        {-255, {-16}, u"-FF"},
        {-255, {-16, 4}, u"-0FF"},
        {-5, {0, 1}, u"-"},
        {35, {36}, u"?"},  // digits above 15 have no character
        {36, {36}, u"10"},
        {5, {2, 300}, u"101"},  // widths beyond 256 give the whole number
        {5, {2, 0}, u"101"},
        {5, {2, -3}, u"101"},
        {5, {2, 256}, std::u16string(253, u'0') + u"101"},
        {-1, {2}, std::u16string(64, u'1')},
    };
    for (const Case& c : cases) {
        VQSInteger value(c.value);
        const MemberCall call = CallMember(context_, value, u"Format", Integers(c.arguments));
        // The loop variable is a reference into the table, so subtracting the table's start gives
        // the row number for the failure message. A loop by value would break this.
        const auto index = &c - cases;
        ASSERT_EQ(call.error, nullptr) << "case " << index;
        ASSERT_NE(call.String(), nullptr) << "case " << index;
        EXPECT_EQ(Text(*call.String()), c.text) << "case " << index;
        EXPECT_EQ(value.GetValue(), c.value);
    }
}

// Higher bits are dropped without an error: 0x10041 gives the same character as 0x41, and -1 gives
// the unit 0xFFFF.
TEST_F(IntegerMembersTest, CharTakesTheLowSixteenBits) {
    const struct {
        std::int64_t value;
        char16_t unit;
    } cases[] = {{65, u'A'}, {0x10041, u'A'}, {0x3042, u'\u3042'}, {-1, u'\uFFFF'}, {0x10000, u'\0'}};
    for (const auto& c : cases) {
        VQSInteger value(c.value);
        const MemberCall call = CallMember(context_, value, u"Char", {});
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.String(), nullptr);
        // The expected text is built from a count and a unit, so 0x10000 must give one zero unit,
        // not an empty string.
        EXPECT_EQ(Text(*call.String()), std::u16string(1, c.unit));
    }
}

// The result does not inherit the object's width: -128 held as Int8 gives 128, which an Int8
// itself could not keep. INT64_MIN has no positive counterpart in 64 bits and comes back
// unchanged, without an error.
TEST_F(IntegerMembersTest, AbsLeavesTheValueAndGivesAFullWidthResult) {
    const struct {
        std::int64_t value;
        std::uint64_t mask;
        std::int64_t expected;
    } cases[] = {{-5, kFull, 5}, {5, kFull, 5}, {INT64_MIN, kFull, INT64_MIN}, {-128, kInt8, 128}};
    for (const auto& c : cases) {
        VQSInteger value(c.value, c.mask);
        const MemberCall call = CallMember(context_, value, u"Abs", {});
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Integer(), nullptr);
        EXPECT_EQ(call.Integer()->GetValue(), c.expected);
        EXPECT_EQ(call.Integer()->GetMask(), kFull);
        EXPECT_EQ(value.GetValue(), c.value);
    }
}

// The members with one count: the pushed result and the value the object is left with.
TEST_F(IntegerMembersTest, BitShiftAndRotateMembers) {
    // TestBit only looks, so its result and the value afterwards differ. The other members store
    // their outcome in the object and push the same number, already cut to the object's width.
    struct Case {
        const char16_t* member;
        std::int64_t value;
        std::uint64_t mask;
        std::int32_t n;
        std::int64_t result;
        std::int64_t after;
    };
    // Bit numbers are treated differently by member. TestBit answers 0 for 64 and -1, which lie
    // outside the value, while SetBit and ResetBit wrap at 32, so bit 32 is bit 0 and bit -1 is
    // bit 31. A shift count of 300 keeps 300 - 256 = 44. Shifting 100 left as Int8 makes 200,
    // stored as 72.
    const Case cases[] = {
        {u"TestBit", 5, kFull, 0, -1, 5},
        {u"TestBit", 5, kFull, 1, 0, 5},
        {u"TestBit", -1, kFull, 63, -1, -1},
        {u"TestBit", -1, kFull, 64, 0, -1},
        {u"TestBit", -1, kFull, -1, 0, -1},
        // The bit word is 32 bits, sign-extended: bit 31 reaches every bit above it.
        {u"SetBit", 0, kFull, 3, 8, 8},
        {u"SetBit", 0, kFull, 32, 1, 1},
        {u"SetBit", 0, kFull, 31, static_cast<std::int64_t>(0xFFFFFFFF80000000ULL),
         static_cast<std::int64_t>(0xFFFFFFFF80000000ULL)},
        {u"SetBit", 0, kFull, -1, static_cast<std::int64_t>(0xFFFFFFFF80000000ULL),
         static_cast<std::int64_t>(0xFFFFFFFF80000000ULL)},
        {u"SetBit", 0, kUint8, 7, 128, 128},
        {u"ResetBit", -1, kFull, 0, -2, -2},
        {u"ResetBit", -1, kFull, 32, -2, -2},
        {u"ResetBit", -1, kFull, 31, 0x7FFFFFFF, 0x7FFFFFFF},
        // Counts use their low 8 bits; 64 to 255 shift everything out.
        {u"ShiftLeft", 1, kFull, 63, INT64_MIN, INT64_MIN},
        {u"ShiftLeft", 1, kFull, 64, 0, 0},
        {u"ShiftLeft", 1, kFull, 255, 0, 0},
        {u"ShiftLeft", 1, kFull, 256, 1, 1},
        {u"ShiftLeft", 1, kFull, 300, 1LL << 44, 1LL << 44},
        {u"ShiftLeft", 1, kFull, -1, 0, 0},
        {u"ShiftLeft", 100, kInt8, 1, 72, 72},
        {u"ShiftRight", -3, kFull, 1, -2, -2},
        {u"ShiftRight", -3, kFull, 64, -1, -1},
        {u"ShiftRight", 5, kFull, 200, 0, 0},
        {u"ShiftRight", INT64_MIN, kFull, 63, -1, -1},
        // Rotations bring the sign in from the right.
        {u"RotateLeft", -5, kFull, 0, -1, -1},
        {u"RotateLeft", 5, kFull, 0, 5, 5},
        {u"RotateLeft", 1, kFull, 1, 2, 2},
        {u"RotateLeft", 0x4000000000000000LL, kFull, 2, 1, 1},
        {u"RotateLeft", INT64_MIN + 1, kFull, 1, -1, -1},
        {u"RotateRight", 1, kFull, 1, INT64_MIN, INT64_MIN},
        {u"RotateRight", 6, kFull, 1, 3, 3},
        {u"RotateRight", -2, kFull, 1, -1, -1},
        {u"RotateRight", 3, kFull, INT32_MIN, 3, 3},
    };
    for (const Case& c : cases) {
        VQSInteger value(c.value, c.mask);
        const MemberCall call = CallMember(context_, value, c.member, {new VQSInteger(c.n)});
        const auto index = &c - cases;
        ASSERT_EQ(call.error, nullptr) << "case " << index;
        ASSERT_NE(call.Integer(), nullptr) << "case " << index;
        EXPECT_EQ(call.Integer()->GetValue(), c.result) << "case " << index;
        // The pushed number has full width even when the object is Int8 or Uint8.
        EXPECT_EQ(call.Integer()->GetMask(), kFull) << "case " << index;
        EXPECT_EQ(value.GetValue(), c.after) << "case " << index;
    }
}

// A refused call must leave no trace: no result is pushed and the object still holds 5.
TEST_F(IntegerMembersTest, ArgumentsAreCheckedFirst) {
    constexpr const char* kCount = "関数の引数の数が一致しません。";
    struct Case {
        const char16_t* member;
        std::vector<std::int64_t> arguments;
    };
    // Char and Abs take no argument, TestBit, SetBit and ShiftRight take exactly one, and Format
    // takes at most two.
    const Case wrongCounts[] = {
        {u"Char", {1}},      {u"Abs", {1}},       {u"TestBit", {}},
        {u"SetBit", {1, 2}}, {u"ShiftRight", {}}, {u"Format", {1, 2, 3}},
    };
    for (const Case& c : wrongCounts) {
        VQSInteger value(5);
        const MemberCall call = CallMember(context_, value, c.member, Integers(c.arguments));
        EXPECT_STREQ(call.error, kCount);
        EXPECT_EQ(call.result.get(), nullptr);
        EXPECT_EQ(value.GetValue(), 5);
    }

    // The count is right here, so the type check is what refuses the call. A String is not read as
    // a number for these arguments, unlike in an assignment to an Integer.
    VQSInteger value(5);
    const MemberCall call = CallMember(context_, value, u"ShiftLeft", {new VQSString(u"1")});
    EXPECT_STREQ(call.error, "整数型引数に不正な型のオブジェクトが渡されました。");
    EXPECT_EQ(value.GetValue(), 5);
}

TEST_F(IntegerMembersTest, CountsAndRadixMayBeRealsOrMissing) {
    VQSInteger value(1);
    // The real 3.0 serves as the count 3, so 1 becomes 8. The Format call below prints that stored
    // 8 and depends on this step.
    MemberCall call = CallMember(context_, value, u"ShiftLeft", {new VQSReal(3.0)});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(value.GetValue(), 8);

    call = CallMember(context_, value, u"Format", {nullptr, new VQSInteger(3)});  // radix takes its default
    ASSERT_NE(call.String(), nullptr);
    EXPECT_EQ(Text(*call.String()), u"008");
}

// Member names are case-sensitive: "format" is not found although "Format" exists.
TEST_F(IntegerMembersTest, UnknownMembersAndNumbers) {
    VQSInteger value(5);
    std::int32_t number = 0;
    EXPECT_STREQ(value.GetMemberFunctionIndex(&context_, &number, u"format"),
                 "定義されていないメンバ関数を呼び出しています。");
    // A failed lookup overwrites the number with -1, and -1 is among the numbers
    // CallMemberFunction refuses below, so using it by mistake still gives an error.
    EXPECT_EQ(number, -1);
    VQSElementArray arguments;
    for (const std::int32_t bad : {-1, 10, 1000}) {
        EXPECT_STREQ(value.CallMemberFunction(&context_, bad, &arguments),
                     "不正なメンバ関数を呼び出そうとしました。");
    }
}

}  // namespace
