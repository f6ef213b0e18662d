/*
 * Exercises a hash that keeps its entries sorted by tag and addresses them by position. Looking an
 * element up by name creates the missing entry, so an entry may exist without a value, and many
 * tests turn on that difference: copying, merging and tag search pass over such entries, while
 * counting and saving include them. Positions move when a tag is inserted or removed, so a number
 * is good only until the next change. A default element, kept apart from the entries, fills an
 * empty one when it is read. The fixture helpers create entries and call script members; the later
 * tests fix the record layout, its failures and the dump text.
 */
#include "script/runtime/values/qs_hash.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "container_test_support.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_reference.h"

using container_test::Dump;
using container_test::LoadRecord;
using container_test::Record;
using container_test::SaveRecord;
using container_test::Text;
using number_test::CallMember;
using number_test::Integers;

namespace {

// Shared by the checks of damaged hash structure. An error inside a value record keeps its own
// message instead.
constexpr const char* kReadFailed = "連想配列の読み込みに失敗しました。";

class HashTest : public testing::Test {
protected:
    // The number of the tag, made when it is missing, as element lookup by name does.
    std::int32_t Element(VQSHash& hash, const char16_t* tag) {
        VQSString index(tag);
        // Preset to a number that is no valid position, so a lookup that does not write its result
        // shows up in the caller's check.
        std::int32_t number = -1;
        EXPECT_EQ(hash.GetElementIndex(&number, &index), nullptr);
        return number;
    }
    void Put(VQSHash& hash, const char16_t* tag, VQSObject* value) {
        // The entry has to exist first, because SetElementAt stores nothing at a position without
        // one. The number is used at once, before another insertion can shift it.
        hash.SetElementAt(Element(hash, tag), value);
    }
    std::int64_t IntegerAt(VQSHash& hash, const char16_t* tag) {
        auto* value = hash.FindValue(tag);
        EXPECT_NE(value, nullptr);
        // The type tag is tested before the cast, since static_cast does not check the object's
        // real type. A value of another type gives -999, which then fails the caller's comparison.
        return value != nullptr && value->GetTypeTag() == kQSTypeInteger
                   ? static_cast<VQSInteger*>(value)->GetValue()
                   : -999;
    }
    std::u16string TagAt(VQSHash& hash, std::int64_t index) {
        const auto call = CallMember(context_, hash, u"GetTagName", Integers({index}));
        EXPECT_EQ(call.error, nullptr);
        return call.String() != nullptr ? Text(call.String()->GetText()) : u"<none>";
    }
    std::int64_t IntegerResult(VQSHash& hash, const char16_t* member, std::vector<VQSObject*> arguments) {
        const auto call = CallMember(context_, hash, member, arguments);
        EXPECT_EQ(call.error, nullptr) << call.error;
        // -999 stands for a result that is not an Integer. It differs from -1, which the members
        // use as a real answer.
        return call.Integer() != nullptr ? call.Integer()->GetValue() : -999;
    }
    // A reference bound to the value, as an operand that the operation consumes.
    VQSReference* ReferenceTo(VQSObject* value) {
        auto* reference = new VQSReference;
        reference->LinkTarget(value, &context_);
        return reference;
    }

