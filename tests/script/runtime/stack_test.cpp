/*
 * Pins how the script stack resolves names and numbers to slots, what popping and releasing
 * remove, and the exact bytes of its saved record. Tests of a live stack build it with BuildCall
 * or by hand, resolve indexes through Lookup and read slots back with IntegerAt. Tests of the
 * record write bytes with SaveRecord or Record and give them to a fresh or an already used stack
 * through LoadRecord. A namespace covers the slots from its base upward, so the order of the
 * pushes fixes the slot numbers a test expects. A null error means success.
 */
#include "script/runtime/values/qs_stack.h"

#include <memory>
#include <vector>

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

// A name that exists only in the caller gets this answer too, so a script cannot tell a hidden
// variable from a missing one.
constexpr const char* kNotFound = "スタック上に変数が見つかりませんでした。";
// Made from an error code and compared with EXPECT_EQ as a value, while errors that carry a
// message are compared as text with EXPECT_STREQ.
const TZKError kDamaged = MakeErrorCode(kErrorCodeGeneral);

// Each test gets its own context and an empty stack. context_ is declared first and so destroyed
// last, which keeps it alive while the stack deletes its slots.
class StackTest : public testing::Test {
protected:
    // f (base 0): x, then a return address; the call boundary; g (base 2): y; a block (base 3): z.
    void BuildCall() {
        stack_.PushNamespace(u"f");
        stack_.AddVariable(u"x", new VQSInteger(1));
        stack_.Push(new VQSInteger(100));
        // The flag has to be set while f is still the current namespace, because
        // GetCurrentNamespace gives the one pushed last. Look-ups that start in g or in its block
        // stop before the namespace that carries it.
        stack_.GetCurrentNamespace()->flags |= VQSStack::kCallBoundary;
        stack_.PushNamespace(u"g");
        stack_.AddVariable(u"y", new VQSInteger(2));
        stack_.PushNamespace(u"");
        stack_.AddVariable(u"z", new VQSInteger(3));
    }
    // Takes ownership of the index, so a test can pass a new object straight in; it is deleted
    // whether the look-up succeeds or fails. Null is passed through as a null index.
    TZKError Lookup(VQSObject* index, std::int32_t* number) {
        std::unique_ptr<VQSObject> owned(index);
        return stack_.GetElementIndex(number, index);
    }
    // Gives -999 for an empty slot or one that holds no Integer, so a wrong slot shows as a failed
    // comparison. The tag is tested before the cast, which would otherwise read a foreign object.
    std::int64_t IntegerAt(std::int32_t slot) {
        VQSObject* value = stack_.GetElementAt(slot);
        return value != nullptr && value->GetTypeTag() == kQSTypeInteger
                   ? static_cast<VQSInteger*>(value)->GetValue()
                   : -999;
    }

    VQSContext context_;
    VQSStack stack_;
};

