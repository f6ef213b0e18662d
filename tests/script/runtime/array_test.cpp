/*
 * Exercises the Array value directly: appending, element access, assignment, copying, linking,
 * saving, loading and dumping. The rule behind most tests is that the Array owns its elements, so
 * a plain value is taken over while the target of a temporary reference is copied. Where an
 * operation returns a message, null means success. A refused assignment or copy leaves the
 * elements as they were, but a failed load may already have replaced them.
 */
#include "script/runtime/values/qs_array.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_reference.h"
#include "text_test_support.h"

using namespace number_test;
using namespace text_test;

namespace {

// Reported when the element count itself cannot be read or is negative; a failure inside an
// element has another message.
constexpr const char* kReadFailed = "配列オブジェクトの読み込みに失敗しました。";

// An Array of Strings (null: an empty slot).
VQSArray* MakeArray(const std::vector<const char16_t*>& texts) {
    auto* array = new VQSArray;
    for (const char16_t* text : texts)
        array->GetElements().Add(text != nullptr ? new VQSString(text) : nullptr);
    return array;
}

std::string Bytes(VMemoryFile& file) {
    // The length is passed because the records contain zero bytes, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

class ArrayTest : public testing::Test {
protected:
    VQSContext context_;
};

TEST_F(ArrayTest, AppendTakesValuesAndCopiesThroughReferences) {
    VQSArray array;
    VQSString variable(u"x");

    VQSObject* value = new VQSString(u"plain");
    ASSERT_EQ(array.BinaryOperate(&context_, kQSBinaryAdd, value), nullptr);
    EXPECT_EQ(array.GetElements().GetAt(0), value);  // the value itself is kept

    ASSERT_EQ(array.BinaryOperate(&context_, kQSBinaryAdd, Refer(variable, context_)), nullptr);
    VQSObject* copy = array.GetElements().GetAt(1);
    ASSERT_NE(copy, &variable);
    variable.GetText().AssignText(u"changed later");
    EXPECT_EQ(ElementTexts(array), (std::vector<std::u16string>{u"plain", u"x"}));
    EXPECT_EQ(copy->GetTypeTag(), kQSTypeString);

    // An unbound reference has no target to copy, so the reference itself is stored.
    auto* unbound = new VQSReference;
    ASSERT_EQ(array.BinaryOperate(&context_, kQSBinaryAdd, unbound), nullptr);
    EXPECT_EQ(array.GetElements().GetAt(2), unbound);
}

// The copy is made before the array grows, so the inner Array has the two old elements and not
// itself as a third.
TEST_F(ArrayTest, AppendOfItselfAddsACopyOfTheOldElements) {
    std::unique_ptr<VQSArray> array(MakeArray({u"a", u"b"}));
    ASSERT_EQ(array->BinaryOperate(&context_, kQSBinaryAdd, Refer(*array, context_)), nullptr);
    ASSERT_EQ(array->GetElements().GetCount(), 3);
    auto* inner = static_cast<VQSArray*>(array->GetElements().GetAt(2));
    ASSERT_EQ(inner->GetTypeTag(), kQSTypeArray);
    EXPECT_EQ(ElementTexts(*inner), (std::vector<std::u16string>{u"a", u"b"}));
}

// A refused comparison must not write its result, which keeps the 7, and a refused operator does
// not take over its operand, which is why right can live on the stack.
TEST_F(ArrayTest, OperatorsAndComparisonsAreRefused) {
    VQSArray array;
    for (std::int32_t code = 0; code <= 3; ++code) {
        EXPECT_STREQ(array.UnaryOperate(&context_, code), "定義されていない Array 型の単項演算子です。");
    }
    for (std::int32_t code = 1; code <= 9; ++code) {
        VQSInteger right(1);
        EXPECT_STREQ(array.BinaryOperate(&context_, code, &right), "定義されていない Array 型の演算です。");
    }
    VQSArray other;
    for (std::int32_t code = 0; code <= 6; ++code) {
        std::int32_t result = 7;
        EXPECT_STREQ(array.Compare(&context_, &result, code, &other),
                     "定義されていない Array 型の比較演算です。");
        EXPECT_EQ(result, 7);
    }
    EXPECT_EQ(array.GetElements().GetCount(), 0);
}

TEST_F(ArrayTest, ElementAccess) {
    VQSArray array;
    std::int32_t index = -5;
    // Only the low 32 bits of the index are kept: 2^32 + 10 gives 10.
    VQSInteger big((std::int64_t{1} << 32) + 10);
    ASSERT_EQ(array.GetElementIndex(&index, &big), nullptr);
    EXPECT_EQ(index, 10);
    VQSString text(u"1");
    EXPECT_STREQ(array.GetElementIndex(&index, &text), "Array 型の指標は整数型でなければなりません。");

    auto* value = new VQSString(u"ten");
    // Setting past the end enlarges the array: index 10 in an empty one gives a count of 11, with
    // empty slots before it. Reading does not enlarge it; an empty slot and a position outside
    // both read as null.
    EXPECT_EQ(array.SetElementAt(10, value), value);
    EXPECT_EQ(array.GetElements().GetCount(), 11);
    EXPECT_EQ(array.GetElementAt(3), nullptr);
    EXPECT_EQ(array.GetElementAt(10), value);
    EXPECT_EQ(array.GetElementAt(-1), nullptr);
    EXPECT_EQ(array.GetElementAt(11), nullptr);

    // Replacing an element deletes it, and references to it are told.
    VQSReference* reference = Refer(*value, context_);
    auto* replacement = new VQSInteger(4);
    EXPECT_EQ(array.SetElementAt(10, replacement), replacement);
    EXPECT_EQ(reference->GetTarget(), nullptr);
    delete reference;
    EXPECT_EQ(array.SetElementAt(10, replacement), replacement);  // the same object stays

    // A negative index is refused with null and the value is not taken over, so the caller still
    // has to delete it.
    auto* refused = new VQSInteger(1);
    EXPECT_EQ(array.SetElementAt(-1, refused), nullptr);
    delete refused;
}

TEST_F(ArrayTest, AssignCopiesFromTheSourceFirst) {
    // a = b
    std::unique_ptr<VQSArray> target(MakeArray({u"old"}));
    std::unique_ptr<VQSArray> source(MakeArray({u"x", nullptr, u"z"}));
    ASSERT_EQ(target->Assign(&context_, Refer(*source, context_)), nullptr);
    EXPECT_EQ(ElementTexts(*target), (std::vector<std::u16string>{u"x", u"<nothing>", u"z"}));
    EXPECT_NE(target->GetElements().GetAt(0), source->GetElements().GetAt(0));

    // a = a keeps the very elements.
    VQSObject* first = target->GetElements().GetAt(0);
    ASSERT_EQ(target->Assign(&context_, Refer(*target, context_)), nullptr);
    EXPECT_EQ(target->GetElements().GetAt(0), first);
    EXPECT_EQ(target->GetElements().GetCount(), 3);

    // a = a[1], where a[1] is itself an Array: the source is an element that the assignment
    // replaces.
    std::unique_ptr<VQSArray> outer(MakeArray({u"keep?"}));
    // Once added, inner belongs to outer, so replacing the elements deletes the source of the
    // assignment. The copies of p and q have to exist before that happens.
    VQSArray* inner = MakeArray({u"p", u"q"});
    outer->GetElements().Add(inner);
    VQSReference* element = Refer(*inner, context_);
    ASSERT_EQ(outer->Assign(&context_, element), nullptr);
    EXPECT_EQ(ElementTexts(*outer), (std::vector<std::u16string>{u"p", u"q"}));
}

TEST_F(ArrayTest, RefusedAssignKeepsTheElements) {
    std::unique_ptr<VQSArray> target(MakeArray({u"a", u"b"}));
    // A refused source stays with the caller, so it can live on the stack.
    VQSInteger integer(3);
    EXPECT_STREQ(target->Assign(&context_, &integer), "定義されていない Array 型への変換です。");
    VQSReference nothing;
    EXPECT_STREQ(target->Assign(&context_, &nothing), "代入元オブジェクトが存在しません。");
    EXPECT_EQ(ElementTexts(*target), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(ArrayTest, DuplicateCopiesEveryElement) {
    std::unique_ptr<VQSArray> source(MakeArray({u"a", nullptr}));
    source->GetElements().Add(MakeArray({u"inner"}));
    std::unique_ptr<VQSObject> copy(source->Duplicate());
    ASSERT_NE(copy, nullptr);
    auto& array = static_cast<VQSArray&>(*copy);
    EXPECT_EQ(ElementTexts(array), (std::vector<std::u16string>{u"a", u"<nothing>", u"<Array>"}));
    // The nested Array is copied too, not shared, as each Array deletes its own elements.
    EXPECT_NE(array.GetElements().GetAt(2), source->GetElements().GetAt(2));
    EXPECT_EQ(ElementTexts(*static_cast<VQSArray*>(array.GetElements().GetAt(2))),
              (std::vector<std::u16string>{u"inner"}));
}

TEST_F(ArrayTest, CopyOfAnArrayThatHoldsItselfFails) {
    // A temporary reference to the array held inside it: copying would never end.
    std::unique_ptr<VQSArray> array(MakeArray({u"a"}));
    array->GetElements().Add(Refer(*array, context_));
    // Copying replaces the temporary reference by a copy of its target, which is the same array
    // again, so the attempt is given up and null comes back.
    EXPECT_EQ(array->Duplicate(), nullptr);

    VQSArray target;
    target.GetElements().Add(new VQSString(u"kept"));
    VQSReference* source = Refer(*array, context_);
    EXPECT_STREQ(target.Assign(&context_, source), "オブジェクトを生成できませんでした。");
    delete source;
    EXPECT_EQ(ElementTexts(target), (std::vector<std::u16string>{u"kept"}));
    // The text at index 0 could be copied on its own, yet the count stays at 1: an unfinished run
    // of copies is not left behind.
    EXPECT_FALSE(target.AppendCopies(*array));
    EXPECT_EQ(target.GetElements().GetCount(), 1);
}

// The range is clipped to the source: (3, 9) gives one element and (4, -1) none, and both succeed.
// A count of -1 runs to the end, and a start of -2 counts as 0 with the count unchanged.
TEST_F(ArrayTest, AppendCopiesOfARange) {
    std::unique_ptr<VQSArray> source(MakeArray({u"0", u"1", u"2", u"3"}));
    struct Case {
        std::int32_t start;
        std::int32_t count;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {0, -1, {u"0", u"1", u"2", u"3"}},
        {1, 2, {u"1", u"2"}},
        {3, 9, {u"3"}},
        {4, -1, {}},
        {-2, 1, {u"0"}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
        VQSArray target;
        ASSERT_TRUE(target.AppendCopies(*source, c.start, c.count));
        EXPECT_EQ(ElementTexts(target), c.expected);
    }
    // Appending to itself stops at the old count, so four elements become eight.
    ASSERT_TRUE(source->AppendCopies(*source));
    EXPECT_EQ(ElementTexts(*source),
              (std::vector<std::u16string>{u"0", u"1", u"2", u"3", u"0", u"1", u"2", u"3"}));
}

// An element learns its container and its index there, and nested Arrays are linked as well. Empty
// slots keep their place in the numbering: inner is at 2 and its own String at 1.
TEST_F(ArrayTest, LinkElementsRecordsPositions) {
    std::unique_ptr<VQSArray> array(MakeArray({u"a", nullptr}));
    VQSArray* inner = MakeArray({nullptr, u"deep"});
    array->GetElements().Add(inner);
    EXPECT_EQ(array->LinkElements(), 3);
    EXPECT_EQ(array->GetElements().GetAt(0)->GetContainer(), array.get());
    EXPECT_EQ(inner->GetContainer(), array.get());
    EXPECT_EQ(inner->GetContainerIndex(), 2);
    EXPECT_EQ(inner->GetElements().GetAt(1)->GetContainer(), inner);
    EXPECT_EQ(inner->GetElements().GetAt(1)->GetContainerIndex(), 1);
}

TEST_F(ArrayTest, ReleaseReferenceDetachesReferencesToElementsAndArray) {
    std::unique_ptr<VQSArray> array(MakeArray({u"a"}));
    VQSReference* toElement = Refer(*array->GetElements().GetAt(0), context_);
    VQSReference* toArray = Refer(*array, context_);
    // References to the array and to its element lose their targets, but the element stays. The
    // array does not own these references, so the test deletes them.
    array->ReleaseReference(&context_);
    EXPECT_EQ(toElement->GetTarget(), nullptr);
    EXPECT_EQ(toArray->GetTarget(), nullptr);
    EXPECT_EQ(ElementTexts(*array), (std::vector<std::u16string>{u"a"}));
    delete toElement;
    delete toArray;
}

TEST_F(ArrayTest, SaveAndLoadRoundTrip) {
    std::unique_ptr<VQSArray> array(MakeArray({u"ab", nullptr}));
    array->GetElements().Add(new VQSInteger(5));
    array->GetElements().Add(MakeArray({u"in"}));
    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    ASSERT_EQ(array->Save(&file, &context_), nullptr);
    const std::string bytes = Bytes(file);
    // The 15 bytes are the four-byte count, nine bytes for the String, a single byte for the empty
    // slot and the first byte of the Integer's record. The explicit length is needed because of
    // the zero bytes inside.
    EXPECT_EQ(bytes.substr(0, 15), std::string("\x04\x00\x00\x00"
                                               "\x06\x02\x00\x00\x00"
                                               "a\x00"
                                               "b\x00"
                                               "\xFF"
                                               "\x04",
                                               15));

    // Writing left the position at the end, so it goes back before reading. Load replaces what the
    // array held and stops exactly where the record ends, so that another record could follow in
    // the same file.
    file.Seek(0, kSeekBegin);
    VQSArray loaded;
    loaded.GetElements().Add(new VQSString(u"replaced"));
    ASSERT_EQ(loaded.Load(&file, &context_), nullptr);
    EXPECT_EQ(ElementTexts(loaded),
              (std::vector<std::u16string>{u"ab", u"<nothing>", u"<Integer>", u"<Array>"}));
    EXPECT_EQ(static_cast<VQSInteger*>(loaded.GetElements().GetAt(2))->GetValue(), 5);
    EXPECT_EQ(ElementTexts(*static_cast<VQSArray*>(loaded.GetElements().GetAt(3))),
              (std::vector<std::u16string>{u"in"}));
    EXPECT_EQ(file.GetPosition(), file.GetLength());

    // Every cut of the record fails cleanly.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        VQSArray partial;
        LimitedFile truncated(0, bytes.substr(0, cut));
        EXPECT_NE(partial.Load(&truncated, &context_), nullptr);
    }
}

// A bad count is refused before the old element is dropped, so one slot is left. Once the count is
// accepted, the elements are replaced: the two bytes after it give two empty slots, the third read
// fails and two slots remain. The huge count ends with the same two slots as 3 does, so slots are
// added as elements arrive.
TEST_F(ArrayTest, LoadRefusesDamagedCounts) {
    struct Case {
        std::string record;
        const char* error;
        std::int32_t count;  // the slots left after the failure
    };
    const Case cases[] = {
        {std::string("\x01\x00", 2), kReadFailed, 1},
        {std::string("\xFF\xFF\xFF\xFF", 4), kReadFailed, 1},
        // Counts beyond the bytes left end at the first element that is not there.
        {std::string("\xFF\xFF\xFF\x7F"
                     "\xFF\xFF",
                     6),
         "オブジェクトの読み込みに失敗しました。", 2},
        {std::string("\x03\x00\x00\x00"
                     "\xFF\xFF",
                     6),
         "オブジェクトの読み込みに失敗しました。", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.size());
        VQSArray loaded;
        loaded.GetElements().Add(new VQSString(u"kept"));
        LimitedFile file(0, c.record);
        EXPECT_STREQ(loaded.Load(&file, &context_), c.error);
        EXPECT_EQ(loaded.GetElements().GetCount(), c.count);
    }
}

TEST_F(ArrayTest, ShortCountWriteFails) {
    std::unique_ptr<VQSArray> array(MakeArray({u"a"}));
    // The count at the head of the record takes four bytes, so a limit of three fails there.
    LimitedFile file(3);
    EXPECT_STREQ(array->Save(&file, &context_), "オブジェクトの保存に失敗しました。");
}

TEST_F(ArrayTest, CommitReportsAReferenceThatCannotBeResolved) {
    // One element: a Reference record (type 1) with the storage kind 2, which never resolves.
    const std::string record(
        "\x01\x00\x00\x00"
        "\x01"
        "\x02\x00\x00\x00"
        "\x00\x00\x00\x00"
        "\xFF",
        14);
    VMemoryFile file;
    ASSERT_EQ(file.Open(record.data(), static_cast<std::uint32_t>(record.size())), 0);
    VQSArray loaded;
    // Loading accepts the record, because the reference is resolved only later, by the commit.
    ASSERT_EQ(loaded.Load(&file, &context_), nullptr);
    // A good element after the bad one must not hide its error.
    loaded.GetElements().Add(new VQSInteger(1));
    EXPECT_STREQ(loaded.CommitAllReference(&context_), "不正な記憶クラスです。");
}

TEST_F(ArrayTest, DumpText) {
    VQSArray array;
    array.GetElements().Add(new VQSInteger(1));
    array.GetElements().Add(new VQSString(u"ab"));
    EXPECT_EQ(DumpText(array),
              "\x97\x76\x91\x66\x90\x94 = 2\r\n"
              "\t[0] = Integer : 1\r\n"
              "\t[1] = String : length = 2, \"ab\"");

    VQSArray nested;
    nested.GetElements().Add(nullptr);
    nested.GetElements().Add(MakeArray({u"x"}));
    nested.GetElements().Add(nullptr);
    // Empty slots are part of the count of 3 but get no line. The inner Array indents its line by
    // one more tab. The element in the last slot is not followed by a line break, so the break at
    // the end here comes after slot 1, and the dump above ends without one.
    EXPECT_EQ(DumpText(nested),
              "\x97\x76\x91\x66\x90\x94 = 3\r\n"
              "\t[1] = Array : \x97\x76\x91\x66\x90\x94 = 1\r\n"
              "\t\t[0] = String : length = 1, \"x\"\r\n");

    VQSArray empty;
    EXPECT_EQ(DumpText(empty), "\x97\x76\x91\x66\x90\x94 = 0\r\n");
}

}  // namespace
