// The type-specific tables of the values, asked for by name and used as a plug-in library uses
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_stack.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/plugin_test_support.h"

using namespace plugin_test;

namespace {

// The word in front of a table, which holds its owner.
void* WordBefore(void* table, int words) {
    // Counts in pointer-sized words: 1 reads the word right before the table, 2 the word before
    // that. The table must not be null and must have that many words in front of it, since nothing
    // is checked here.
    return reinterpret_cast<void**>(table)[-words];
}

// The tag is checked on what GetRealObject returns, not on the argument. A null or a value that is
// no Integer gives INT64_MIN, a number no case here expects, so a wrong type fails the comparison
// instead of going through a bad cast.
std::int64_t IntegerValue(VQSObject* object) {
    VQSObject* value = VQSObject::GetRealObject(object);
    return value != nullptr && value->GetTypeTag() == kQSTypeInteger
               ? static_cast<VQSInteger*>(value)->GetValue()
               : INT64_MIN;
}

TEST(PluginValueTables, NamesCompareAsEachTypeDefines) {
    // Says where the returned pointer has to lead. A type's own table has its owner one word in
    // front, the object table has it two words in front, and kItself means the object's own
    // address.
    enum Answer { kOwnTable, kObjectTable, kItself, kNothing };
    struct Case {
        const char* what;
        // A function instead of a ready object, so that each row builds its value only when the
        // loop reaches it and no row sees another's state.
        VQSObject* (*make)();
        const char16_t* name;
        Answer answer;
    };
    // The rows fix a difference between the types: Integer, Real, String and Reference accept
    // their table's name in any case, while Array and Hash want the exact spelling. The object
    // table's name is taken in any case even from an Array. A Stack and a global space answer to
    // the Array's name and a Structure to the Hash's, because they share those tables.
    const Case cases[] = {
        {"Integer, exact", []() -> VQSObject* { return new VQSInteger(1); }, u"VQS_INTEGER_INTERFACE",
         kOwnTable},
        {"Integer, any case", []() -> VQSObject* { return new VQSInteger(1); }, u"vqs_integer_interface",
         kOwnTable},
        {"Integer, another type's", []() -> VQSObject* { return new VQSInteger(1); }, u"VQS_REAL_INTERFACE",
         kNothing},
        {"Integer, object table", []() -> VQSObject* { return new VQSInteger(1); }, u"vqs_object",
         kObjectTable},
        {"Integer, itself", []() -> VQSObject* { return new VQSInteger(1); }, u"VQSOBJECT", kItself},
        {"Integer, a longer name", []() -> VQSObject* { return new VQSInteger(1); }, u"VQS_OBJECTS",
         kNothing},
        {"Real, any case", []() -> VQSObject* { return new VQSReal(1.0); }, u"Vqs_Real_Interface", kOwnTable},
        {"String, any case", []() -> VQSObject* { return new VQSString(u"a"); }, u"vqs_string_interface",
         kOwnTable},
        {"Reference, any case", []() -> VQSObject* { return new VQSReference; }, u"vqs_reference_interface",
         kOwnTable},
        {"Array, exact", []() -> VQSObject* { return new VQSArray; }, u"VQS_ARRAY_INTERFACE", kOwnTable},
        {"Array, lower case", []() -> VQSObject* { return new VQSArray; }, u"vqs_array_interface", kNothing},
        {"Array, object table in any case", []() -> VQSObject* { return new VQSArray; }, u"Vqs_Object",
         kObjectTable},
        {"Stack as an Array", []() -> VQSObject* { return new VQSStack; }, u"VQS_ARRAY_INTERFACE", kOwnTable},
        {"Global space as an Array", []() -> VQSObject* { return new VQSGlobal; }, u"VQS_ARRAY_INTERFACE",
         kOwnTable},
        {"Hash, exact", []() -> VQSObject* { return new VQSHash; }, u"VQS_HASH_INTERFACE", kOwnTable},
        {"Hash, lower case", []() -> VQSObject* { return new VQSHash; }, u"vqs_hash_interface", kNothing},
        {"Structure as a Hash", []() -> VQSObject* { return new VQSStructure(u"Point"); },
         u"VQS_HASH_INTERFACE", kOwnTable},
        {"Structure, an Array's name", []() -> VQSObject* { return new VQSStructure(u"Point"); },
         u"VQS_ARRAY_INTERFACE", kNothing},
        {"null name", []() -> VQSObject* { return new VQSInteger(1); }, nullptr, kNothing},
    };
    for (const Case& c : cases) {
        // The table lies inside the object, so the answer may be used only until this pointer
        // deletes the object at the end of the round.
        std::unique_ptr<VQSObject> object(c.make());
        void* answer = object->GetInterface(c.name);
        switch (c.answer) {
            case kOwnTable:
                // Must stop the test on null, because WordBefore reads memory in front of the
                // pointer.
                ASSERT_NE(answer, nullptr) << c.what;
                EXPECT_EQ(WordBefore(answer, 1), object.get()) << c.what;
                break;
            case kObjectTable:
                ASSERT_NE(answer, nullptr) << c.what;
                EXPECT_EQ(WordBefore(answer, 2), object.get()) << c.what;
                // Another spelling of the name has to give the very same table, not a second one.
                EXPECT_EQ(answer, object->GetInterface(u"VQS_OBJECT")) << c.what;
                break;
            case kItself:
                EXPECT_EQ(answer, object.get()) << c.what;
                break;
            case kNothing:
                EXPECT_EQ(answer, nullptr) << c.what;
                break;
        }
    }
}

TEST(PluginValueTables, ObjectTableHandsOutTheTypeTable) {
    VQSInteger integer(12);
    VQS_OBJECT* object = ObjectTable(&integer);
    // A table entry takes the table itself as its first argument. This lookup goes through the
    // object table and must end at the same address as the direct GetInterface call below.
    auto* table = static_cast<VQS_INTEGER_INTERFACE*>(object->GetInterface(object, u"VQS_INTEGER_INTERFACE"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, integer.GetInterface(u"VQS_INTEGER_INTERFACE"));
    EXPECT_EQ(table->GetInteger(table), 12);
}

// A store through the table goes through the Integer's mask, so a variable declared narrower than
// 64 bits never holds more than its width. The masks with the top bit set are the signed ones.
TEST(PluginValueTables, IntegerStoresKeepTheVariableWidth) {
    struct Case {
        const char* what;
        std::uint64_t mask;
        std::int32_t value;
        std::int64_t stored;
    };
    // For the signed 8-bit mask, 200 is 0xC8 and its low seven bits are 0x48, which is 72. The low
    // seven bits of -200 are 0x38, or 56, and with the sign filling the bits above them the value
    // is 56 - 128 = -72. For the unsigned masks -1 is all ones, so exactly the mask remains: 255
    // or 0xFFFFFFFF.
    const Case cases[] = {
        {"Uint8 takes -1 as 255", 0x00000000000000FFULL, -1, 255},
        {"Int8 keeps the low bits of 200", 0x800000000000007FULL, 200, 72},
        {"Int8 keeps a negative sign", 0x800000000000007FULL, -200, -72},
        {"Uint32 takes -1", 0x00000000FFFFFFFFULL, -1, 0xFFFFFFFFLL},
        {"full width sign-extends", VQSInteger::kFullMask, -7, -7},
    };
    for (const Case& c : cases) {
        VQSInteger integer(0, c.mask);
        auto* table = Interface<VQS_INTEGER_INTERFACE>(&integer, u"VQS_INTEGER_INTERFACE");
        table->SetInteger(table, c.value);
        EXPECT_EQ(integer.GetValue(), c.stored) << c.what;
        // Reads back through the table as well, so a getter that cut the value to 32 bits would
        // show in the Uint32 row.
        EXPECT_EQ(table->GetInteger64(table), c.stored) << c.what;
    }
    VQSInteger wide(0);
    auto* table = Interface<VQS_INTEGER_INTERFACE>(&wide, u"VQS_INTEGER_INTERFACE");
    // The low half comes first and the high half second: 5 and 0x80000001 make 0x8000000100000005.
    // The top bit makes the stored value negative, hence the unsigned cast in the comparison.
    table->SetInteger64(table, 0x00000005u, 0x80000001u);
    EXPECT_EQ(static_cast<std::uint64_t>(wide.GetValue()), 0x8000000100000005ULL);
    EXPECT_EQ(table->GetInteger(table), 5);  // the low 32 bits
    VQSInteger narrow(0, 0x000000000000FFFFULL);
    table = Interface<VQS_INTEGER_INTERFACE>(&narrow, u"VQS_INTEGER_INTERFACE");
    // The high half, 7, lies wholly outside the 16-bit mask and vanishes; of 0x12345 the low 16
    // bits, 0x2345, stay.
    table->SetInteger64(table, 0x00012345u, 0x7u);
    EXPECT_EQ(narrow.GetValue(), 0x2345);
}

TEST(PluginValueTables, RealReadsAndWrites) {
    VQSReal real(1.25);
    auto* table = Interface<VQS_REAL_INTERFACE>(&real, u"VQS_REAL_INTERFACE");
    // Both numbers of this test have exact binary forms, so comparing for equality is sound here.
    EXPECT_EQ(table->GetReal(table), 1.25);
    table->SetReal(table, -3.5);
    EXPECT_EQ(real.GetValue(), -3.5);
}

TEST(PluginValueTables, StringBufferIsFilledInPlaceAndEndedSafely) {
    VQSString string(u"abc");
    auto* table = Interface<VQS_STRING_INTERFACE>(&string, u"VQS_STRING_INTERFACE");
    EXPECT_EQ(std::u16string(table->GetText(table)), u"abc");
    // A negative size is refused with null, and the text must still be usable for the calls that
    // follow.
    EXPECT_EQ(table->GetBuffer(table, -1), nullptr);

    char16_t* buffer = table->GetBuffer(table, 6);
    ASSERT_NE(buffer, nullptr);
    EXPECT_GT(string.GetText().GetCapacity(), 5u);
    // Copies four units and no terminator. The text gets its length and its end only from
    // ReleaseBuffer, so the pair of calls belongs together.
    std::char_traits<char16_t>::copy(buffer, u"wxyz", 4);
    table->ReleaseBuffer(table, 4);
    EXPECT_EQ(std::u16string(string.GetText().GetText()), u"wxyz");
    EXPECT_EQ(string.GetText().GetLength(), 4);

    buffer = table->GetBuffer(table, 6);
    // The explicit count of 5 carries the NUL in the middle and the letters after it into the
    // buffer. A release with -1 then has to find length 2 by itself.
    std::char_traits<char16_t>::copy(buffer, u"ab\0cd", 5);
    table->ReleaseBuffer(table, -1);  // up to the first NUL
    EXPECT_EQ(std::u16string(string.GetText().GetText()), u"ab");

    // A length past the buffer ends the text at the buffer's end, never beyond it.
    const std::uint32_t capacity = string.GetText().GetCapacity();
    table->ReleaseBuffer(table, 100000);
    EXPECT_LE(static_cast<std::uint32_t>(string.GetText().GetLength()), capacity);
    // The unit at index length must be the terminator, or readers that take the text as a plain
    // pointer would run on.
    EXPECT_EQ(string.GetText().GetText()[string.GetText().GetLength()], 0);
}

// Holds an Array with an empty slot between two Integers, so that an empty element and a missing
// one can be told apart. Tests edit through table_ and read the outcome from array_ directly, so
// an entry of the table is not judged by another entry of the same table.
class PluginArrayTable : public testing::Test {
protected:
    void SetUp() override { Refill(); }
    // [10, empty, 30]
    void Refill() {
        // Clears what an earlier case left, which makes Refill fit to be called again and again
        // within one test.
        array_.GetElements().DeleteAll();
        array_.GetElements().Add(new VQSInteger(10));
        array_.GetElements().Add(nullptr);
        array_.GetElements().Add(new VQSInteger(30));
        table_ = Interface<VQS_ARRAY_INTERFACE>(&array_, u"VQS_ARRAY_INTERFACE");
    }
    // Writes an empty slot as "_" and puts a space after each element, the last one too: [10,
    // empty, 30] gives "10 _ 30 ". Expected strings therefore end in a space.
    std::string Contents() {
        std::string text;
        for (std::int32_t i = 0; i < array_.GetElements().GetCount(); ++i) {
            VQSObject* element = array_.GetElements().GetAt(i);
            text += element != nullptr ? std::to_string(IntegerValue(element)) : "_";
            text += ' ';
        }
        return text;
    }

    VQSArray array_;
    VQS_ARRAY_INTERFACE* table_ = nullptr;
};

TEST_F(PluginArrayTable, LengthAndEmptiness) {
    EXPECT_EQ(table_->GetLength(table_), 3);
    // Indexes outside the array count as empty instead of failing: 3 equals the length, and the
    // negative ones lie below the start.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 1},  {2, 0},
                                                           {3, 1}, {-1, 1}, {INT32_MIN, 1}};
    for (const auto& [index, empty] : cases) EXPECT_EQ(table_->IsEmpty(table_, index), empty) << index;
}

TEST_F(PluginArrayTable, EditsAndTheirLimits) {
    struct Case {
        const char* what;
        void (*edit)(VQS_ARRAY_INTERFACE* table, VQSContext& context);
        const char* contents;
    };
    // Bad indexes are not all treated alike. Swap, Remove and Detach do nothing, while Insert
    // adapts: below 0 it puts the element in front, and at index 5 of three elements it first adds
    // empty slots 3 and 4. Detaching the empty slot 1 returns null too, but still takes the slot
    // out, so a null answer does not mean that the array is unchanged.
    const Case cases[] = {
        {"swap", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Swap(t, 0, 2); }, "30 _ 10 "},
        {"swap past the end", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Swap(t, 0, 3); }, "10 _ 30 "},
        {"swap below 0", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Swap(t, -1, 0); }, "10 _ 30 "},
        {"insert inside",
         [](VQS_ARRAY_INTERFACE* t, VQSContext& c) {
             // The new Integer is handed over to the array, so the case does not delete it.
             t->Insert(t, 1, Callbacks(c)->CreateInteger(Callbacks(c), 20));
         },
         "10 20 _ 30 "},
        {"insert past the end",
         [](VQS_ARRAY_INTERFACE* t, VQSContext& c) {
             t->Insert(t, 5, Callbacks(c)->CreateInteger(Callbacks(c), 60));
         },
         "10 _ 30 _ _ 60 "},
        {"insert below 0 goes in front",
         [](VQS_ARRAY_INTERFACE* t, VQSContext& c) {
             t->Insert(t, -4, Callbacks(c)->CreateInteger(Callbacks(c), 0));
         },
         "0 10 _ 30 "},
        {"insert nothing", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Insert(t, 0, nullptr); }, "10 _ 30 "},
        {"remove clipped to the end", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Remove(t, 1, 100); },
         "10 "},
        {"remove from past the end", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Remove(t, 3, 1); },
         "10 _ 30 "},
        {"remove below 0", [](VQS_ARRAY_INTERFACE* t, VQSContext&) { t->Remove(t, -1, 2); }, "10 _ 30 "},
        {"detach past the end",
         [](VQS_ARRAY_INTERFACE* t, VQSContext&) { EXPECT_EQ(t->Detach(t, 3), nullptr); }, "10 _ 30 "},
        {"detach an empty slot",
         [](VQS_ARRAY_INTERFACE* t, VQSContext&) { EXPECT_EQ(t->Detach(t, 1), nullptr); }, "10 30 "},
    };
    for (const Case& c : cases) {
        Refill();
        // This context ends with the round, while an element it created stays in array_ until the
        // next Refill. Elements must therefore not depend on the context that made them.
        VQSContext context;
        c.edit(table_, context);
        EXPECT_EQ(Contents(), c.contents) << c.what;
    }
}

