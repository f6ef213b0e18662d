/*
 * Exercises the script Integer's operators, conversions and storage directly on the object,
 * without running script code. Operands are described in tables and built by Make for each case.
 * Assign and BinaryOperate consume an operand they accept and leave a refused one to the caller,
 * while Compare never takes its operand, and the tests' deletes follow that rule. An operation
 * either changes the Integer in place or, with a Real operand, leaves it alone and hands out a
 * separate result through TakeOperationResult. True is -1 and false is 0 throughout.
 */
#include "script/runtime/values/qs_integer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "number_test_support.h"

using namespace number_test;

namespace {

// The line break at the end belongs to the message, and EXPECT_STREQ compares it too.
constexpr const char* kZeroDivision = "零除算エラー。\n";
// Assign and BinaryOperate report the same text when there is no operand.
constexpr const char* kMissing = "代入元オブジェクトが存在しません。";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class IntegerTest : public testing::Test {
protected:
    // Operates on a temporary as the binary instruction does; the caller deletes a refused operand.
    struct Outcome {
        TZKError error;
        std::int64_t value;
        // Holds an object only when the operation produced a separate result; integer arithmetic
        // leaves it null.
        std::unique_ptr<VQSObject> result;
    };
    // Runs one operation on a local target and gathers all that it left behind, so that a table
    // row can check the error, the value and the separate result together.
    Outcome Operate(std::int64_t left, std::uint64_t mask, std::int32_t code, const Operand& right) {
        VQSInteger target(left, mask);
        VQSObject* operand = right.Make();
        Outcome outcome{target.BinaryOperate(&context_, code, operand), 0, nullptr};
        // An accepted operand has already been consumed by the target, so deleting it in that case
        // would free it twice.
        if (outcome.error != nullptr) delete operand;
        outcome.value = target.GetValue();
        // The outcome takes ownership of the result, which therefore outlives the local target.
        outcome.result.reset(target.TakeOperationResult());
        return outcome;
    }

    VQSContext context_;
};

// The signed widths keep the sign and the bits below the width's top bit. For Int8, 200 is
// 11001000 in binary and keeps its low seven bits, 72; 128 keeps none and becomes 0; -200 becomes
// -72. This is not the wraparound of a C++ cast, which would turn 200 into -56. Unsigned widths
// keep just the low bits, so -1 becomes 255.
TEST_F(IntegerTest, AssignmentStoresThroughTheWidthMask) {
    struct Case {
        std::uint64_t mask;
        Operand source;
        std::int64_t expected;
    };
    // Reals and strings lose their fraction differently: a Real is rounded, so 3.5 gives 4, while
    // the text 2.9 is cut to 2. Text that does not start with a number counts as 0 and is no
    // error. The width is applied after the conversion, as with the text 200, which an Int8 stores
    // as 72.
    const Case cases[] = {
        {kInt8, I(200), 72},
        {kInt8, I(-200), -72},
        {kInt8, I(128), 0},
        {kInt8, I(-128), -128},
        {kInt8, I(127), 127},
        {kInt16, I(40000), 7232},
        {kInt32, I(2147483648LL), 0},
        {kInt32, I(-2147483649LL), -1},
        {kUint8, I(-1), 255},
        {kUint8, I(256), 0},
        {kUint32, I(-1), 4294967295LL},
        {kFull, I(INT64_MIN), INT64_MIN},
        // Reals round to the nearest integer, ties to even.
        {kInt8, R(1.5), 2},
        {kInt8, R(2.5), 2},
        {kInt8, R(-2.5), -2},
        {kInt8, R(3.5), 4},
        {kFull, R(-0.5), 0},
        {kFull, R(9223372036854774784.0), 9223372036854774784LL},
        // Out of range and NaN give the most negative value.
        {kFull, R(1e30), INT64_MIN},
        {kFull, R(-1e30), INT64_MIN},
        {kFull, R(9223372036854775808.0), INT64_MIN},
        {kFull, R(-9223372036854775808.0), INT64_MIN},
        {kFull, R(kInfinity), INT64_MIN},
        {kFull, R(kNaN), INT64_MIN},
        // Strings are read as script numbers.
        {kFull, S(u"0FFH"), 255},
        {kFull, S(u"777O"), 511},
        {kFull, S(u"101B"), 5},
        {kFull, S(u"-12"), -12},
        {kFull, S(u"12x"), 12},
        {kFull, S(u"2.9"), 2},
        {kFull, S(u""), 0},
        {kFull, S(u"abc"), 0},
        {kInt8, S(u"200"), 72},
    };
    for (const Case& c : cases) {
        // The start value 99 is no row's expected value, so an assignment that stores nothing is
        // noticed.
        VQSInteger variable(99, c.mask);
        VQSObject* source = c.source.Make();
        ASSERT_EQ(variable.Assign(&context_, source), nullptr);
        EXPECT_EQ(variable.GetValue(), c.expected) << "case " << (&c - cases);
        // Assignment changes the value and never the variable's own width.
        EXPECT_EQ(variable.GetMask(), c.mask);
    }
}

TEST_F(IntegerTest, AssignmentRefusesWhatItCannotConvert) {
    const struct {
        Operand source;
        const char* error;
    } cases[] = {
        {Other(), "定義されていない Integer 型への代入操作です。"},
        {Nothing(), kMissing},
    };
    for (const auto& c : cases) {
        VQSInteger variable(99, kInt8);
        VQSObject* source = c.source.Make();
        EXPECT_STREQ(variable.Assign(&context_, source), c.error);
        EXPECT_EQ(variable.GetValue(), 99);
        // The refused source still belongs to the test. Where there is no operand the pointer is
        // null, which delete accepts.
        delete source;
    }
}

// Shows where a consumed operand goes: the context hands the very same object out at the next
// request for an Integer.
TEST_F(IntegerTest, ConsumedOperandsGoBackToThePool) {
    VQSInteger variable(0);
    auto* source = new VQSInteger(5);
    ASSERT_EQ(variable.Assign(&context_, source), nullptr);
    VQSObject* pooled = context_.AllocateObject(kQSTypeInteger);
    EXPECT_EQ(pooled, source);
    ASSERT_EQ(variable.BinaryOperate(&context_, kQSBinaryAdd, pooled), nullptr);
    // This request also takes the object out of the pool again. Without it the delete below would
    // free an object that the pool still holds.
    EXPECT_EQ(context_.AllocateObject(kQSTypeInteger), source);
    delete source;
}

// The reference is consumed, not the Integer it points to: 10 + 5 changes the left side to 15, and
// the target keeps its 5.
TEST_F(IntegerTest, OperandsAreFollowedThroughReferences) {
    VQSInteger target(5);
    auto* reference = new VQSReference;
    reference->LinkTarget(&target, &context_);
    VQSInteger left(10);
    ASSERT_EQ(left.BinaryOperate(&context_, kQSBinaryAdd, reference), nullptr);
    EXPECT_EQ(left.GetValue(), 15);
    EXPECT_EQ(target.GetValue(), 5);
    // The reference must unlink itself on its way to the pool, or the target would go on listing a
    // referrer that is no longer in use.
    EXPECT_EQ(target.GetFirstReferrer(), nullptr);  // the pooled reference let go of it
}

// Arithmetic wraps at 64 bits without an error: 2^32 times 2^32 + 1 is 2^64 + 2^32, of which 2^32
// remains. Division cuts toward zero and the remainder takes the sign of the left side, so -7 by 2
// gives -3 and -1.
TEST_F(IntegerTest, BinaryCodesWithEdgeValues) {
    struct Case {
        std::int64_t left;
        std::uint64_t mask;
        std::int32_t code;
        Operand right;
        std::int64_t expected;
        const char* error;
    };
    // INT64_MIN divided by -1 does not fit in 64 bits and is undefined in C++, so it needs its own
    // answer: the quotient is INT64_MIN and the remainder 0. A text that reads as 0 is a zero
    // divisor like the number. Logical results are -1 or 0 before the width is applied, which is
    // why a Uint8 shows true as 255.
    const Case cases[] = {
        {INT64_MAX, kFull, kQSBinaryAdd, I(1), INT64_MIN, nullptr},
        {INT64_MIN, kFull, kQSBinarySubtract, I(1), INT64_MAX, nullptr},
        {INT64_MIN, kFull, kQSBinaryMultiply, I(-1), INT64_MIN, nullptr},
        {0x100000000LL, kFull, kQSBinaryMultiply, I(0x100000001LL), 0x100000000LL, nullptr},
        {-7, kFull, kQSBinaryDivide, I(2), -3, nullptr},
        {7, kFull, kQSBinaryDivide, I(-2), -3, nullptr},
        {INT64_MIN, kFull, kQSBinaryDivide, I(-1), INT64_MIN, nullptr},
        {INT64_MIN, kFull, kQSBinaryDivide, I(2), INT64_MIN / 2, nullptr},
        {7, kFull, kQSBinaryDivide, I(0), 7, kZeroDivision},
        {7, kFull, kQSBinaryDivide, S(u"0"), 7, kZeroDivision},
        {-7, kFull, kQSBinaryModulo, I(2), -1, nullptr},
        {7, kFull, kQSBinaryModulo, I(-2), 1, nullptr},
        {INT64_MIN, kFull, kQSBinaryModulo, I(-1), 0, nullptr},
        {7, kFull, kQSBinaryModulo, I(0), 7, kZeroDivision},
        {0b1100, kFull, kQSBinaryAnd, I(0b1010), 0b1000, nullptr},
        {0b1100, kFull, kQSBinaryOr, I(0b1010), 0b1110, nullptr},
        {0b1100, kFull, kQSBinaryXor, I(0b1010), 0b0110, nullptr},
        {5, kFull, kQSBinaryLogicalAnd, I(3), -1, nullptr},
        {5, kFull, kQSBinaryLogicalAnd, I(0), 0, nullptr},
        {0, kFull, kQSBinaryLogicalOr, I(0), 0, nullptr},
        {0, kFull, kQSBinaryLogicalOr, I(7), -1, nullptr},
        // A String is true when it is not empty; its text is not read as a number.
        {5, kFull, kQSBinaryLogicalAnd, S(u""), 0, nullptr},
        {0, kFull, kQSBinaryLogicalOr, S(u"a"), -1, nullptr},
        {0, kFull, kQSBinaryLogicalOr, S(u"0"), -1, nullptr},
        // Other codes read the String as a number.
        {10, kFull, kQSBinaryAdd, S(u"0FFH"), 265, nullptr},
        {10, kFull, kQSBinaryMultiply, S(u"-3"), -30, nullptr},
        {10, kFull, kQSBinaryAdd, S(u"2.9"), 12, nullptr},
        // Results go through the mask.
        {0, kUint8, kQSBinarySubtract, I(1), 255, nullptr},
        {100, kInt8, kQSBinaryAdd, I(100), 72, nullptr},
        {1, kUint8, kQSBinaryLogicalAnd, I(1), 255, nullptr},
        // Refusals leave the value.
        {7, kFull, 10, I(1), 7, "未定義の二項演算子です。"},
        {7, kFull, -1, I(1), 7, "未定義の二項演算子です。"},
        {7, kFull, kQSBinaryAdd, Other(), 7, "定義されていない Integer 型への変換操作です。"},
        {7, kFull, kQSBinaryLogicalOr, Other(), 7, "定義されていない Integer 型への変換操作です。"},
        {7, kFull, kQSBinaryAdd, Nothing(), 7, kMissing},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Operate(c.left, c.mask, c.code, c.right);
        const auto index = &c - cases;
        EXPECT_STREQ(outcome.error, c.error) << "case " << index;
        EXPECT_EQ(outcome.value, c.expected) << "case " << index;
        // With these operands the outcome is stored in the Integer itself, so there must be no
        // separate result, whether the call succeeds or fails.
        EXPECT_EQ(outcome.result.get(), nullptr) << "case " << index;
    }
}

TEST_F(IntegerTest, ARealOperandMakesTheResultAReal) {
    struct Case {
        std::int64_t left;
        std::int32_t code;
        double right;
        double expected;
    };
    const Case cases[] = {
        {3, kQSBinaryAdd, 1.5, 4.5},          {3, kQSBinarySubtract, 0.5, 2.5},
        {3, kQSBinaryMultiply, 1.5, 4.5},     {7, kQSBinaryDivide, 2.0, 3.5},
        {1, kQSBinaryDivide, 0.0, kInfinity},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Operate(c.left, kFull, c.code, R(c.right));
        ASSERT_EQ(outcome.error, nullptr);
        EXPECT_EQ(outcome.value, c.left);  // the Integer itself is unchanged
        ASSERT_NE(outcome.result.get(), nullptr);
        // The type is asserted first because the cast on the next line does not check it.
        ASSERT_EQ(outcome.result->GetTypeTag(), kQSTypeReal);
        EXPECT_EQ(static_cast<VQSReal*>(outcome.result.get())->GetValue(), c.expected);
    }
    // Remainder, bitwise and logical codes have no Real form. They are refused without rounding
    // the operand, and the Integer keeps its 3.
    for (const std::int32_t code : {kQSBinaryModulo, kQSBinaryAnd, kQSBinaryLogicalOr}) {
        const Outcome outcome = Operate(3, kFull, code, R(1.5));
        EXPECT_STREQ(outcome.error, "定義されていない Real 型の演算です。");
        EXPECT_EQ(outcome.value, 3);
        EXPECT_EQ(outcome.result.get(), nullptr);
    }
}

// Follows a compound assignment in two steps: BinaryOperate makes a Real and leaves the variable
// alone, then Assign rounds that Real into the variable. Ties go to even, so 1 + 1.5 = 2.5 gives 2
// and 2 + 1.5 = 3.5 gives 4.
TEST_F(IntegerTest, CompoundAssignmentOfARealRoundsBackIntoTheVariable) {
    const struct {
        std::int64_t start;
        double added;
        std::int64_t expected;
    } cases[] = {{1, 1.5, 2}, {2, 1.5, 4}, {126, 1.5, 0}};  // 127.5 rounds to 128, which Int8 keeps as 0
    for (const auto& c : cases) {
        VQSInteger variable(c.start, kInt8);
        ASSERT_EQ(variable.BinaryOperate(&context_, kQSBinaryAdd, new VQSReal(c.added)), nullptr);
        VQSObject* result = variable.TakeOperationResult();
        ASSERT_NE(result, nullptr);
        // Assign consumes the result taken above, so nothing is left to delete.
        ASSERT_EQ(variable.Assign(&context_, result), nullptr);
        EXPECT_EQ(variable.GetValue(), c.expected);
    }
}

TEST_F(IntegerTest, UnaryCodes) {
    struct Case {
        std::int64_t value;
        std::uint64_t mask;
        std::int32_t code;
        std::int64_t expected;
        const char* error;
    };
    // Negating INT64_MIN wraps back to itself. Any nonzero value is true, so the logical not of 7
    // and of -1 is 0. The width applies to unary results too: -1 in a Uint8 is 255. Codes 4 and -1
    // are refused and leave the value.
    const Case cases[] = {
        {5, kFull, kQSUnaryPlus, 5, nullptr},
        {5, kFull, kQSUnaryNegate, -5, nullptr},
        {INT64_MIN, kFull, kQSUnaryNegate, INT64_MIN, nullptr},
        {0x0F, kFull, kQSUnaryNot, ~0x0FLL, nullptr},
        {0, kFull, kQSUnaryLogicalNot, -1, nullptr},
        {7, kFull, kQSUnaryLogicalNot, 0, nullptr},
        {-1, kFull, kQSUnaryLogicalNot, 0, nullptr},
        {1, kUint8, kQSUnaryNegate, 255, nullptr},
        {0, kUint8, kQSUnaryLogicalNot, 255, nullptr},
        {5, kFull, 4, 5, "Integer 型に未定義の単項演算子です。"},
        {5, kFull, -1, 5, "Integer 型に未定義の単項演算子です。"},
    };
    for (const Case& c : cases) {
        VQSInteger value(c.value, c.mask);
        EXPECT_STREQ(value.UnaryOperate(&context_, c.code), c.error) << "case " << (&c - cases);
        EXPECT_EQ(value.GetValue(), c.expected) << "case " << (&c - cases);
    }
}

TEST_F(IntegerTest, ComparisonsAgainstIntegerRealAndString) {
    // Neither true (-1) nor false (0), so a result that Compare did not write can be told apart
    // from an answer.
    constexpr std::int32_t kUnwritten = 77;
    struct Case {
        std::int64_t left;
        std::int32_t code;
        Operand right;
        std::int32_t expected;
        const char* error;
    };
    // NaN is unequal to everything, so not-equal alone holds against it. Text is read as a number
    // first, which makes 0 equal to "x". The unknown code 6 reports no error yet leaves the result
    // unwritten, so a caller cannot rely on the error alone.
    const Case cases[] = {
        {-1, kQSCompareLess, I(1), -1, nullptr},
        {INT64_MIN, kQSCompareLess, I(INT64_MAX), -1, nullptr},
        {5, kQSCompareNotEqual, I(5), 0, nullptr},
        {5, kQSCompareEqual, I(5), -1, nullptr},
        {5, kQSCompareLessEqual, I(5), -1, nullptr},
        {5, kQSCompareGreater, I(5), 0, nullptr},
        {5, kQSCompareGreaterEqual, I(5), -1, nullptr},
        {3, kQSCompareEqual, R(3.0), -1, nullptr},
        {3, kQSCompareLess, R(3.5), -1, nullptr},
        // Against a Real both sides are doubles: 2^53 + 1 becomes 2^53.
        {9007199254740993LL, kQSCompareEqual, R(9007199254740992.0), -1, nullptr},
        {1, kQSCompareNotEqual, R(kNaN), -1, nullptr},
        {1, kQSCompareEqual, R(kNaN), 0, nullptr},
        {1, kQSCompareLess, R(kNaN), 0, nullptr},
        {1, kQSCompareGreaterEqual, R(kNaN), 0, nullptr},
        {12, kQSCompareEqual, S(u"12"), -1, nullptr},
        {255, kQSCompareEqual, S(u"0FFH"), -1, nullptr},
        {12, kQSCompareLess, S(u"13"), -1, nullptr},
        {0, kQSCompareEqual, S(u"x"), -1, nullptr},
        {5, 6, I(5), kUnwritten, nullptr},
        {5, kQSCompareEqual, Other(), kUnwritten, "定義されていない Integer 型への変換です。"},
    };
    for (const Case& c : cases) {
        VQSInteger left(c.left);
        // Compare does not consume the right side, on success or failure, so the test keeps
        // ownership here.
        std::unique_ptr<VQSObject> right(c.right.Make());
        std::int32_t result = kUnwritten;
        EXPECT_STREQ(left.Compare(&context_, &result, c.code, right.get()), c.error)
            << "case " << (&c - cases);
        EXPECT_EQ(result, c.expected) << "case " << (&c - cases);
    }
}

TEST_F(IntegerTest, AFileCountsAsItsPositionExceptInComparisons) {
    VQSInteger variable(7, kUint8);
    auto* file = new FileStandIn(0x1234);
    ASSERT_EQ(variable.Assign(&context_, file), nullptr);  // without the File's layer: no file open
    EXPECT_EQ(variable.GetValue(), 0);

    // The reader is set on the class, so it serves every Integer from here on. The position 0x1234
    // now reaches the Uint8 variable, which keeps the low byte 0x34; before, the File counted as
    // 0.
    VQSInteger::SetFilePositionReader(&FileStandIn::ReadPosition);
    file = new FileStandIn(0x1234);
    ASSERT_EQ(variable.Assign(&context_, file), nullptr);
    EXPECT_EQ(variable.GetValue(), 0x34);

    VQSInteger sum(1);
    ASSERT_EQ(sum.BinaryOperate(&context_, kQSBinaryAdd, new FileStandIn(41)), nullptr);
    EXPECT_EQ(sum.GetValue(), 42);
    // The logical code uses the position as well: 42 is true but position 0 is false, so the
    // outcome is 0.
    ASSERT_EQ(sum.BinaryOperate(&context_, kQSBinaryLogicalAnd, new FileStandIn(0)), nullptr);
    EXPECT_EQ(sum.GetValue(), 0);

    // This one can live on the stack because Compare does not consume its operand.
    FileStandIn same(42);
    std::int32_t result = 0;
    EXPECT_STREQ(sum.Compare(&context_, &result, kQSCompareEqual, &same),
                 "定義されていない Integer 型への変換です。");
    // The setting outlasts this test, so it is cleared for the tests that run later in the same
    // process.
    VQSInteger::SetFilePositionReader(nullptr);
}

// The copy keeps the number -72 but may hold any 64-bit value from then on. A caller that needs
// the width must set it again.
TEST_F(IntegerTest, DuplicateDropsTheWidth) {
    VQSInteger variable(-72, kInt8);
    std::unique_ptr<VQSObject> copy(variable.Duplicate());
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeInteger);
    EXPECT_EQ(static_cast<VQSInteger*>(copy.get())->GetValue(), -72);
    EXPECT_EQ(static_cast<VQSInteger*>(copy.get())->GetMask(), kFull);
}