    VQSContext context_;
};

TEST_F(HashTest, LookingUpATagMakesItWithoutValue) {
    VQSHash hash;
    EXPECT_EQ(Element(hash, u"b"), 0);
    EXPECT_EQ(IntegerResult(hash, u"GetLength", {}), 1);
    // Here -1 means true: the entry exists but holds no value. On the next line -1 means not
    // found, because FindTagIndex passes over entries without value, while OrderIndex still
    // reports position 0.
    EXPECT_EQ(IntegerResult(hash, u"IsEmpty", {new VQSString(u"b")}), -1);
    EXPECT_EQ(IntegerResult(hash, u"FindTagIndex", {new VQSString(u"b")}), -1);
    EXPECT_EQ(IntegerResult(hash, u"OrderIndex", {new VQSString(u"b")}), 0);
    EXPECT_EQ(hash.GetElementAt(0), nullptr);
    // The same tag again is found, not made twice.
    EXPECT_EQ(Element(hash, u"b"), 0);
    EXPECT_EQ(hash.GetEntries().GetCount(), 1);
}

TEST_F(HashTest, TagsKeepUnsignedUnitOrder) {
    VQSHash hash;
    // Inserted out of order on purpose. The units sort as B 0x42, a 0x61, b 0x62 and 0xE9, without
    // regard to case or language, and a shorter tag comes before a longer one that starts with it.
    for (const char16_t* tag : {u"b", u"a", u"\u00e9", u"B", u"ab", u""}) Put(hash, tag, new VQSInteger(1));
    const std::u16string expected[] = {u"", u"B", u"a", u"ab", u"b", u"\u00e9"};
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(TagAt(hash, i), expected[i]) << i;
    // The tag aa is absent, so the answer is the place where it would go: after a at 2 and before
    // ab, which is at 3.
    EXPECT_EQ(IntegerResult(hash, u"OrderIndex", {new VQSString(u"aa")}), 3);
    EXPECT_EQ(IntegerResult(hash, u"FindTagIndex", {new VQSString(u"ab")}), 3);
    EXPECT_EQ(IntegerResult(hash, u"FindTagIndex", {new VQSString(u"A")}), -1);
}

TEST_F(HashTest, ElementIndexByKindOfIndex) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    Put(hash, u"c", new VQSInteger(2));
    struct Case {
        VQSObject* index;
        const char* error;
        std::int32_t number;
    };
    // In order: the String cases see the tag that the Real case made.
    const Case cases[] = {
        {new VQSInteger(1), nullptr, 1},
        {new VQSInteger(2), "Hash 型の指標が範囲外です。", -1},
        {new VQSInteger(-1), "Hash 型の指標が範囲外です。", -1},
        {new VQSInteger(0x100000000LL), nullptr, 0},  // the low 32 bits
        {new VQSArray, "Hash 型への指標を文字列に変換できません。", -1},
        {nullptr, "Hash 型への指標を文字列に変換できません。", -1},
        {new VQSString(u"c"), nullptr, 1},
        {new VQSReal(1.5), nullptr, 0},  // the tag "1.5" sorts first
        {new VQSString(u"c"), nullptr, 2},
    };
    for (const Case& c : cases) {
        std::int32_t number = -1;
        const TZKError error = hash.GetElementIndex(&number, c.index);
        if (c.error == nullptr) {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(number, c.number);
        } else {
            EXPECT_STREQ(error, c.error);
        }
        // The lookup does not take over the index object, so it is released here; deleting the
        // null case does nothing.
        delete c.index;
    }
    EXPECT_EQ(TagAt(hash, 0), u"1.5");
}

TEST_F(HashTest, DefaultElementFillsAnEmptyEntryOnce) {
    VQSHash hash;
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {new VQSInteger(7)}), 0);
    const std::int32_t number = Element(hash, u"x");
    // Reading the entry changes the hash: the default fills it, and the second read gives the same
    // object instead of making another.
    VQSObject* first = hash.GetElementAt(number);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(first)->GetValue(), 7);
    EXPECT_EQ(hash.GetElementAt(number), first);
    // RemoveAll keeps the default element; SetDefaultElement without argument removes it.
    EXPECT_EQ(IntegerResult(hash, u"RemoveAll", {}), 0);
    EXPECT_NE(hash.GetElementAt(Element(hash, u"y")), nullptr);
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {}), 0);
    // Without a default element, a newly made entry reads as null again.
    EXPECT_EQ(hash.GetElementAt(Element(hash, u"z")), nullptr);
}

