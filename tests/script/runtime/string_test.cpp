/*
 * Checks the script String value through its public calls: operators, comparison, assignment,
 * duplication, reading from file objects, saving, loading and dumping. Most tests walk a table of
 * cases, build a fresh String and an operand for each row, make one call, then check the returned
 * error, the text left behind and, for operators, the result object. Errors come back as message
 * pointers, with null for success. Ownership runs through all of it: an operand given to
 * BinaryOperate or Assign belongs to the String once the call succeeds, and stays with the test
 * when it is refused. The file line reader is static state of VQSString, so the test that installs
 * one must also remove it.
 */
#include "script/runtime/values/qs_string.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_reference.h"
#include "text_test_support.h"

using namespace number_test;
using namespace text_test;

namespace {

// Messages are matched whole by EXPECT_STREQ, so rewording one in the String code means changing
// it here too.
constexpr const char* kUndefinedOperation = "定義されていない String 型の演算です。";
constexpr const char* kReadFailed = "文字列の読み込みに失敗しました。";

// Builds the operand a table row describes, on the heap because BinaryOperate and Assign keep it
// when they succeed. A Real is made from the integer column, so it can hold whole numbers only.
// Any letter without its own case, 'N' included, yields the reference without a target, so a
// mistyped kind would not be noticed here.
VQSObject* MakeOperand(char kind, const char16_t* text, std::int64_t integer) {
    switch (kind) {
        case 'S':
            return new VQSString(text);
        case 'I':
            return new VQSInteger(integer);
        case 'R':
            return new VQSReal(static_cast<double>(integer));
        case 'A':
            return new VQSArray;
        default:
            return new VQSReference;  // leads to nothing
    }
}

class StringTest : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so nothing left in the context carries over
    // to the next one.
    VQSContext context_;
};

TEST_F(StringTest, BinaryOperators) {
    struct Case {
        const char16_t* left;
        std::int32_t code;
        char kind;  // S String, I Integer, R Real, A Array, N a reference to nothing
        const char16_t* text;
        std::int64_t integer;
        const char* error;
        const char16_t* expected;  // the text afterwards
        std::int64_t truth;        // an Integer left in the result when not 1
    };
    // Multiplying by a negative count repeats the text and reverses it: "ab" by -2 is "abab" read
    // backwards, "baba". The count 0x20000000 would need 2 * 0x20000000 = 0x40000000 units, or
    // 0x80000000 bytes, one more than a signed 32-bit size can hold. The smallest 64-bit integer
    // has no positive counterpart, so a plain sign change cannot handle it. The logical rows keep
    // the text and put their answer, -1 for true or 0 for false, in a separate Integer; that
    // leaves 1 free to mean that no result is expected.
    const Case cases[] = {
        {u"ab", kQSBinaryAdd, 'S', u"cd", 0, nullptr, u"abcd", 1},
        {u"", kQSBinaryAdd, 'S', u"", 0, nullptr, u"", 1},
        {u"ab", kQSBinaryMultiply, 'I', nullptr, 3, nullptr, u"ababab", 1},
        {u"ab", kQSBinaryMultiply, 'I', nullptr, -2, nullptr, u"baba", 1},
        {u"ab", kQSBinaryMultiply, 'I', nullptr, 0, nullptr, u"", 1},
        {u"", kQSBinaryMultiply, 'I', nullptr, 5, nullptr, u"", 1},
        // A count whose text cannot be held fails for want of memory, saying so, and keeps the
        // text.
        {u"ab", kQSBinaryMultiply, 'I', nullptr, std::int64_t{1} << 40, "メモリ確保に失敗しました。", u"ab",
         1},
        {u"ab", kQSBinaryMultiply, 'I', nullptr, std::numeric_limits<std::int64_t>::min(),
         "メモリ確保に失敗しました。", u"ab", 1},
        {u"ab", kQSBinaryMultiply, 'I', nullptr, 0x20000000, "メモリ確保に失敗しました。", u"ab", 1},
        {u"ab", kQSBinaryLogicalAnd, 'S', u"x", 0, nullptr, u"ab", -1},
        {u"", kQSBinaryLogicalAnd, 'S', u"x", 0, nullptr, u"", 0},
        {u"ab", kQSBinaryLogicalOr, 'S', u"", 0, nullptr, u"ab", -1},
        {u"", kQSBinaryLogicalOr, 'S', u"", 0, nullptr, u"", 0},
        {u"ab", kQSBinaryLogicalAnd, 'I', nullptr, 0, nullptr, u"ab", 0},
        {u"ab", kQSBinaryLogicalAnd, 'I', nullptr, 7, nullptr, u"ab", -1},
        {u"", kQSBinaryLogicalOr, 'I', nullptr, 7, nullptr, u"", -1},
        {u"", kQSBinaryLogicalOr, 'I', nullptr, 0, nullptr, u"", 0},
        {u"ab", kQSBinaryAdd, 'I', nullptr, 1, kUndefinedOperation, u"ab", 1},
        {u"ab", kQSBinarySubtract, 'S', u"b", 0, kUndefinedOperation, u"ab", 1},
        {u"ab", kQSBinaryMultiply, 'S', u"b", 0, kUndefinedOperation, u"ab", 1},
        {u"ab", kQSBinaryMultiply, 'R', nullptr, 2, kUndefinedOperation, u"ab", 1},
        {u"ab", kQSBinaryAdd, 'A', nullptr, 0, kUndefinedOperation, u"ab", 1},
        {u"ab", kQSBinaryAdd, 'N', nullptr, 0, "代入元オブジェクトが存在しません。", u"ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " kind " << c.kind << " n " << c.integer);
        VQSString left(c.left);
        VQSObject* right = MakeOperand(c.kind, c.text, c.integer);
        const TZKError error = left.BinaryOperate(&context_, c.code, right);
        if (error != nullptr) delete right;  // a refused operand stays with the caller
        // EXPECT_STREQ takes two null pointers as equal, so this one line covers both the rows
        // that succeed and those that fail.
        EXPECT_STREQ(error, c.error);
        // Checked for refused rows as well: a failed operation must leave the left text as it was.
        EXPECT_EQ(Text(left), c.expected);
        // Taking the result hands it over to the test, and the unique_ptr frees it at the end of
        // the row.
        std::unique_ptr<VQSObject> result(left.TakeOperationResult());
        if (c.truth == 1) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            // The tag is confirmed first because the static_cast below does no checking of its
            // own.
            ASSERT_EQ(result->GetTypeTag(), kQSTypeInteger);
            EXPECT_EQ(static_cast<VQSInteger*>(result.get())->GetValue(), c.truth);
        }
    }
}