// Both 65536 and -65536 are still decimal. Beyond them the text is a 0, the digits of the 64-bit
// pattern without padding, and H: 65537 is 10001 in hexadecimal and gives 010001H. Negative
// numbers show all sixteen digits.
TEST_F(IntegerTest, DumpTextIsDecimalNearZeroAndHexadecimalBeyond) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {65536, "65536"},
        {-65536, "-65536"},
        {65537, "010001H"},
        {-65537, "0FFFFFFFFFFFEFFFFH"},
        {-100000, "0FFFFFFFFFFFE7960H"},
        {INT64_MIN, "08000000000000000H"},
        {INT64_MAX, "07FFFFFFFFFFFFFFFH"},
    };
    for (const auto& c : cases) {
        VQSInteger value(c.value);
        EXPECT_EQ(DumpText(value), c.text);
    }
}

TEST_F(IntegerTest, SaveRecordIsValueThenMaskLittleEndian) {
    VQSInteger saved(0x0102030405060708LL, kFull);
    // SetMask does not cut the value already held, which leaves a value wider than its mask for
    // the record to carry.
    saved.SetMask(0xFF);
    LimitedFile file(16);
    ASSERT_EQ(saved.Save(&file, &context_), nullptr);
    // The length is given because the mask's upper bytes are zero, and a plain C string would end
    // at the first of them.
    const std::string expected("\x08\x07\x06\x05\x04\x03\x02\x01\xFF\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(file.Written(), expected);

    // Load keeps both fields as they were written, even a value outside its mask.
    LimitedFile source(0, expected);
    VQSInteger loaded;
    ASSERT_EQ(loaded.Load(&source, &context_), nullptr);
    EXPECT_EQ(loaded.GetValue(), 0x0102030405060708LL);
    EXPECT_EQ(loaded.GetMask(), 0xFFu);
}

TEST_F(IntegerTest, RoundTripKeepsValueAndMask) {
    const struct {
        std::int64_t value;
        std::uint64_t mask;
    } cases[] = {{-72, kInt8}, {255, kUint8}, {INT64_MIN, kFull}, {4294967295LL, kUint32}};
    for (const auto& c : cases) {
        VQSInteger saved(c.value, c.mask);
        LimitedFile sink(16);
        ASSERT_EQ(saved.Save(&sink, &context_), nullptr);
        LimitedFile source(0, sink.Written());
        VQSInteger loaded;
        ASSERT_EQ(loaded.Load(&source, &context_), nullptr);
        EXPECT_EQ(loaded.GetValue(), c.value);
        EXPECT_EQ(loaded.GetMask(), c.mask);
        // Comparison looks at the numbers, so it complements the direct checks of value and mask;
        // true arrives as -1.
        std::int32_t equal = 0;
        EXPECT_EQ(loaded.Compare(&context_, &equal, kQSCompareEqual, &saved), nullptr);
        EXPECT_EQ(equal, -1);
    }
}

// Tries every length from 0 to 15 bytes. From 8 on, the value is complete and just the mask is cut
// short, and Load must still change neither field, so it may store nothing until both have been
// read.
TEST_F(IntegerTest, ShortRecordsFailAndLoseNothing) {
    VQSInteger saved(-72, kInt8);
    LimitedFile full(16);
    ASSERT_EQ(saved.Save(&full, &context_), nullptr);
    for (std::uint32_t length = 0; length < 16; ++length) {
        LimitedFile sink(length);
        EXPECT_STREQ(saved.Save(&sink, &context_), "整数値の保存に失敗しました。") << length;

        LimitedFile source(0, full.Written().substr(0, length));
        // Value and mask both differ from the saved -72 and Int8, so a partial load would show in
        // either check.
        VQSInteger loaded(33, kUint8);
        EXPECT_STREQ(loaded.Load(&source, &context_), "整数値の読み込みに失敗しました。") << length;
        EXPECT_EQ(loaded.GetValue(), 33) << length;
        EXPECT_EQ(loaded.GetMask(), kUint8) << length;
    }
}

}  // namespace