TEST_F(PluginArrayTable, DetachedElementBelongsToTheCaller) {
    VQS_OBJECT* detached = table_->Detach(table_, 2);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(Contents(), "10 _ ");
    // A library gets only the object table back, so the value is reached through OwnerOf.
    EXPECT_EQ(IntegerValue(OwnerOf(detached)), 30);
    detached->Delete(detached);  // no double free once the array goes
}

// Holds a Hash with two tags, added in the order a, b. Tests that address tags by number rely on
// that order.
class PluginHashTable : public testing::Test {
protected:
    void SetUp() override {
        hash_.SetInteger(u"a", 1);
        hash_.SetInteger(u"b", 2);
        table_ = Interface<VQS_HASH_INTERFACE>(&hash_, u"VQS_HASH_INTERFACE");
    }
    VQSHash hash_;
    VQS_HASH_INTERFACE* table_ = nullptr;
};

TEST_F(PluginHashTable, ReadsWithoutMakingTags) {
    EXPECT_EQ(table_->GetLength(table_), 2);
    EXPECT_EQ(IntegerValue(OwnerOf(table_->GetElement(table_, u"b"))), 2);
    EXPECT_EQ(table_->GetElement(table_, u"c"), nullptr);
    EXPECT_EQ(table_->GetLength(table_), 2);  // the missing tag was not made

    // Number 1 is "b", the second tag added. The valid numbers are 0 and 1, so both 2 and -1 below
    // have to give null.
    VQS_OBJECT* name = table_->GetTagName(table_, 1);
    ASSERT_NE(name, nullptr);
    auto* text = static_cast<VQS_STRING_INTERFACE*>(name->GetInterface(name, u"VQS_STRING_INTERFACE"));
    EXPECT_EQ(std::u16string(text->GetText(text)), u"b");
    name->Delete(name);  // a new String, the caller's
    EXPECT_EQ(table_->GetTagName(table_, 2), nullptr);
    EXPECT_EQ(table_->GetTagName(table_, -1), nullptr);
}