TEST_F(HashTest, MembersReadTheirArguments) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    // Gives the cases a second entry at position 1 that has a tag but no value.
    Element(hash, u"b");
    struct Case {
        const char16_t* member;
        std::vector<VQSObject*> arguments;
        const char* error;
        std::int64_t result;
    };
    // IsEmpty answers 0 for position 0, which has a value, and -1 for position 1, which has none.
    // A position or tag that does not exist also counts as empty, not as an error. A Real is
    // refused here, although element lookup accepts one as a tag.
    const Case cases[] = {
        {u"GetLength", Integers({1}), "関数の引数の数が一致しません。", 0},
        {u"IsEmpty", {}, "関数の引数の数が一致しません。", 0},
        {u"IsEmpty", {new VQSReference}, "指標が指定されていません。", 0},
        {u"IsEmpty", {new VQSReal(0)}, "指標は整数、または文字列でなければなりません。", 0},
        {u"IsEmpty", Integers({0}), nullptr, 0},
        {u"IsEmpty", Integers({1}), nullptr, -1},
        {u"IsEmpty", Integers({-1}), nullptr, -1},
        {u"IsEmpty", {new VQSString(u"a")}, nullptr, 0},
        {u"IsEmpty", {new VQSString(u"zz")}, nullptr, -1},
        {u"FindTagIndex", {new VQSArray}, "文字列型引数に不正な型のオブジェクトが渡されました。", 0},
        {u"Remove", {}, "関数の引数の数が一致しません。", 0},
        {u"SetDefaultElement", Integers({1, 2}), "関数の引数の数が一致しません。", 0},
        {u"OrderIndex", {new VQSString(u"aa")}, nullptr, 1},
        {u"getlength", {}, "定義されていない関数を呼び出しています。", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto call = CallMember(context_, hash, c.member, c.arguments);
        if (c.error != nullptr) {
            EXPECT_STREQ(call.error, c.error) << i;
        } else {
            // Stops the test here, because the result is dereferenced two lines below.
            ASSERT_EQ(call.error, nullptr) << i;
            ASSERT_NE(call.Integer(), nullptr) << i;
            EXPECT_EQ(call.Integer()->GetValue(), c.result) << i;
        }
    }
    std::int32_t number = 0;
    VQSElementArray arguments;
    // The last member is number 7, as the lookup below confirms, so 8 is the first invalid one.
    // Its message differs from the one for an unknown name.
    EXPECT_STREQ(hash.CallMemberFunction(&context_, 8, &arguments), "不正な関数を呼び出そうとしました。");
    EXPECT_EQ(hash.GetMemberFunctionIndex(&context_, &number, u"SetDefaultElement"), nullptr);
    EXPECT_EQ(number, 7);
}

TEST_F(HashTest, GetTagNameOutsideGivesAnEmptyString) {
    VQSHash hash;
    Put(hash, u"B", new VQSInteger(1));
    Put(hash, u"a", new VQSInteger(2));
    EXPECT_EQ(TagAt(hash, 0), u"B");
    EXPECT_EQ(TagAt(hash, -1), u"");
    // There are two entries, so 2 is just past the end. TagAt also checks that no error was
    // reported, so the empty string is a normal answer.
    EXPECT_EQ(TagAt(hash, 2), u"");
}

TEST_F(HashTest, RemoveDeletesTheEntryAndItsValue) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    Put(hash, u"b", new VQSInteger(2));
    VQSReference watcher;
    // The reference follows the value without owning it. When Remove deletes the value, the
    // reference loses its target, which is how the deletion is observed below.
    watcher.LinkTarget(hash.FindValue(u"a"), &context_);
    EXPECT_EQ(IntegerResult(hash, u"Remove", {new VQSString(u"a")}), 0);
    // Removing an unknown tag succeeds and changes nothing.
    EXPECT_EQ(IntegerResult(hash, u"Remove", {new VQSString(u"missing")}), 0);
    EXPECT_EQ(hash.GetEntries().GetCount(), 1);
    EXPECT_EQ(watcher.GetTarget(), nullptr);
    // The entry b moves down from position 1 to 0, so positions held across a removal are stale.
    EXPECT_EQ(TagAt(hash, 0), u"b");
}

TEST_F(HashTest, AssignCopiesFromTheSourceBeforeReplacing) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    Element(hash, u"empty");
    // Becomes the value under sub, so it later serves as a source that the assignment itself
    // destroys.
    auto* inner = new VQSHash;
    Put(*inner, u"x", new VQSInteger(5));
    Put(hash, u"sub", inner);
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {new VQSInteger(9)}), 0);

    // Itself through a reference: the valued entries stay, the empty tag goes.
    ASSERT_EQ(hash.Assign(&context_, ReferenceTo(&hash)), nullptr);
    // Three entries went in: a, empty and sub. Only the two with values are copied back.
    EXPECT_EQ(hash.GetEntries().GetCount(), 2);
    EXPECT_EQ(IntegerAt(hash, u"a"), 1);

    // A value that it holds: the copy is taken before the value goes.
    ASSERT_EQ(hash.Assign(&context_, ReferenceTo(hash.FindValue(u"sub"))), nullptr);
    // The content is now that of the former inner hash, the single tag x. Had the old entries been
    // dropped first, the source would have gone with them.
    EXPECT_EQ(hash.GetEntries().GetCount(), 1);
    EXPECT_EQ(IntegerAt(hash, u"x"), 5);
    // The default element stayed.
    EXPECT_NE(hash.GetElementAt(Element(hash, u"new")), nullptr);
}