// The operand leads back to the left String, so the text being read is also the text that grows.
// An append that released or moved its buffer before copying the source would read freed memory.
// The reference is not deleted here because a successful call takes it.
TEST_F(StringTest, AppendsThroughReferenceToItself) {
    VQSString text(u"ab");
    auto* reference = new VQSReference;
    reference->LinkTarget(&text, &context_);
    ASSERT_EQ(text.BinaryOperate(&context_, kQSBinaryAdd, reference), nullptr);
    EXPECT_EQ(Text(text), u"abab");
}

TEST_F(StringTest, UnaryOperators) {
    struct Case {
        const char16_t* text;
        std::int32_t code;
        const char* error;
        const char16_t* expected;
        std::int64_t truth;  // 1: no result left
    };
    // Negation reverses the text in place, while logical not leaves the text alone and answers
    // with an Integer: -1 for an empty text, 0 for any other. A named operator that String does
    // not support and the bare code 9 are refused with the same message.
    const Case cases[] = {
        {u"abc", kQSUnaryPlus, nullptr, u"abc", 1},
        {u"abc", kQSUnaryNegate, nullptr, u"cba", 1},
        {u"", kQSUnaryNegate, nullptr, u"", 1},
        {u"", kQSUnaryLogicalNot, nullptr, u"", -1},
        {u"a", kQSUnaryLogicalNot, nullptr, u"a", 0},
        {u"abc", kQSUnaryNot, "定義されていない String 型の単項演算子です。", u"abc", 1},
        {u"abc", 9, "定義されていない String 型の単項演算子です。", u"abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        VQSString text(c.text);
        EXPECT_STREQ(text.UnaryOperate(&context_, c.code), c.error);
        EXPECT_EQ(Text(text), c.expected);
        std::unique_ptr<VQSObject> result(text.TakeOperationResult());
        if (c.truth == 1) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(static_cast<VQSInteger*>(result.get())->GetValue(), c.truth);
        }
    }
}