TEST_F(StackTest, LookupsStayInsideTheCurrentFunction) {
    BuildCall();
    struct Case {
        VQSObject* index;
        const char* error;
        // Compared only where error is null; the 0 in the failing rows is a filler.
        std::int32_t number;
    };
    // The block with base 3 is current and g below it has base 2. Numbers count from g, the first
    // namespace of the function, so 0 gives slot 0 + 2 = 2 and 1 gives slot 3. Each index object
    // is used up by one Lookup, so a row cannot be looked up twice.
    const Case cases[] = {
        {new VQSString(u"z"), nullptr, 3},
        {new VQSString(u"y"), nullptr, 2},
        {new VQSString(u"x"), kNotFound, 0},  // the caller's
        {new VQSInteger(0), nullptr, 2},      // the first slot of the function's first namespace
        {new VQSInteger(1), nullptr, 3},
        {new VQSInteger(50), nullptr, 52},  // not checked here
        {new VQSReal(0), "スタックに対する不正な型の指標が指定されました。", 0},
        {nullptr, "スタックに対する不正な型の指標が指定されました。", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::int32_t number = -1;
        const TZKError error = Lookup(cases[i].index, &number);
        if (cases[i].error != nullptr) {
            EXPECT_STREQ(error, cases[i].error) << i;
        } else {
            EXPECT_EQ(error, nullptr) << i;
            EXPECT_EQ(number, cases[i].number) << i;
        }
    }
    // The number 50 became slot 52 without an error although the stack has four slots. The range
    // is only checked when the slot is fetched, which gives null.
    EXPECT_EQ(stack_.GetElementAt(52), nullptr);
    // Without the boundary the caller's names are in reach and numbers count from slot 0.
    stack_.GetNamespace(0)->flags = 0;
    std::int32_t number = -1;
    EXPECT_EQ(Lookup(new VQSString(u"x"), &number), nullptr);
    EXPECT_EQ(number, 0);
    // The count now starts at the base of f, so 1 gives slot 0 + 1 = 1, where the same index gave
    // 3 with the boundary in place.
    EXPECT_EQ(Lookup(new VQSInteger(1), &number), nullptr);
    EXPECT_EQ(number, 1);
}

// There is no base to add here, so 5 stays 5 even though the stack has a single slot. There are no
// names to search either, so a name cannot be found.
TEST_F(StackTest, WithoutNamespacesNumbersAreSlots) {
    stack_.Push(new VQSInteger(1));
    std::int32_t number = -1;
    EXPECT_EQ(Lookup(new VQSInteger(5), &number), nullptr);
    EXPECT_EQ(number, 5);
    EXPECT_STREQ(Lookup(new VQSString(u"x"), &number), kNotFound);
    // A local object, because the failing AddVariable must not take it: the stack deletes the
    // objects it holds, and this one ends with the test. The unchanged height confirms that it was
    // not added.
    VQSInteger value(1);
    EXPECT_STREQ(stack_.AddVariable(u"v", &value), "スタック上に名前空間が存在しません。");
    EXPECT_EQ(stack_.GetHeight(), 1);
}

// Names are kept by position: tag i belongs to slot base + i. Adding v after two unnamed pushes
// therefore has to fill tags 0 and 1 with null first, so that v becomes tag 2 and is found in slot
// 1 + 2 = 3.
TEST_F(StackTest, TemporariesGetNullNames) {
    stack_.Push(new VQSInteger(0));
    stack_.PushNamespace(u"f");
    stack_.Push(new VQSInteger(1));
    stack_.Push(new VQSInteger(2));
    ASSERT_EQ(stack_.AddVariable(u"v", new VQSInteger(3)), nullptr);
    // A null name is accepted. The slot counts as a variable and moves variableEnd, but its tag
    // stays null.
    ASSERT_EQ(stack_.AddVariable(nullptr, new VQSInteger(4)), nullptr);
    const VQSStack::VNamespace* space = stack_.GetCurrentNamespace();
    ASSERT_EQ(space->GetCount(), 4);
    EXPECT_EQ(space->GetTag(0), nullptr);
    EXPECT_EQ(space->GetTag(1), nullptr);
    EXPECT_EQ(Text(*space->GetTag(2)), u"v");
    EXPECT_EQ(space->GetTag(3), nullptr);
    EXPECT_EQ(space->base, 1);
    // An absolute slot number, one past the last variable: base 1 plus 4 tags.
    EXPECT_EQ(space->variableEnd, 5);
    std::int32_t number = -1;
    EXPECT_EQ(Lookup(new VQSString(u"v"), &number), nullptr);
    EXPECT_EQ(IntegerAt(number), 3);
}

// f starts at base 1, so the value below it belongs to whatever was there before f and is out of
// reach for Pop. With nothing above the base, or on an empty stack, Pop gives null and leaves the
// height alone.
TEST_F(StackTest, PopNeverCrossesTheBase) {
    stack_.Push(new VQSInteger(1));
    stack_.PushNamespace(u"f");
    EXPECT_EQ(stack_.Pop(), nullptr);
    EXPECT_EQ(stack_.GetHeight(), 1);
    stack_.Push(new VQSInteger(2));
    // Pop hands the object over to the caller, who has to delete it.
    std::unique_ptr<VQSObject> top(stack_.Pop());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(top.get())->GetValue(), 2);
    VQSStack empty;
    EXPECT_EQ(empty.Pop(), nullptr);
}