TEST_F(HashTest, AssignRefusesOtherSources) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    VQSArray array;
    VQSReference nowhere;
    EXPECT_STREQ(hash.Assign(&context_, &array), "定義されていない Hash 型への代入です。");
    // An unbound reference and a null source are reported alike, as a missing source, and not as a
    // wrong type.
    EXPECT_STREQ(hash.Assign(&context_, &nowhere), "代入元オブジェクトが存在しません。");
    EXPECT_STREQ(hash.Assign(&context_, nullptr), "代入元オブジェクトが存在しません。");
    // A refused assignment leaves the old entries as they were.
    EXPECT_EQ(IntegerAt(hash, u"a"), 1);
}

TEST_F(HashTest, AdditionMergesAndTheRightValueWins) {
    VQSHash left;
    Put(left, u"a", new VQSInteger(1));
    Put(left, u"b", new VQSInteger(2));
    auto* right = new VQSHash;
    Put(*right, u"b", new VQSInteger(20));
    Put(*right, u"c", new VQSInteger(30));
    Element(*right, u"d");  // without value: not merged
    // The merge works in place: left receives the result, and the call returns only an error or
    // null.
    ASSERT_EQ(left.BinaryOperate(&context_, kQSBinaryAdd, right), nullptr);
    // The tags a and b were there and c is new, which makes 3; b takes the right value 20.
    EXPECT_EQ(left.GetEntries().GetCount(), 3);
    EXPECT_EQ(IntegerAt(left, u"a"), 1);
    EXPECT_EQ(IntegerAt(left, u"b"), 20);
    EXPECT_EQ(IntegerAt(left, u"c"), 30);

    // Merged with itself, the hash keeps its entries and the loop ends.
    ASSERT_EQ(left.BinaryOperate(&context_, kQSBinaryAdd, ReferenceTo(&left)), nullptr);
    EXPECT_EQ(left.GetEntries().GetCount(), 3);
    // Merged with a value it holds under a tag of that value: nothing is read after it goes.
    auto* inner = new VQSHash;
    // The inner hash holds a tag with the same name as its own entry in left. Merging therefore
    // replaces that entry, and with it the source hash, by the Integer 4.
    Put(*inner, u"inner", new VQSInteger(4));
    Put(left, u"inner", inner);
    ASSERT_EQ(left.BinaryOperate(&context_, kQSBinaryAdd, ReferenceTo(inner)), nullptr);
    EXPECT_EQ(IntegerAt(left, u"inner"), 4);
}

TEST_F(HashTest, OperatorsOtherThanMergeFail) {
    VQSHash hash;
    VQSHash other;
    VQSInteger number(1);
    // A refused comparison must not write its answer, so the 5 has to survive.
    std::int32_t answer = 5;
    EXPECT_STREQ(hash.BinaryOperate(&context_, kQSBinarySubtract, &other),
                 "定義されていない Hash 型への演算です。");
    EXPECT_STREQ(hash.BinaryOperate(&context_, kQSBinaryAdd, &number),
                 "定義されていない Hash 型への演算です。");
    // A null operand is reported as a missing source, before its type could matter.
    EXPECT_STREQ(hash.BinaryOperate(&context_, kQSBinaryAdd, nullptr), "代入元オブジェクトが存在しません。");
    EXPECT_STREQ(hash.UnaryOperate(&context_, kQSUnaryPlus), "定義されていない Hash 型の単項演算子です。");
    EXPECT_STREQ(hash.Compare(&context_, &answer, kQSCompareEqual, &other),
                 "定義されていない Hash 型の比較です。");
    EXPECT_EQ(answer, 5);
}

TEST_F(HashTest, DuplicateCopiesValuedEntriesOnly) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    Element(hash, u"b");
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {new VQSInteger(9)}), 0);
    std::unique_ptr<VQSObject> copy(hash.Duplicate());
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeHash);
    auto& duplicate = static_cast<VQSHash&>(*copy);
    // Counted before the lookup of z below, which adds an entry to the copy. The tag b has no
    // value and is left out.
    EXPECT_EQ(duplicate.GetEntries().GetCount(), 1);
    EXPECT_NE(duplicate.FindValue(u"a"), hash.FindValue(u"a"));
    EXPECT_EQ(duplicate.GetElementAt(Element(duplicate, u"z")), nullptr);  // no default element
}