// Code units must be compared as unsigned 16-bit numbers. U+FF41 is 65345 and sorts after "a"
// (97); read as signed it would be -191 and sort before it. The outcome is -1 for true and 0 for
// false.
TEST_F(StringTest, ComparesCodeUnitsWithoutSign) {
    struct Case {
        std::u16string left;
        std::u16string right;
        std::int32_t code;
        std::int32_t expected;
    };
    // A text that is a prefix of the other is the lesser one, and "B" (0x42) comes before "a"
    // (0x61) because case is not folded. The rows with an embedded zero give their length, 3,
    // since a string built from the bare literal would end at the zero; they show that comparison
    // goes on past it.
    const Case cases[] = {
        {u"a", u"a", kQSCompareEqual, -1},
        {u"a", u"a", kQSCompareNotEqual, 0},
        {u"a", u"ab", kQSCompareLess, -1},
        {u"ab", u"a", kQSCompareGreater, -1},
        {u"B", u"a", kQSCompareLess, -1},
        {u"a", u"\uFF41", kQSCompareLess, -1},
        {u"\uFF41", u"a", kQSCompareGreaterEqual, -1},
        {u"ab", u"ab", kQSCompareLessEqual, -1},
        {u"b", u"ab", kQSCompareLessEqual, 0},
        {std::u16string(u"a\0b", 3), u"a", kQSCompareGreater, -1},
        {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), kQSCompareLess, -1},
        {u"", u"", kQSCompareEqual, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        VQSString left;
        VQSString right;
        // The text is set through GetText because a plain character pointer carries no length and
        // could not deliver the embedded zeros.
        left.GetText() = WideText(c.left);
        right.GetText() = WideText(c.right);
        // Starts at 5, which is neither -1 nor 0, so a comparison that wrote nothing would show
        // up.
        std::int32_t result = 5;
        ASSERT_EQ(left.Compare(&context_, &result, c.code, &right), nullptr);
        EXPECT_EQ(result, c.expected);
    }
}

// Compare only borrows its right operand, which is why these can live on the stack, unlike the
// operands of BinaryOperate and Assign.
TEST_F(StringTest, ComparisonRefusals) {
    VQSString text(u"1");
    VQSInteger one(1);
    VQSReference nothing;
    std::int32_t result = 5;
    EXPECT_STREQ(text.Compare(&context_, &result, kQSCompareEqual, &one),
                 "定義されていない String 型の比較です。");
    EXPECT_STREQ(text.Compare(&context_, &result, kQSCompareEqual, &nothing),
                 "比較元オブジェクトが存在しません。");
    EXPECT_EQ(result, 5);
    VQSString same(u"1");
    // An unknown comparison code still returns null, so a caller cannot tell from the error alone
    // whether the result was written.
    EXPECT_EQ(text.Compare(&context_, &result, 6, &same), nullptr);
    EXPECT_EQ(result, 5);  // codes above 5 write nothing
}

TEST_F(StringTest, AssignConversions) {
    struct Case {
        char kind;
        const char16_t* text;
        std::int64_t integer;
        const char* error;
        const char16_t* expected;
    };
    // Converting a Real keeps the decimal point even for whole numbers: 5 becomes "5.". The
    // smallest 64-bit integer is listed because its digits cannot be had by negating it first.
    // Refused sources leave "old" in place.
    const Case cases[] = {
        {'S', u"xyz", 0, nullptr, u"xyz"},
        {'S', u"", 0, nullptr, u""},
        {'I', nullptr, 0, nullptr, u"0"},
        {'I', nullptr, -42, nullptr, u"-42"},
        {'I', nullptr, std::numeric_limits<std::int64_t>::min(), nullptr, u"-9223372036854775808"},
        {'I', nullptr, std::numeric_limits<std::int64_t>::max(), nullptr, u"9223372036854775807"},
        {'R', nullptr, 5, nullptr, u"5."},
        {'A', nullptr, 0, "定義されていない String 型への代入操作です。", u"old"},
        {'N', nullptr, 0, "代入元オブジェクトが存在しません。", u"old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.integer);
        VQSString target(u"old");
        VQSObject* source = MakeOperand(c.kind, c.text, c.integer);
        const TZKError error = target.Assign(&context_, source);
        if (error != nullptr) delete source;
        EXPECT_STREQ(error, c.error);
        EXPECT_EQ(Text(target), c.expected);
    }
    // A fraction needs its own check, since MakeOperand makes Reals from integers only.
    VQSString target;
    ASSERT_EQ(target.Assign(&context_, new VQSReal(2.5)), nullptr);
    EXPECT_EQ(Text(target), u"2.5");
}

// Source and target are the same String, so clearing the target before copying would lose the
// text.
TEST_F(StringTest, AssignFromItselfThroughReference) {
    VQSString text(u"same");
    auto* reference = new VQSReference;
    reference->LinkTarget(&text, &context_);
    ASSERT_EQ(text.Assign(&context_, reference), nullptr);
    EXPECT_EQ(Text(text), u"same");
}

TEST_F(StringTest, DuplicateCopiesText) {
    VQSString text(u"abc");
    std::unique_ptr<VQSObject> copy(text.Duplicate());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeString);
    // Changing the original after the copy was made shows that the two do not share a buffer.
    text.GetText().AssignText(u"changed");
    EXPECT_EQ(Text(*static_cast<VQSString*>(copy.get())), u"abc");
}