TEST_F(PluginHashTable, RemovingKeepsTheDefaultElement) {
    table_->Remove(table_, u"a");
    // Removing a tag that is not there is no error and must not change the length.
    table_->Remove(table_, u"zz");
    EXPECT_EQ(table_->GetLength(table_), 1);
    VQSContext context;
    table_->SetDefaultElement(table_, Callbacks(context)->CreateInteger(Callbacks(context), 9));
    // The second default takes the place of the first, and RemoveAll below clears the tags but not
    // this default.
    table_->SetDefaultElement(table_,
                              Callbacks(context)->CreateInteger(Callbacks(context), 8));  // replaces 9
    table_->RemoveAll(table_);
    EXPECT_EQ(table_->GetLength(table_), 0);
    // A new tag without a value reads as a copy of the default element.
    VQSString tag(u"x");
    std::int32_t index = -1;
    // Unlike the table's GetElement, this lookup makes a missing tag and reports its number
    // through index. Null means that no error occurred.
    ASSERT_EQ(hash_.GetElementIndex(&index, &tag), nullptr);
    EXPECT_EQ(IntegerValue(hash_.GetElementAt(index)), 8);
}

// The Structure answers through the Hash's table, so removing the tag "parent" there has to drop
// the parent link kept by the Structure as well. Otherwise type queries would still reach the
// deleted base.
TEST(PluginHashTableOfStructure, RemovingTheParentForgetsTheLink) {
    struct Case {
        const char* what;
        void (*remove)(VQS_HASH_INTERFACE* table);
    };
    const Case cases[] = {
        {"Remove", [](VQS_HASH_INTERFACE* t) { t->Remove(t, u"parent"); }},
        {"RemoveAll", [](VQS_HASH_INTERFACE* t) { t->RemoveAll(t); }},
    };
    for (const Case& c : cases) {
        VQSStructure derived(u"Derived");
        ASSERT_EQ(derived.SetMember(u"parent", new VQSStructure(u"Base")), nullptr);
        ASSERT_EQ(derived.SetMember(u"a", new VQSInteger(1)), nullptr);
        // Makes sure that the base is found before the removal; without this the null checks below
        // would prove nothing.
        ASSERT_NE(derived.QueryType(u"Base"), nullptr);
        c.remove(Interface<VQS_HASH_INTERFACE>(&derived, u"VQS_HASH_INTERFACE"));
        EXPECT_EQ(derived.GetParent(), nullptr) << c.what;
        EXPECT_EQ(derived.QueryType(u"Base"), nullptr) << c.what;
        // Number 5 is past what is left in the Structure, so the answer has to be null without
        // going on to the former parent.
        EXPECT_EQ(derived.GetElementAt(5), nullptr) << c.what;
    }
}

TEST(PluginReferenceTable, TargetsFollowTheChainAndRebind) {
    VQSInteger integer(5);
    VQSReference inner;
    inner.SetVariable(true);
    inner.LinkTarget(&integer, nullptr);
    VQSReference outer;
    outer.SetVariable(true);
    outer.LinkTarget(&inner, nullptr);
    auto* table = Interface<VQS_REFERENCE_INTERFACE>(&outer, u"VQS_REFERENCE_INTERFACE");
    // The table's GetTarget goes through inner to the Integer at the end of the chain, whereas the
    // C++ GetTarget used further down gives the direct target.
    EXPECT_EQ(table->GetTarget(table), ObjectTable(&integer));

    VQSContext context;
    VQSReal real(2.0);
    table->SetTarget(table, ObjectTable(&real), Callbacks(context));
    EXPECT_EQ(outer.GetTarget(), &real);
    EXPECT_EQ(table->GetTarget(table), ObjectTable(&real));
    // Null unlinks the reference. Since real is declared after outer and destroyed before it,
    // outer also no longer points at real by then.
    table->SetTarget(table, nullptr, Callbacks(context));
    EXPECT_EQ(table->GetTarget(table), nullptr);
}

}  // namespace