TEST_F(HashTest, SetElementAtNeedsAnEntry) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    // A local object, so the hash must not keep it. The null returned for both positions tells the
    // caller that the value was not taken; a stored value is returned as its own pointer.
    VQSInteger kept(5);
    EXPECT_EQ(hash.SetElementAt(1, &kept), nullptr);
    EXPECT_EQ(hash.SetElementAt(-1, &kept), nullptr);
    auto* replacement = new VQSInteger(2);
    EXPECT_EQ(hash.SetElementAt(0, replacement), replacement);
    EXPECT_EQ(IntegerAt(hash, u"a"), 2);
}

TEST_F(HashTest, TypedReadersConvertOrGiveTheDefault) {
    VQSHash hash;
    Put(hash, u"big", new VQSInteger(5000000000LL));
    Put(hash, u"negative", new VQSReal(-2.9));
    Put(hash, u"huge", new VQSReal(1e30));
    Put(hash, u"nan", new VQSReal(std::numeric_limits<double>::quiet_NaN()));
    Put(hash, u"hex", new VQSString(u"10H"));
    Put(hash, u"text", new VQSString(u"-12"));
    Put(hash, u"array", new VQSArray);
    Element(hash, u"empty");
    struct Case {
        const char16_t* tag;
        std::int32_t integer;
        double real;
        const char16_t* text;
    };
    // Integers are read through 32 bits: 5000000000 - 4294967296 = 705032704, and the text form
    // shows the same number, while the real form keeps the full value. Reals lose their fraction
    // toward zero, and 10H is read as hexadecimal. An Array, an entry without value and a missing
    // tag give the caller's default.
    const Case cases[] = {
        {u"big", 705032704, 5000000000.0, u"705032704"},
        {u"negative", -2, -2.9, u"-2.9"},
        {u"huge", 0, 1e30, nullptr},  // the out-of-range conversion gives 2^63, low bits 0
        {u"hex", 16, 16.0, u"10H"},
        {u"text", -12, -12.0, u"-12"},
        {u"array", 77, 7.5, u"default"},
        {u"empty", 77, 7.5, u"default"},
        {u"missing", 77, 7.5, u"default"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(hash.GetInteger(c.tag, 77), c.integer) << i;
        EXPECT_DOUBLE_EQ(hash.GetReal(c.tag, 7.5), c.real) << i;
        VWideString out;
        // A null text marks a case whose string form is not checked.
        if (c.text != nullptr) {
            EXPECT_EQ(Text(hash.GetString(out, c.tag, u"default")), c.text) << i;
        }
    }
    // The entry exists and is a number, so the default 77 does not apply; NaN reads as 0.
    EXPECT_EQ(hash.GetInteger(u"nan", 77), 0);
    // Starts with old text, so the check shows that a null default clears the buffer.
    VWideString out(u"old");
    EXPECT_EQ(Text(hash.GetString(out, u"missing", nullptr)), u"");
}

TEST_F(HashTest, TypedWritersKeepOrReplaceTheValue) {
    VQSHash hash;
    Put(hash, u"narrow", new VQSInteger(0, 0x800000000000007FULL));  // Int8
    Put(hash, u"text", new VQSString(u"x"));
    VQSObject* narrow = hash.FindValue(u"narrow");
    hash.SetInteger(u"narrow", 300);
    // An existing Integer is written in place and keeps its own width. 300 is 0x12C, and its low
    // eight bits are 0x2C, which is 44.
    EXPECT_EQ(hash.FindValue(u"narrow"), narrow);
    EXPECT_EQ(IntegerAt(hash, u"narrow"), 44);
    // A String cannot take an integer, so the value under this tag is replaced by a new Integer;
    // the tag and its position stay.
    hash.SetInteger(u"text", -1);
    EXPECT_EQ(IntegerAt(hash, u"text"), -1);
    hash.SetReal(u"text", 2.5);
    // An Integer kept here would have lost the fraction, so 2.5 shows that the value became a
    // Real.
    EXPECT_DOUBLE_EQ(hash.GetReal(u"text", 0), 2.5);
    hash.SetString(u"new", u"value");
    hash.SetString(u"new", u"again");
    VWideString out;
    EXPECT_EQ(Text(hash.GetString(out, u"new", nullptr)), u"again");
    EXPECT_EQ(hash.GetEntries().GetCount(), 3);
    EXPECT_EQ(TagAt(hash, 0), u"narrow");
}

// One valued entry, one tag without value, and a default element.
TEST_F(HashTest, RecordBytes) {
    VQSHash hash;
    Put(hash, u"a", new VQSInteger(1));
    Element(hash, u"b");
    // The layout is the entry count, then tag and value for each entry, and the default element
    // last. Saving does not apply the default: b is written as nothing even though a default is
    // set.
    const std::string expected =
        Record().Int32(2).Text(u"a").Integer(1).Text(u"b").Nothing().Integer(3).Bytes();
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {new VQSInteger(3)}), 0);
    EXPECT_EQ(SaveRecord(hash, context_), expected);

    VQSHash loaded;
    // Must be gone after loading. Unlike the names of a global space, the entries of a hash are
    // replaced.
    Put(loaded, u"old", new VQSInteger(0));
    std::uint32_t position = 0;
    ASSERT_EQ(LoadRecord(loaded, context_, expected, &position), nullptr);
    // The reader has to stop right at the end of the record, since other records may follow it
    // when hashes are nested.
    EXPECT_EQ(position, expected.size());
    EXPECT_EQ(loaded.GetEntries().GetCount(), 2);
    EXPECT_EQ(IntegerAt(loaded, u"a"), 1);
    // This read is not neutral: it stores the default in b, which is why the second save writes an
    // Integer 3 for b as well as for the default.
    EXPECT_EQ(loaded.GetElementAt(1)->GetTypeTag(), kQSTypeInteger);  // the default filled it
    EXPECT_EQ(SaveRecord(loaded, context_),
              Record().Int32(2).Text(u"a").Integer(1).Text(u"b").Integer(3).Integer(3).Bytes());
}