// A String that was never given a text has a null data pointer, while one given "" has a buffer.
// Duplicate must keep that difference, so the pointers are checked rather than the contents.
TEST_F(StringTest, DuplicateKeepsAMissingTextMissing) {
    VQSString never;
    std::unique_ptr<VQSObject> copy(never.Duplicate());
    EXPECT_EQ(static_cast<VQSString*>(copy.get())->GetText().GetData(), nullptr);
    VQSString empty(u"");
    copy.reset(empty.Duplicate());
    EXPECT_NE(static_cast<VQSString*>(copy.get())->GetText().GetData(), nullptr);
}

// A File object as the run time sees it: found by its class name, read through the installed
// line reader.
class FakeFile : public OtherObject {
public:
    // Answers to the name "VQSFile" with its own address, although it is not a VQSFile. This holds
    // only while the pointer is passed along untouched to ReadFakeLine, which casts it back to
    // FakeFile.
    void* DynamicCast(const char* name) override {
        return std::string(name) == "VQSFile" ? static_cast<void*>(this) : OtherObject::DynamicCast(name);
    }
    std::vector<std::u16string> lines;
};

// Moves the front line into the target and returns 0, or returns 1 and changes nothing when no
// lines remain or the target is not a String. Each call uses up one line.
std::int32_t ReadFakeLine(VQSFile* file, VQSObject* target) {
    auto* fake = reinterpret_cast<FakeFile*>(file);
    if (fake->lines.empty() || target->GetTypeTag() != kQSTypeString) return 1;
    static_cast<VQSString*>(target)->GetText() = WideText(fake->lines.front());
    fake->lines.erase(fake->lines.begin());
    return 0;
}

TEST_F(StringTest, FileOperandsReadLines) {
    struct Case {
        bool reader;
        std::vector<std::u16string> lines;
        std::int32_t code;  // -1: assignment
        const char* error;
        const char16_t* expected;
    };
    // One operation reads one line, so "second" is never seen. Running out of lines, or having no
    // reader installed, is not an error: the call succeeds, the text stays and the file object is
    // still taken over. Multiplying by a file is refused like any other unsupported operand.
    const Case cases[] = {
        {true, {u"first", u"second"}, -1, nullptr, u"first"},
        {true, {u"line"}, kQSBinaryAdd, nullptr, u"text:line"},
        {true, {}, -1, nullptr, u"text:"},  // nothing to read: the text stays
        {true, {}, kQSBinaryAdd, nullptr, u"text:"},
        {false, {u"unread"}, -1, nullptr, u"text:"},
        {false, {u"unread"}, kQSBinaryAdd, nullptr, u"text:"},
        {true, {u"line"}, kQSBinaryMultiply, kUndefinedOperation, u"text:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " reader " << c.reader);
        VQSString::SetFileLineReader(c.reader ? ReadFakeLine : nullptr);
        auto* file = new FakeFile;
        file->lines = c.lines;
        VQSString text(u"text:");
        const TZKError error =
            c.code < 0 ? text.Assign(&context_, file) : text.BinaryOperate(&context_, c.code, file);
        if (error != nullptr) delete file;
        EXPECT_STREQ(error, c.error);
        EXPECT_EQ(Text(text), c.expected);
    }
    // The reader would outlive this test, and the last row leaves ReadFakeLine installed.
    VQSString::SetFileLineReader(nullptr);
}

TEST_F(StringTest, SaveRecordBytes) {
    VQSString text(u"a\u3042");
    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    ASSERT_EQ(text.Save(&file, &context_), nullptr);
    // The record is a four-byte little-endian count of code units, not bytes, followed by two
    // bytes per unit, low byte first: 4 + 2 * 2 = 8. The size is passed because the bytes contain
    // zeros. The literal is split because a hex escape takes in every hex digit after it, so
    // "\x00a" would become one character.
    const std::string expected(
        "\x02\x00\x00\x00"
        "a\x00"
        "\x42\x30",
        8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength()), expected);
}

