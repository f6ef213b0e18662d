/*
 * Runs VQSReal through assignment, operators, comparison, member calls, text dump and binary
 * records. Most tests walk a table: a row builds a fresh value, makes one call and is checked
 * against the returned error text and the value left behind. Assign and BinaryOperate take the
 * operand when they return null and leave it to the caller on an error, while Compare leaves it
 * with the caller either way.
 */
#include "script/runtime/values/qs_real.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "number_test_support.h"

using namespace number_test;

namespace {

constexpr const char* kMissing = "代入元のオブジェクトが存在しません。";
constexpr const char* kUnknownConversion = "定義されていない Real 型への変換操作です。";
constexpr const char* kUndefinedOperation = "定義されていない Real 型の演算です。";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Equal as doubles, or both NaN.
bool SameReal(double a, double b) {
    // NaN compares unequal to itself, so it needs the second test. Zeros of either sign count as
    // equal here; where the sign matters, use signbit or compare the bits.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Within rounding of the math library (far closer than 3.14159265359 is to pi).
bool NearReal(double a, double b) {
    // SameReal has to come first: the difference of two equal infinities is NaN, and NaN <= x is
    // false. The tolerance is absolute up to 1 and relative above it. Near pi it is about 3e-15,
    // while 3.14159265359 is off by about 2e-13.
    return SameReal(a, b) || std::fabs(a - b) <= 1e-15 * std::max(1.0, std::fabs(b));
}

class RealTest : public testing::Test {
protected:
    VQSContext context_;
};

TEST_F(RealTest, AssignmentConvertsIntegersAndStrings) {
    struct Case {
        Operand source;
        double expected;
        const char* error;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
    // 2^53. Text may carry a base suffix: 0FFH reads as 255 and 101B as 5. Text that is no number,
    // such as x, gives 0.0 without an error.
    const Case cases[] = {
        {R(-0.25), -0.25, nullptr},
        {I(-3), -3.0, nullptr},
        {I(9007199254740993LL), 9007199254740992.0, nullptr},  // the nearest double
        {I(INT64_MIN), -9223372036854775808.0, nullptr},
        {S(u"2.5"), 2.5, nullptr},
        {S(u"-1.25"), -1.25, nullptr},
        {S(u"0FFH"), 255.0, nullptr},
        {S(u"101B"), 5.0, nullptr},
        {S(u"x"), 0.0, nullptr},
        {Other(), 7.0, "定義されていない Real 型への代入操作です。"},
        {File(), 7.0, "定義されていない Real 型への代入操作です。"},
        {Nothing(), 7.0, kMissing},
    };
    for (const Case& c : cases) {
        VQSReal variable(7.0);
        VQSObject* source = c.source.Make();
        const TZKError error = variable.Assign(&context_, source);
        EXPECT_STREQ(error, c.error) << "case " << (&c - cases);
        EXPECT_EQ(variable.GetValue(), c.expected) << "case " << (&c - cases);
        if (error != nullptr) delete source;
    }
}

TEST_F(RealTest, AssignmentGivesTheSourceToThePool) {
    VQSReal variable;
    auto* source = new VQSReal(1.5);
    ASSERT_EQ(variable.Assign(&context_, source), nullptr);
    // Getting the same address back shows that Assign put the consumed source into the pool.
    // Taking it out makes the test its owner again, hence the delete.
    EXPECT_EQ(context_.AllocateObject(kQSTypeReal), source);
    delete source;
}

TEST_F(RealTest, UnaryCodes) {
    VQSReal value(2.5);
    EXPECT_EQ(value.UnaryOperate(&context_, kQSUnaryPlus), nullptr);
    EXPECT_EQ(value.GetValue(), 2.5);
    EXPECT_EQ(value.UnaryOperate(&context_, kQSUnaryNegate), nullptr);
    EXPECT_EQ(value.GetValue(), -2.5);
    for (const std::int32_t code : {2, 3, 4, -1}) {
        EXPECT_STREQ(value.UnaryOperate(&context_, code), "定義されていない Real 型の単項演算子です。");
        EXPECT_EQ(value.GetValue(), -2.5);
    }
    VQSReal zero(0.0);
    ASSERT_EQ(zero.UnaryOperate(&context_, kQSUnaryNegate), nullptr);
    // -0.0 == 0.0 holds, so only the sign bit shows that zero was really negated; computing 0.0 -
    // x would give +0.0 and fail here.
    EXPECT_TRUE(std::signbit(zero.GetValue()));
}

TEST_F(RealTest, BinaryCodes) {
    struct Case {
        double left;
        std::int32_t code;
        Operand right;
        double expected;
        const char* error;
    };
    // Integer and text operands become doubles first, so 1.5 - "0.5" is 1.0. Division by zero is
    // not an error: it gives an infinity, or NaN for 0/0. Refused codes and operands leave the
    // left value at 1.5.
    const Case cases[] = {
        {1.5, kQSBinaryAdd, R(1.0), 2.5, nullptr},
        {1.5, kQSBinarySubtract, S(u"0.5"), 1.0, nullptr},
        {1.5, kQSBinaryMultiply, I(2), 3.0, nullptr},
        {1.0, kQSBinaryDivide, R(4.0), 0.25, nullptr},
        {1.0, kQSBinaryDivide, R(0.0), kInfinity, nullptr},
        {-1.0, kQSBinaryDivide, I(0), -kInfinity, nullptr},
        {0.0, kQSBinaryDivide, R(0.0), kNaN, nullptr},
        {1.5, kQSBinaryModulo, R(1.0), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryAnd, I(1), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryOr, I(1), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryXor, I(1), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryLogicalAnd, I(1), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryLogicalOr, I(1), 1.5, kUndefinedOperation},
        {1.5, 10, R(1.0), 1.5, kUndefinedOperation},
        {1.5, kQSBinaryAdd, Other(), 1.5, kUnknownConversion},
        {1.5, kQSBinaryAdd, File(), 1.5, kUnknownConversion},
        {1.5, kQSBinaryAdd, Nothing(), 1.5, kMissing},
    };
    for (const Case& c : cases) {
        VQSReal left(c.left);
        VQSObject* right = c.right.Make();
        const TZKError error = left.BinaryOperate(&context_, c.code, right);
        EXPECT_STREQ(error, c.error) << "case " << (&c - cases);
        EXPECT_TRUE(SameReal(left.GetValue(), c.expected))
            << "case " << (&c - cases) << ": " << left.GetValue();
        // A real keeps the result in itself, so there is no separate result object to collect,
        // even after an error.
        EXPECT_EQ(left.GetOperationResult(), nullptr);
        if (error != nullptr) delete right;
    }
}

TEST_F(RealTest, ComparisonsFollowIeeeRules) {
    // A marker that is neither -1 nor 0, the two answers Compare writes, so that a result left
    // untouched can be told from false.
    constexpr std::int32_t kUnwritten = 77;
    struct Case {
        double left;
        std::int32_t code;
        Operand right;
        std::int32_t expected;
        const char* error;
    };
    // True is -1 and false is 0. NaN makes each comparison false except not-equal. Code 6 returns
    // no error but leaves the result unwritten, so a caller has to initialise it.
    const Case cases[] = {
        {1.0, kQSCompareLess, R(2.0), -1, nullptr},
        {2.0, kQSCompareLessEqual, I(2), -1, nullptr},
        {2.5, kQSCompareGreater, S(u"2.25"), -1, nullptr},
        {2.0, kQSCompareGreaterEqual, R(2.5), 0, nullptr},
        {-0.0, kQSCompareEqual, R(0.0), -1, nullptr},
        {kNaN, kQSCompareNotEqual, R(kNaN), -1, nullptr},
        {kNaN, kQSCompareEqual, R(kNaN), 0, nullptr},
        {kNaN, kQSCompareLess, I(1), 0, nullptr},
        {kNaN, kQSCompareLessEqual, I(1), 0, nullptr},
        {kNaN, kQSCompareGreater, I(1), 0, nullptr},
        {kNaN, kQSCompareGreaterEqual, I(1), 0, nullptr},
        {1.0, 6, R(1.0), kUnwritten, nullptr},
        {1.0, kQSCompareEqual, Other(), kUnwritten, kUnknownConversion},
    };
    for (const Case& c : cases) {
        VQSReal left(c.left);
        std::unique_ptr<VQSObject> right(c.right.Make());
        std::int32_t result = kUnwritten;
        EXPECT_STREQ(left.Compare(&context_, &result, c.code, right.get()), c.error)
            << "case " << (&c - cases);
        EXPECT_EQ(result, c.expected) << "case " << (&c - cases);
    }
}

TEST_F(RealTest, MembersPushANewRealAndLeaveTheValue) {
    struct Case {
        double value;
        const char16_t* member;
        std::vector<double> arguments;
        double expected;
    };
    // With an argument, Log takes it as the base, so 8 to base 2 is 3; without one it is the
    // natural logarithm. Pi multiplies the value by the constant. Values outside a function's
    // domain give NaN or infinity, not an error.
    const Case cases[] = {
        {1.0, u"Pi", {}, 3.14159265359},  // the language's decimal, not the exact pi
        {2.0, u"Pi", {}, 2.0 * 3.14159265359},
        {-2.0, u"Abs", {}, 2.0},
        {100.0, u"Log", {}, std::log(100.0)},
        {100.0, u"Log", {10.0}, 2.0},
        {8.0, u"Log", {2.0}, 3.0},
        {0.0, u"Log", {}, -kInfinity},
        {-1.0, u"Log", {}, kNaN},
        {2.0, u"Power", {10.0}, 1024.0},
        {9.0, u"Power", {0.5}, 3.0},
        {2.25, u"Sqrt", {}, 1.5},
        {-1.0, u"Sqrt", {}, kNaN},
        {0.5, u"Sin", {}, std::sin(0.5)},
        {0.5, u"Cos", {}, std::cos(0.5)},
        {0.5, u"Tan", {}, std::tan(0.5)},
        {1.0, u"ASin", {}, std::numbers::pi / 2},
        {-1.0, u"ACos", {}, std::numbers::pi},
        {2.0, u"ASin", {}, kNaN},
        {1.0, u"ATan", {}, std::numbers::pi / 4},
        {0.0, u"ATan", {-1.0}, std::numbers::pi},  // the value is y: atan2 picks the quadrant
        {-1.0, u"ATan", {-1.0}, -3 * std::numbers::pi / 4},
    };
    for (const Case& c : cases) {
        VQSReal value(c.value);
        std::vector<VQSObject*> arguments;
        for (const double argument : c.arguments) arguments.push_back(new VQSReal(argument));
        const MemberCall call = CallMember(context_, value, c.member, arguments);
        const auto index = &c - cases;
        ASSERT_EQ(call.error, nullptr) << "case " << index;
        ASSERT_NE(call.Real(), nullptr) << "case " << index;
        EXPECT_TRUE(NearReal(call.Real()->GetValue(), c.expected))
            << "case " << index << ": " << call.Real()->GetValue() << " != " << c.expected;
        EXPECT_EQ(value.GetValue(), c.value);
    }
}

TEST_F(RealTest, ArgumentSlotsWithoutAValueTakeTheirDefaults) {
    // A slot that is present but null differs from no argument at all: Log of 100 gives 2 here,
    // whereas without an argument it is the natural logarithm, about 4.605.
    const struct {
        double value;
        const char16_t* member;
        double expected;
    } cases[] = {
        {100.0, u"Log", 2.0},                  // base 10
        {3.0, u"Power", 3.0},                  // exponent 1
        {1.0, u"ATan", std::numbers::pi / 4},  // x 1
    };
    for (const auto& c : cases) {
        VQSReal value(c.value);
        const MemberCall call = CallMember(context_, value, c.member, {nullptr});
        ASSERT_EQ(call.error, nullptr);
        ASSERT_NE(call.Real(), nullptr);
        EXPECT_DOUBLE_EQ(call.Real()->GetValue(), c.expected);
    }
}

TEST_F(RealTest, MemberArgumentsAreChecked) {
    constexpr const char* kCount = "関数の引数の数が一致しません。";
    VQSReal value(2.0);
    // Pi and Sqrt take no argument, Power exactly one, Log and ATan none or one; each row is one
    // step outside its member's range.
    const struct {
        const char16_t* member;
        std::size_t count;
        const char* error;
    } cases[] = {
        {u"Pi", 1, kCount},    {u"Sqrt", 1, kCount}, {u"Power", 0, kCount},
        {u"Power", 2, kCount}, {u"Log", 2, kCount},  {u"ATan", 2, kCount},
    };
    for (const auto& c : cases) {
        std::vector<VQSObject*> arguments;
        for (std::size_t i = 0; i < c.count; ++i) arguments.push_back(new VQSReal(1.0));
        const MemberCall call = CallMember(context_, value, c.member, arguments);
        EXPECT_STREQ(call.error, c.error);
        EXPECT_EQ(call.result.get(), nullptr);
    }
    // Member arguments are not converted as operands are: text is accepted on the right of an
    // operator but refused here.
    const MemberCall call = CallMember(context_, value, u"Power", {new VQSString(u"2")});
    EXPECT_STREQ(call.error, "実数型引数に不正な型のオブジェクトが渡されました。");

    std::int32_t number = 0;
    // Names are matched with their case, so pi does not find Pi. A failed lookup sets the number
    // to -1, which CallMemberFunction refuses in turn.
    EXPECT_STREQ(value.GetMemberFunctionIndex(&context_, &number, u"pi"),
                 "定義されていないメンバ関数を呼び出しています。");
    EXPECT_EQ(number, -1);
    VQSElementArray none;
    for (const std::int32_t bad : {-1, 11}) {
        EXPECT_STREQ(value.CallMemberFunction(&context_, bad, &none),
                     "不正なメンバ関数を呼び出そうとしています。");
    }
}

TEST_F(RealTest, DumpTextHasUpToNineDecimals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{2.5, "2.5"}, {-0.25, "-0.25"}, {1.0 / 3.0, "0.333333333"}};
    for (const auto& c : cases) {
        VQSReal value(c.value);
        EXPECT_EQ(DumpText(value), c.text);
    }
}

TEST_F(RealTest, SaveRecordIsTheDoubleLittleEndian) {
    VQSReal saved(1.0);
    LimitedFile sink(8);
    ASSERT_EQ(saved.Save(&sink, &context_), nullptr);
    // 1.0 has the bits 0x3FF0000000000000, so F0 3F come last. The explicit length is needed
    // because the literal would otherwise end at its first zero byte.
    EXPECT_EQ(sink.Written(), std::string("\0\0\0\0\0\0\xF0\x3F", 8));

    for (const double value : {-0.0, kInfinity, 1e-310, std::bit_cast<double>(0x7FF8000000000123ULL)}) {
        VQSReal original(value);
        LimitedFile out(8);
        ASSERT_EQ(original.Save(&out, &context_), nullptr);
        LimitedFile in(0, out.Written());
        VQSReal loaded;
        ASSERT_EQ(loaded.Load(&in, &context_), nullptr);
        // Compared as bits because == treats -0.0 as 0.0 and NaN as unequal to itself. The NaN's
        // payload bits must survive too.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded.GetValue()), std::bit_cast<std::uint64_t>(value));
    }
}

TEST_F(RealTest, ShortRecordsFailAndLoseNothing) {
    VQSReal saved(1.0);
    // The same length limits the room for writing and the bytes for reading, from an empty file to
    // one byte short. A failed Load must leave the old 4.5 whole.
    for (std::uint32_t length = 0; length < 8; ++length) {
        LimitedFile sink(length);
        EXPECT_STREQ(saved.Save(&sink, &context_), "実数値の書き出しに失敗しました。") << length;
        LimitedFile source(0, std::string("\0\0\0\0\0\0\xF0\x3F", length));
        VQSReal loaded(4.5);
        EXPECT_STREQ(loaded.Load(&source, &context_), "実数値の読み込みに失敗しました。") << length;
        EXPECT_EQ(loaded.GetValue(), 4.5) << length;
    }
}

}  // namespace