TEST_F(HashTest, NestedHashRoundTrip) {
    VQSHash hash;
    auto* inner = new VQSHash;
    Put(*inner, u"deep", new VQSString(u"text"));
    Put(hash, u"inner", inner);
    const std::string bytes = SaveRecord(hash, context_);
    VQSHash loaded;
    ASSERT_EQ(LoadRecord(loaded, context_, bytes), nullptr);
    auto* loadedInner = static_cast<VQSHash*>(loaded.FindValue(u"inner"));
    ASSERT_NE(loadedInner, nullptr);
    VWideString out;
    EXPECT_EQ(Text(loadedInner->GetString(out, u"deep", nullptr)), u"text");
    // Saving the loaded hash again compares the whole structure at once, including the absent
    // default element at both levels.
    EXPECT_EQ(SaveRecord(loaded, context_), bytes);
}

// A slot without an entry: written as -1 alone, shown as ": <nothing>", stepped over by lookups.
TEST_F(HashTest, SlotWithoutEntry) {
    // In place of a tag length, -1 marks the slot, and neither tag nor value follows. The last
    // nothing is the absent default element.
    const std::string bytes =
        Record().Int32(3).Text(u"a").Integer(1).Int32(-1).Text(u"c").Integer(3).Nothing().Bytes();
    VQSHash hash;
    ASSERT_EQ(LoadRecord(hash, context_, bytes), nullptr);
    EXPECT_EQ(hash.GetEntries().GetCount(), 3);
    EXPECT_EQ(IntegerAt(hash, u"c"), 3);
    EXPECT_EQ(IntegerResult(hash, u"IsEmpty", Integers({1})), -1);
    EXPECT_EQ(TagAt(hash, 1), u"");
    EXPECT_EQ(hash.GetElementAt(1), nullptr);
    EXPECT_EQ(hash.SetElementAt(1, nullptr), nullptr);
    // The search for b passes over the hole at 1 and compares with c behind it. The place found is
    // right after a, so inserting moves the hole to 2 and c to 3.
    EXPECT_EQ(IntegerResult(hash, u"OrderIndex", {new VQSString(u"b")}), 1);
    EXPECT_EQ(Element(hash, u"b"), 1);  // placed before the hole
    EXPECT_EQ(IntegerAt(hash, u"c"), 3);
    EXPECT_EQ(Dump(hash),
              "要素数 = 4\r\n\t[0] \"a\" : Integer : 1\r\n\t[1] \"b\" : <nothing>\r\n"
              "\t[2] : <nothing>\r\n\t[3] \"c\" : Integer : 3");
    EXPECT_EQ(SaveRecord(hash, context_), Record()
                                              .Int32(4)
                                              .Text(u"a")
                                              .Integer(1)
                                              .Text(u"b")
                                              .Nothing()
                                              .Int32(-1)
                                              .Text(u"c")
                                              .Integer(3)
                                              .Nothing()
                                              .Bytes());
}