TEST_F(StackTest, PopNamespaceReleasesThenDeletesItsSlots) {
    stack_.PushNamespace(u"outer");
    stack_.AddVariable(u"kept", new VQSInteger(1));
    stack_.PushNamespace(u"inner");
    stack_.AddVariable(u"a", new VQSInteger(2));
    stack_.Push(new VQSInteger(3));
    // Linked to the variable a in slot 1. Its target reads null after the pop, so references to a
    // slot are cleared when the slot goes; otherwise this one would keep a pointer to a deleted
    // object.
    VQSReference watcher;
    watcher.LinkTarget(stack_.GetElementAt(1), &context_);
    VWideString name;
    ASSERT_EQ(stack_.PopNamespace(&name, &context_), nullptr);
    EXPECT_EQ(Text(name), u"inner");
    // inner has base 1, so the variable a and the temporary 3 both go, and the height falls from 3
    // to 1.
    EXPECT_EQ(stack_.GetHeight(), 1);
    EXPECT_EQ(watcher.GetTarget(), nullptr);
    EXPECT_EQ(IntegerAt(0), 1);
    ASSERT_EQ(stack_.PopNamespace(&name, &context_), nullptr);
    EXPECT_EQ(stack_.GetHeight(), 0);
    // Popping a namespace that is not there is an error, unlike Pop, which just gives null.
    EXPECT_STREQ(stack_.PopNamespace(&name, &context_), "解放する名前空間が存在しません。");
}

TEST_F(StackTest, ReleaseTemporariesKeepsTheVariables) {
    EXPECT_STREQ(stack_.ReleaseTemporaries(&context_), "名前空間が存在しません。");
    stack_.Push(new VQSInteger(0));
    stack_.PushNamespace(u"try");
    stack_.Push(new VQSInteger(1));
    ASSERT_EQ(stack_.ReleaseTemporaries(&context_), nullptr);
    EXPECT_EQ(stack_.GetHeight(), 1);  // no variables: back to the base
    stack_.AddVariable(u"e", new VQSInteger(2));
    stack_.Push(new VQSInteger(3));
    stack_.Push(new VQSInteger(4));
    ASSERT_EQ(stack_.ReleaseTemporaries(&context_), nullptr);
    // e is in slot 1, so the variables end at 2. The temporaries 3 and 4 in slots 2 and 3 go, and
    // the height falls from 4 to 2.
    EXPECT_EQ(stack_.GetHeight(), 2);
    EXPECT_EQ(IntegerAt(1), 2);
}

// The stack is itself a script object and so can be asked for the operations of a value. It has to
// refuse them with a message rather than act on its slots.
TEST_F(StackTest, ValueOperationsAndMembersFail) {
    BuildCall();
    VQSInteger operand(1);
    std::int32_t answer = 0;
    std::int32_t number = 0;
    VQSElementArray arguments;
    EXPECT_STREQ(stack_.Assign(&context_, &operand), "定義されていない代入操作です。");
    EXPECT_STREQ(stack_.UnaryOperate(&context_, kQSUnaryPlus), "定義されていない単項演算子です。");
    EXPECT_STREQ(stack_.BinaryOperate(&context_, kQSBinaryAdd, &operand), "定義されていない演算操作です。");
    EXPECT_STREQ(stack_.Compare(&context_, &answer, kQSCompareEqual, &operand),
                 "定義されていない比較操作です。");
    EXPECT_STREQ(stack_.GetMemberFunctionIndex(&context_, &number, u"GetLength"),
                 "定義されていない関数の呼び出しです。");
    EXPECT_STREQ(stack_.CallMemberFunction(&context_, 0, &arguments), "定義されていない関数の呼び出しです。");
    EXPECT_EQ(std::u16string(stack_.GetTypeName()), u"Stack");
    // The tag is that of an array although the type name is Stack, so code that decides by the tag
    // treats a stack as an array.
    EXPECT_EQ(stack_.GetTypeTag(), kQSTypeArray);
}