TEST_F(StringTest, ShortWritesFail) {
    // The whole record is 4 + 4 * 2 = 12 bytes, so each limit is too small: 0 and 3 cut the
    // length, 4 falls right after it and 9 lands inside the third unit.
    for (const std::uint32_t limit : {0u, 3u, 4u, 9u}) {
        SCOPED_TRACE(limit);
        VQSString text(u"abcd");
        LimitedFile file(limit);
        EXPECT_STREQ(text.Save(&file, &context_), "文字列の書き出しに失敗しました。");
    }
}

TEST_F(StringTest, LoadRoundTripKeepsEveryUnit) {
    const std::u16string units(u"x\0\u3042\uFFFF", 4);
    VQSString text;
    text.GetText() = WideText(units);
    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    ASSERT_EQ(text.Save(&file, &context_), nullptr);
    // Saving leaves the position at the end, so loading must first go back to the start.
    file.Seek(0, kSeekBegin);
    VQSString loaded(u"previous");
    ASSERT_EQ(loaded.Load(&file, &context_), nullptr);
    EXPECT_EQ(Text(loaded), units);
    // Load must consume exactly its own record, or whatever is read next from the same file would
    // start at the wrong place.
    EXPECT_EQ(file.GetPosition(), file.GetLength());
}

TEST_F(StringTest, LoadRefusesDamagedRecords) {
    const std::string record(
        "\x03\x00\x00\x00"
        "a\x00"
        "b\x00"
        "c\x00",
        10);
    // Tries every proper prefix of the ten bytes: cuts 0 to 3 break the length, cuts 4 to 9 leave
    // fewer than the three units it promises. In each case the text must end up empty, not partly
    // filled.
    for (std::size_t cut = 0; cut < record.size(); ++cut) {
        SCOPED_TRACE(cut);
        VQSString loaded;
        LimitedFile file(0, record.substr(0, cut));
        EXPECT_STREQ(loaded.Load(&file, &context_), kReadFailed);
        EXPECT_EQ(Text(loaded), u"");
    }
    // A negative length, and a length far beyond the bytes present, fail before any allocation.
    for (const std::string& bad : {std::string("\xFF\xFF\xFF\xFF"
                                               "a\x00",
                                               6),
                                   std::string("\xFF\xFF\xFF\x7F"
                                               "a\x00",
                                               6),
                                   std::string("\x00\x00\x00\x40", 4)}) {
        // The last length, 0x40000000, is positive, but at two bytes per unit it comes to
        // 0x80000000 bytes, which overflows a signed 32-bit size.
        VQSString loaded;
        LimitedFile file(0, bad);
        EXPECT_STREQ(loaded.Load(&file, &context_), kReadFailed);
    }
}

TEST_F(StringTest, DumpText) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const std::u16string forty(u"0123456789012345678901234567890123456789");
    // The dump shows at most 32 units and adds a two-byte mark when it cuts: 32 units appear
    // whole, while 40 are cut yet still reported as length 40. The length counts units, so two
    // Japanese characters give 2 although they take four bytes in the output.
    const Case cases[] = {
        {u"abc", "length = 3, \"abc\""},
        {u"", "length = 0, \"\""},
        {u"\u3042\u3044", "length = 2, \"\x82\xA0\x82\xA2\""},
        {forty.substr(0, 32), "length = 32, \"01234567890123456789012345678901\""},
        {forty, "length = 40, \"01234567890123456789012345678901\x81\x63\""},
    };
    for (const Case& c : cases) {
        VQSString text;
        text.GetText() = WideText(c.text);
        EXPECT_EQ(DumpText(text), c.expected);
    }
}

}  // namespace