TEST_F(HashTest, DamagedRecordsFailAndKeepWhatWasRead) {
    struct Case {
        std::string bytes;
        std::int32_t entriesKept;
    };
    // Entries read before the damage stay in the hash. A length of -1 is a slot without entry, so
    // -2 is the first refused one. Tags must rise strictly, which rules out both a wrong order and
    // a repeated tag; in those cases the first entry is kept.
    const Case cases[] = {
        {Record().Int32(-1).Bytes(), 0},
        {Record().Int32(0x7FFFFFFF).Bytes(), 0},                        // more entries than bytes
        {Record().Int32(2).Text(u"a").Nothing().Int32(-2).Bytes(), 1},  // a length below -1
        {Record().Int32(1).Int32(0x40000000).Units(u"ab").Bytes(), 0},  // text the file does not hold
        {Record().Int32(2).Text(u"b").Nothing().Text(u"a").Nothing().Bytes(), 1},  // out of order
        {Record().Int32(2).Text(u"a").Nothing().Text(u"a").Nothing().Bytes(), 1},  // a tag twice
    };
    for (const Case& c : cases) {
        VQSHash hash;
        EXPECT_STREQ(LoadRecord(hash, context_, c.bytes), kReadFailed);
        EXPECT_EQ(hash.GetEntries().GetCount(), c.entriesKept);
    }
    // An unknown value type fails with the value record's message.
    VQSHash hash;
    // The type of the value is unknown, so the message comes from the value record and is passed
    // on unchanged.
    EXPECT_STREQ(LoadRecord(hash, context_, Record().Int32(1).Text(u"a").Byte(9).Bytes()),
                 "オブジェクトの型が不正です。");
}

// Every record cut short fails cleanly.
TEST_F(HashTest, TruncatedRecordsFail) {
    VQSHash hash;
    Put(hash, u"abc", new VQSString(u"text"));
    auto* inner = new VQSHash;
    Put(*inner, u"x", new VQSInteger(1));
    Put(hash, u"h", inner);
    EXPECT_EQ(IntegerResult(hash, u"SetDefaultElement", {new VQSReal(1)}), 0);
    const std::string bytes = SaveRecord(hash, context_);
    // The record holds a text value, a nested hash and a default element, so the cuts fall inside
    // each of these as well as between them.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        VQSHash loaded;
        EXPECT_NE(LoadRecord(loaded, context_, bytes.substr(0, length)), nullptr) << length;
    }
}

TEST_F(HashTest, ShortWritesFail) {
    VQSHash hash;
    Put(hash, u"abc", new VQSInteger(1));
    const std::string full = SaveRecord(hash, context_);
    // Runs over the limits below the full size, so a write is cut short at each byte of the record
    // in turn. The error has to reach the caller of Save wherever this happens.
    for (std::uint32_t limit = 0; limit < full.size(); ++limit) {
        number_test::LimitedFile file(limit);
        EXPECT_NE(hash.Save(&file, &context_), nullptr) << limit;
    }
}

TEST_F(HashTest, DumpNestsOneTabPerLevel) {
    VQSHash hash;
    auto* inner = new VQSHash;
    Put(*inner, u"x", new VQSInteger(2));
    Put(hash, u"in", inner);
    Put(hash, u"\u540d", new VQSInteger(1));  // a name converted to Shift-JIS
    Element(hash, u"none");
    // Unlike the dump of a global space, the last entry has no line break after it, so a nested
    // hash adds no empty line.
    EXPECT_EQ(Dump(hash),
              "要素数 = 3\r\n\t[0] \"in\" : Hash : 要素数 = 1\r\n\t\t[0] \"x\" : Integer : 2\r\n"
              "\t[1] \"none\" : <nothing>\r\n\t[2] \"名\" : Integer : 1");
    // The second argument is the nesting level: entries are indented by one tab more, here three.
    // Inside the outer dump the same hash stands at level 1 and gets two.
    EXPECT_EQ(Dump(*inner, 2), "要素数 = 1\r\n\t\t\t[0] \"x\" : Integer : 2");
    VQSHash empty;
    EXPECT_EQ(Dump(empty), "要素数 = 0\r\n");
}

}  // namespace