TEST_F(StackTest, DuplicateIsAPlainArray) {
    BuildCall();
    std::unique_ptr<VQSObject> copy(stack_.Duplicate());
    ASSERT_NE(copy, nullptr);
    // The copy is an array and not a stack, so the names, bases and call boundaries are not
    // carried over.
    EXPECT_STREQ(copy->GetClassName(), "VQSArray");
    auto& array = static_cast<VQSArray&>(*copy);
    ASSERT_EQ(array.GetElements().GetCount(), 4);
    // Different objects with equal values: both containers delete their elements, so a shared
    // element would be deleted twice.
    EXPECT_NE(array.GetElementAt(3), stack_.GetElementAt(3));
    EXPECT_EQ(static_cast<VQSInteger*>(array.GetElementAt(3))->GetValue(), 3);
}

// One slot named a in the namespace f, which made a call from it.
TEST_F(StackTest, RecordBytes) {
    stack_.PushNamespace(u"f");
    stack_.AddVariable(u"a", new VQSInteger(7));
    stack_.GetCurrentNamespace()->flags = VQSStack::kCallBoundary;
    // In order: the slot count and the slot, the namespace count, then for the namespace its
    // flags, name, base, variableEnd, handlerAddress, name count and names. The call boundary is
    // the flag value 1. Neither callDepth nor thisEntry is saved.
    const std::string expected = Record()
                                     .Int32(1)
                                     .Integer(7)
                                     .Int32(1)
                                     .Int32(1)
                                     .Text(u"f")
                                     .Int32(0)
                                     .Int32(1)
                                     .Int32(0)
                                     .Int32(1)
                                     .Text(u"a")
                                     .Bytes();
    EXPECT_EQ(SaveRecord(stack_, context_), expected);
    VQSStack loaded;
    std::uint32_t position = 0;
    ASSERT_EQ(LoadRecord(loaded, context_, expected, &position), nullptr);
    // Loading has to use up exactly the bytes of the record, so that whatever follows it in a
    // larger file is read from the right place.
    EXPECT_EQ(position, expected.size());
    std::int32_t number = -1;
    VQSString name(u"a");
    // f carries the call boundary itself and its name a is still found. The flag hides a namespace
    // from those above it, not from look-ups that start in it.
    ASSERT_EQ(loaded.GetElementIndex(&number, &name), nullptr);
    EXPECT_EQ(number, 0);
}

// A namespace lies one call deeper than the namespace a call was made from; blocks stay at their
// function's depth. The depth follows from the flags, so a loaded stack has the same depths and a
// spare namespace taken again gets its new one.
TEST_F(StackTest, CallDepthsFollowTheCallBoundaries) {
    EXPECT_EQ(stack_.GetNextCallDepth(), 1);
    BuildCall();  // f, call, g, block
    std::vector<std::int32_t> depths;
    for (std::int32_t i = 0; i < stack_.GetNamespaceCount(); ++i)
        depths.push_back(stack_.GetNamespace(i)->callDepth);
    // f gets 1 as the first namespace. g is pushed after f was marked, so it gets 1 + 1 = 2. The
    // block is pushed on g, which has no mark, and stays at 2.
    EXPECT_EQ(depths, (std::vector<std::int32_t>{1, 2, 2}));
    EXPECT_EQ(stack_.GetNextCallDepth(), 2);
    // Marks the block as the place of a further call, which raises the next depth to 3 before any
    // namespace has it.
    stack_.GetCurrentNamespace()->flags |= VQSStack::kCallBoundary;
    EXPECT_EQ(stack_.GetNextCallDepth(), 3);

    VQSStack loaded;
    ASSERT_EQ(LoadRecord(loaded, context_, SaveRecord(stack_, context_)), nullptr);
    ASSERT_EQ(loaded.GetNamespaceCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.GetNamespace(i)->callDepth, depths[i]) << i;
    EXPECT_EQ(loaded.GetNextCallDepth(), 3);

    // Back in f after g returned: its next block is at f's depth, although the spare it reuses
    // was deeper.
    ASSERT_EQ(stack_.PopNamespace(nullptr, &context_), nullptr);
    ASSERT_EQ(stack_.PopNamespace(nullptr, &context_), nullptr);
    // Undoes the mark that BuildCall set. If it stayed, the next namespace would count as a new
    // call and get depth 2.
    stack_.GetCurrentNamespace()->flags &= ~VQSStack::kCallBoundary;
    ASSERT_EQ(stack_.PushNamespace(u""), nullptr);
    EXPECT_EQ(stack_.GetCurrentNamespace()->callDepth, 1);
}

TEST_F(StackTest, TwoNamespacesRoundTrip) {
    BuildCall();
    // The flag and the address differ from their defaults, so a field lost on the way through the
    // record shows up.
    stack_.GetCurrentNamespace()->flags |= VQSStack::kTryNamespace;
    stack_.GetCurrentNamespace()->handlerAddress = 1234;
    stack_.Push(nullptr);  // an empty slot
    const std::string bytes = SaveRecord(stack_, context_);
    VQSStack loaded;
    // The target is in use. Loading has to replace its contents and not add to them, or there
    // would be 4 namespaces and 6 slots.
    loaded.PushNamespace(u"old");
    loaded.Push(new VQSInteger(9));
    ASSERT_EQ(LoadRecord(loaded, context_, bytes), nullptr);
    ASSERT_EQ(loaded.GetNamespaceCount(), 3);
    ASSERT_EQ(loaded.GetHeight(), 5);
    for (std::int32_t i = 0; i < 3; ++i) {
        const VQSStack::VNamespace* a = stack_.GetNamespace(i);
        const VQSStack::VNamespace* b = loaded.GetNamespace(i);
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(Text(a->name), Text(b->name));
        EXPECT_EQ(a->base, b->base);
        EXPECT_EQ(a->variableEnd, b->variableEnd);
        EXPECT_EQ(a->handlerAddress, b->handlerAddress);
        EXPECT_EQ(a->GetCount(), b->GetCount());
    }
    EXPECT_EQ(loaded.GetElementAt(4), nullptr);
    // Saving again also covers what the loop leaves out, such as the texts of the variable names.
    EXPECT_EQ(SaveRecord(loaded, context_), bytes);
}

TEST_F(StackTest, RecordCutAfterTheSlots) {
    // Both counted slots are there, and the bytes end where the namespace count belongs. The slots
    // are kept, while old is dropped because it described the contents that were replaced.
    const std::string bytes = Record().Int32(2).Integer(1).Nothing().Bytes();
    VQSStack loaded;
    loaded.PushNamespace(u"old");
    EXPECT_EQ(LoadRecord(loaded, context_, bytes), kDamaged);
    EXPECT_EQ(loaded.GetHeight(), 2);
    EXPECT_EQ(loaded.GetNamespaceCount(), 0);
    // Fewer slot records than counted: the slots' own failure, and no namespace is left above
    // the slots that remain.
    loaded.PushNamespace(u"above");
    EXPECT_NE(LoadRecord(loaded, context_, Record().Int32(5).Bytes()), nullptr);
    EXPECT_EQ(loaded.GetNamespaceCount(), 0);
}

// Namespace records of a two-slot stack that do not fit it.
TEST_F(StackTest, DamagedNamespacesFailAndKeepTheGoodOnes) {
    // Builds one namespace record without flags, named n. Each character of names becomes a
    // variable name of its own, so u"ab" writes a count of 2 and the names a and b.
    const auto space = [](std::int32_t base, std::int32_t variableEnd, const std::u16string& names) {
        Record record;
        record.Int32(0)
            .Text(u"n")
            .Int32(base)
            .Int32(variableEnd)
            .Int32(0)
            .Int32(static_cast<std::int32_t>(names.size()));
        for (const char16_t c : names) record.Text(std::u16string(1, c));
        return record.Bytes();
    };
    // Ends before the namespace count, with which the tail of each case begins.
    const std::string slots = Record().Int32(2).Integer(1).Integer(2).Bytes();
    const std::string padding(32, '\0');  // enough bytes for one record, so the fields are read
    // A first record long enough that the second may be cut after its flags.
    const std::string longName =
        Record().Int32(0).Text(std::u16string(30, u'n')).Int32(0).Int32(0).Int32(0).Int32(0).Bytes();
    struct Case {
        std::string tail;
        // How many namespaces remain after the failure: those whose records came before the
        // damaged one.
        std::int32_t kept;
    };
    // With two slots, base 1 and the names a and b would need slots 1 and 2, but the last slot is
    // 1. In the reversed case base 1 is good and kept, and the following base 0 lies below it and
    // fails. The count is held against the remaining bytes before any record is taken, which is
    // why 1000 keeps nothing although its first record is good.
    const Case cases[] = {
        {Record().Int32(1).Append(space(3, 0, u"")).Bytes(), 0},   // base past the slots
        {Record().Int32(1).Append(space(-1, 0, u"")).Bytes(), 0},  // negative base
        {Record().Int32(2).Append(space(1, 2, u"a")).Append(space(0, 0, u"")).Bytes(),
         1},                                                        // nesting reversed
        {Record().Int32(1).Append(space(0, 3, u"")).Bytes(), 0},    // variables past the slots
        {Record().Int32(1).Append(space(1, -5, u"")).Bytes(), 0},   // variable end below the base
        {Record().Int32(1).Append(space(1, 0, u"ab")).Bytes(), 0},  // names past the slots
        {Record().Int32(-1).Bytes(), 0},
        {Record().Int32(1000).Append(space(0, 0, u"")).Bytes(), 0},                 // more records than bytes
        {Record().Int32(1).Int32(0).Int32(-2).Append(padding).Bytes(), 0},          // negative name length
        {Record().Int32(1).Int32(0).Int32(0x7FFFFFFF).Append(padding).Bytes(), 0},  // a name not there
        {Record().Int32(2).Append(longName).Int32(0).Bytes(), 1},                   // cut after the flags
        {Record().Int32(1).Append(space(0, 0, u"")).Bytes().substr(0, 20), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        VQSStack loaded;
        EXPECT_EQ(LoadRecord(loaded, context_, slots + cases[i].tail), kDamaged) << i;
        EXPECT_EQ(loaded.GetHeight(), 2) << i;
        EXPECT_EQ(loaded.GetNamespaceCount(), cases[i].kept) << i;
        // What was kept is usable.
        while (loaded.GetNamespaceCount() > 0) EXPECT_EQ(loaded.PopNamespace(nullptr, &context_), nullptr);
    }
}

TEST_F(StackTest, NamespaceCountIsCapped) {
    // Six zeros: flags, an empty name, base, variableEnd, handlerAddress and name count. This is
    // an empty namespace, which fits a stack without slots.
    const std::string space = Record().Int32(0).Int32(0).Int32(0).Int32(0).Int32(0).Int32(0).Bytes();
    std::string spaces;
    // One record more than the cap allows, so a count of cap + 1 is refused for its size and not
    // for lack of bytes. The second load leaves the spare record unread.
    for (std::int32_t i = 0; i < VQSStack::kMaxLoadedNamespaces + 1; ++i) spaces += space;
    const std::string slots = Record().Int32(0).Bytes();
    VQSStack loaded;
    EXPECT_EQ(LoadRecord(loaded, context_,
                         slots + Record().Int32(VQSStack::kMaxLoadedNamespaces + 1).Bytes() + spaces),
              kDamaged);
    EXPECT_EQ(loaded.GetNamespaceCount(), 0);
    EXPECT_EQ(
        LoadRecord(loaded, context_, slots + Record().Int32(VQSStack::kMaxLoadedNamespaces).Bytes() + spaces),
        nullptr);
    EXPECT_EQ(loaded.GetNamespaceCount(), VQSStack::kMaxLoadedNamespaces);
}

TEST_F(StackTest, TruncatedRecordsFail) {
    BuildCall();
    stack_.GetCurrentNamespace()->handlerAddress = 99;
    const std::string bytes = SaveRecord(stack_, context_);
    // Tries each proper prefix, from no bytes to one byte short, so a field read without a length
    // check shows up. Only a failure is asked for, because the slots and the namespaces report
    // different errors.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        VQSStack loaded;
        EXPECT_NE(LoadRecord(loaded, context_, bytes.substr(0, length)), nullptr) << length;
    }
}

TEST_F(StackTest, DumpAnnouncesNamespacesBeforeTheirSlots) {
    stack_.PushNamespace(u"f");
    stack_.AddVariable(u"a", new VQSInteger(1));
    stack_.Push(new VQSInteger(2));
    stack_.PushNamespace(u"g");
    stack_.PushNamespace(u"block");
    // A variable may hold null. It still has a slot and a name, and its value is dumped as
    // nothing.
    stack_.AddVariable(u"\u5909", nullptr);
    stack_.PushNamespace(u"never");  // its base is the height: not announced
    // A namespace is announced just before the slot at its base. g has no slots of its own, so g
    // and block share base 2 and are both announced before slot 2.
    EXPECT_EQ(Dump(stack_),
              "要素数 = 3\r\n名前空間 : f\r\n\t[0] \"a\" = Integer : 1\r\n\t[1] = Integer : 2\r\n"
              "名前空間 : g\r\n名前空間 : block\r\n\t[2] \"変\" = <nothing>\r\n");
    VQSStack empty;
    empty.PushNamespace(u"f");
    EXPECT_EQ(Dump(empty, 1), "要素数 = 0\r\n");
}

}  // namespace

// Popped namespaces are reused for the next ones: whatever was popped before, a pushed namespace
// has exactly its own name, no variables, no flags and no handler, and saves as a new one would.
TEST_F(StackTest, ReusedNamespacesStartClean) {
    // The order and the lengths vary, so a reused namespace meets an equal, a longer, a shorter or
    // an empty name after its last one. The fifth round pushes four, more than the earlier rounds
    // gave back.
    const std::vector<std::vector<const char16_t*>> rounds = {
        {u"f", u"", u"g"},        {u"", u"", u"f"},        {u"g", u"f", u""},
        {u"long_name", u"", u""}, {u"f", u"g", u"f", u""}, {u"", u"this", u"long_name"},
    };
    for (const auto& names : rounds) {
        for (const char16_t* name : names) {
            ASSERT_EQ(stack_.PushNamespace(name), nullptr);
            VQSStack::VNamespace* space = stack_.GetCurrentNamespace();
            EXPECT_EQ(Text(space->name), std::u16string(name));
            EXPECT_EQ(space->GetCount(), 0);
            EXPECT_EQ(space->flags, 0u);
            EXPECT_EQ(space->handlerAddress, 0);
            // Has to be back at -1 even though each namespace gets a variable named this further
            // down.
            EXPECT_EQ(space->thisEntry, -1);
            // Dirty it for whoever takes it next.
            space->flags = VQSStack::kTryNamespace;
            space->handlerAddress = 77;
            ASSERT_EQ(stack_.AddVariable(u"this", new VQSInteger(5)), nullptr);
        }
        // Goes through the same pushes on a stack that never popped anything, so equal records
        // show that nothing of the earlier rounds is left.
        VQSStack fresh;
        for (const char16_t* name : names) {
            ASSERT_EQ(fresh.PushNamespace(name), nullptr);
            fresh.GetCurrentNamespace()->flags = VQSStack::kTryNamespace;
            fresh.GetCurrentNamespace()->handlerAddress = 77;
            ASSERT_EQ(fresh.AddVariable(u"this", new VQSInteger(5)), nullptr);
        }
        EXPECT_EQ(SaveRecord(stack_, context_), SaveRecord(fresh, context_));
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(stack_.PopNamespace(nullptr, &context_), nullptr);
    }
}
