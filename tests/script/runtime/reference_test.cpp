/*
 * Checks VQSReference, an object that may be bound to a target, own that target, stand for an
 * element position its container has not filled yet, or be unbound. Targets know their referrers,
 * so deleting or releasing a link forwards the references bound to it, and ownership passes to a
 * remaining referrer. The first tests bind bare objects; the ReferencePaths fixture adds an image
 * and a stack, so that references can be saved as paths, loaded and then resolved by
 * CommitAllReference. A last test binds and pools the same object from two threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core_test_support.h"
#include "foundation/file/memory_file.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

using core_test::CallMember;
using core_test::Int32Bytes;
using core_test::IntegerValue;
using core_test::Probe;

constexpr const char* kNoTargetMember =
    "参照先のないオブジェクトに対してメンバ関数を呼び出そうとしています。";

// A temporary reference bound to the object, as a load instruction makes it.
VQSReference* NewTemporary(VQSObject* target) {
    // It is not marked with SetVariable, so Duplicate, for one, copies the target instead of the
    // reference. The result is a heap object meant for a call that takes its operand over.
    auto* reference = new VQSReference;
    reference->LinkTarget(target, nullptr);
    return reference;
}

TEST(Reference, AnOwnedValuePassesToTheLastReferrer) {
    VQSContext context;
    int deletions = 0;
    auto* value = new Probe(&deletions);
    auto* variable = new VQSReference;
    variable->SetVariable(true);
    // Assigning a plain object to an unbound reference stores the object itself: the reference
    // becomes its owner and first referrer, and no copy is made.
    ASSERT_EQ(variable->Assign(&context, value), nullptr);
    EXPECT_EQ(variable->GetOwnedObject(), value);
    EXPECT_EQ(variable->GetTarget(), value);
    EXPECT_EQ(value->GetFirstReferrer(), variable);

    VQSReference other;
    other.LinkTarget(value, nullptr);
    // The owner goes while other still points at the value, so ownership passes on and the count
    // stays 0. Once other lets go there is no referrer left to inherit, and the value is deleted.
    delete variable;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(other.GetOwnedObject(), value);
    other.LinkTarget(nullptr, nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(other.GetOwnedObject(), nullptr);
}

TEST(Reference, RebindingIntoTheOwnedValueSurvivesItsDeletion) {
    VQSContext context;
    VQSInteger outside(3);
    auto* array = new VQSArray;
    auto* inner = new VQSReference;
    inner->SetVariable(true);
    inner->LinkTarget(&outside, nullptr);
    array->SetElementAt(0, inner);
    VQSReference owner;
    owner.SetVariable(true);
    ASSERT_EQ(owner.Assign(&context, array), nullptr);
    // The new target lies inside the array that the binding deletes: the reference is bound
    // first and follows the deleted reference variable to its target.
    owner.LinkTarget(inner, &context);
    EXPECT_EQ(owner.GetOwnedObject(), nullptr);
    EXPECT_EQ(owner.GetTarget(), &outside);
}

TEST(Reference, AssignmentToAMissingElementStoresTheSourceItself) {
    VQSContext context;
    VQSArray array;
    VQSReference position;
    // The array is still empty: the reference records the container and index 2, not an object.
    // Storing there grows the array to three slots.
    position.LinkElementPosition(&array, 2);
    auto* value = new VQSInteger(9);
    ASSERT_EQ(position.Assign(&context, value), nullptr);
    EXPECT_EQ(array.GetElements().GetCount(), 3);
    EXPECT_EQ(array.GetElementAt(2), value);
    EXPECT_EQ(position.GetTarget(), value);
    EXPECT_EQ(position.GetElementContainer(), nullptr);

    // Once the element exists, assignment writes through it.
    VQSReference again;
    again.LinkElementPosition(&array, 2);
    ASSERT_EQ(again.Assign(&context, new VQSInteger(11)), nullptr);
    // The element object stays the same and only its value changes from 9 to 11, so other
    // references to it remain valid.
    EXPECT_EQ(array.GetElementAt(2), value);
    EXPECT_EQ(value->GetValue(), 11);
}

TEST(Reference, AssignmentToAMissingElementTakesAnOwnedValueOver) {
    VQSContext context;
    VQSArray target;
    auto* owned = new VQSArray;
    VQSReference variable;
    variable.SetVariable(true);
    ASSERT_EQ(variable.Assign(&context, owned), nullptr);

    VQSReference position;
    position.LinkElementPosition(&target, 0);
    // The source leads from the temporary through variable to the array it owns. The array itself
    // moves into the container, and variable keeps pointing at it without owning it; two owners
    // would delete it twice.
    ASSERT_EQ(position.Assign(&context, NewTemporary(&variable)), nullptr);
    EXPECT_EQ(target.GetElementAt(0), owned);
    EXPECT_EQ(position.GetTarget(), owned);
    EXPECT_EQ(variable.GetOwnedObject(), nullptr);
    EXPECT_EQ(variable.GetTarget(), owned);
}

TEST(Reference, AssignmentToAMissingElementCopiesAValueNobodyOwns) {
    VQSContext context;
    VQSArray target;
    // A stack object without an owner: storing it directly would leave the container with an
    // object it must not delete, so the container gets a copy.
    VQSInteger slot(42);
    VQSReference position;
    position.LinkElementPosition(&target, 1);
    ASSERT_EQ(position.Assign(&context, NewTemporary(&slot)), nullptr);
    VQSObject* stored = target.GetElementAt(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &slot);
    EXPECT_EQ(IntegerValue(stored), 42);
    EXPECT_EQ(position.GetTarget(), stored);
}

TEST(Reference, AnOwnedArrayNeverGoesInsideItself) {
    VQSContext context;
    auto* array = new VQSArray;
    VQSReference variable;
    variable.SetVariable(true);
    ASSERT_EQ(variable.Assign(&context, array), nullptr);
    VQSReference position;
    // The position lies inside the very array that variable owns. Moving the array there would
    // make it its own element, so variable keeps the array and a duplicate is stored.
    position.LinkElementPosition(array, 0);
    ASSERT_EQ(position.Assign(&context, NewTemporary(&variable)), nullptr);
    EXPECT_EQ(variable.GetOwnedObject(), array);
    VQSObject* stored = array->GetElementAt(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, array);
    EXPECT_EQ(stored->GetTypeTag(), kQSTypeArray);  // a copy of the array's value
}

TEST(Reference, AnElementTheContainerRefusesLosesNothing) {
    VQSContext context;
    VQSArray array;
    VQSReference position;
    // The array cannot create index -1, so the store fails. The position must come out as it was,
    // and the value must have no referrer left when it is deleted below.
    position.LinkElementPosition(&array, -1);
    auto* value = new VQSInteger(1);
    EXPECT_STREQ(position.Assign(&context, value), "定義されていない要素参照です。");
    EXPECT_EQ(position.GetElementContainer(), &array);
    EXPECT_EQ(position.GetElementIndexValue(), -1);
    EXPECT_EQ(value->GetFirstReferrer(), nullptr);
    delete value;  // the caller keeps a source that an assignment refused
}

TEST(Reference, AssignmentToAnUnboundReference) {
    VQSContext context;
    VQSInteger integer(6);
    VQSArray array;
    VQSReference from;
    from.LinkTarget(&integer, nullptr);
    VQSReference bound;
    // A temporary around an existing object binds the reference to that object, not to the
    // temporary. Nothing is owned, unlike with a plain source, because the integer already lives
    // elsewhere.
    ASSERT_EQ(bound.Assign(&context, NewTemporary(&integer)), nullptr);
    EXPECT_EQ(bound.GetTarget(), &integer);
    EXPECT_EQ(bound.GetOwnedObject(), nullptr);

    auto* position = new VQSReference;
    position->LinkElementPosition(&array, 4);
    VQSReference standing;
    ASSERT_EQ(standing.Assign(&context, position), nullptr);
    EXPECT_EQ(standing.GetTarget(), nullptr);
    EXPECT_EQ(standing.GetElementContainer(), &array);
    EXPECT_EQ(standing.GetElementIndexValue(), 4);
}

TEST(Reference, SetReferenceRebindsTheVariableBehindATemporary) {
    VQSContext context;
    VQSInteger first(1);
    VQSInteger second(2);
    VQSReference variable;
    variable.SetVariable(true);
    variable.LinkTarget(&first, nullptr);
    VQSReference temporary;
    temporary.LinkTarget(&variable, nullptr);
    // The chain is temporary, variable, first. SetReference has to change the middle link, not the
    // temporary, or the variable would keep its old target.
    ASSERT_EQ(temporary.GetTarget(), &variable);

    // The argument is itself a temporary bound to the value; when the call's arguments go, the
    // variable is forwarded to the value.
    auto call = CallMember(context, temporary, u"SetReference", {NewTemporary(&second)});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(IntegerValue(call.result.get()), 0);
    EXPECT_EQ(temporary.GetTarget(), &variable);
    EXPECT_EQ(variable.GetTarget(), &second);

    // Without an argument the variable is unbound.
    call = CallMember(context, temporary, u"SetReference");
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(variable.GetTarget(), nullptr);
    EXPECT_EQ(temporary.GetTarget(), &variable);
}

TEST(Reference, BindingsThatWouldLeadBackAreRefused) {
    VQSContext context;
    VQSInteger value(1);
    VQSReference a;
    VQSReference b;
    a.SetVariable(true);
    b.SetVariable(true);
    a.LinkTarget(&value, nullptr);
    // Binding a to itself is dropped without an error, so only a look at the target shows that
    // nothing changed.
    auto call = CallMember(context, a, u"SetReference", {NewTemporary(&a)});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(a.GetTarget(), &value);

    b.LinkTarget(&a, nullptr);
    // b already leads to a, so binding a to b would close a ring in which no value is ever
    // reached. The call is ignored and a keeps its target.
    a.LinkTarget(&b, nullptr);
    EXPECT_EQ(a.GetTarget(), &value);
    EXPECT_EQ(VQSObject::GetRealObject(&b), &value);
}

TEST(Reference, MembersOfTheTargetComeAfterTheOwnFive) {
    VQSContext context;
    VQSInteger integer(255);
    VQSReference reference;
    reference.LinkTarget(&integer, nullptr);

    auto call = CallMember(context, reference, u"Format", {new VQSInteger(16)});
    ASSERT_EQ(call.error, nullptr);
    // Numbers 0 to 4 belong to the reference itself, and the target's numbers follow shifted by 5:
    // Format is 1 on an integer and 6 here.
    EXPECT_EQ(call.number, 1 + 5);
    ASSERT_NE(call.result, nullptr);
    ASSERT_EQ(call.result->GetTypeTag(), kQSTypeString);
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(call.result.get())->GetText().GetText()), u"FF");

    call = CallMember(context, reference, u"GetType");
    EXPECT_EQ(call.number, 0);
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(call.result.get())->GetText().GetText()), u"Integer");

    call = CallMember(context, reference, u"Missing");
    EXPECT_STREQ(call.error, "定義されていないメンバ関数を呼び出しています。");
    EXPECT_EQ(call.number, -1);

    // Without a target, a name outside the own five cannot be looked up, but GetType still works.
    // By number the line is the same: 9 and -1 lie outside 0 to 4.
    VQSReference unbound;
    call = CallMember(context, unbound, u"Format");
    EXPECT_STREQ(call.error, kNoTargetMember);
    call = CallMember(context, unbound, u"GetType");
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(call.result.get())->GetText().GetText()), u"");
    VQSElementArray arguments;
    EXPECT_STREQ(unbound.CallMemberFunction(&context, 9, &arguments), kNoTargetMember);
    EXPECT_STREQ(unbound.CallMemberFunction(&context, -1, &arguments), kNoTargetMember);
}

TEST(Reference, IdentityOfTheRealObjects) {
    VQSContext context;
    VQSInteger x(1);
    VQSInteger y(1);
    VQSReference toX;
    toX.LinkTarget(&x, nullptr);
    VQSReference unbound;
    struct Case {
        VQSReference* self;
        VQSObject* argument;  // null: no argument
        std::int64_t expected;
    };
    // Identity is about the object, not its value: x and y both hold 1 and still differ. Leaving
    // out the argument asks whether the reference leads to no object.
    const Case cases[] = {
        {&toX, &x, -1}, {&toX, &y, 0}, {&toX, nullptr, 0}, {&unbound, nullptr, -1}, {&unbound, &x, 0},
    };
    for (const Case& c : cases) {
        // The stack objects go in wrapped in temporaries, because the call disposes of its
        // arguments and must not delete x or y.
        auto call = c.argument != nullptr
                        ? CallMember(context, *c.self, u"IsIdentity", {NewTemporary(c.argument)})
                        : CallMember(context, *c.self, u"IsIdentity");
        ASSERT_EQ(call.error, nullptr);
        EXPECT_EQ(IntegerValue(call.result.get()), c.expected);
    }
    auto call = CallMember(context, toX, u"IsIdentity", {new VQSInteger(1), new VQSInteger(2)});
    EXPECT_STREQ(call.error, "関数の引数の数が一致しません。");
}

TEST(Reference, DetachAndDuplicateMembers) {
    VQSContext context;
    auto* value = new VQSInteger(8);
    VQSReference variable;
    variable.SetVariable(true);
    ASSERT_EQ(variable.Assign(&context, value), nullptr);

    // This member copies the value even when called on a variable, unlike the C++ Duplicate(),
    // which gives a reference for a variable.
    auto call = CallMember(context, variable, u"Duplicate");
    ASSERT_EQ(call.error, nullptr);
    EXPECT_NE(call.result.get(), value);
    EXPECT_EQ(IntegerValue(call.result.get()), 8);

    call = CallMember(context, variable, u"DetachReference");
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(call.result.get(), value);  // the caller now holds the formerly owned value
    EXPECT_EQ(variable.GetTarget(), nullptr);
    EXPECT_EQ(variable.GetOwnedObject(), nullptr);

    // With nothing left to detach, the result is an unbound reference and not null, so callers
    // have to look at the type tag before using it as a value.
    call = CallMember(context, variable, u"DetachReference");
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(call.result->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(static_cast<VQSReference*>(call.result.get())->GetTarget(), nullptr);
    call = CallMember(context, variable, u"Duplicate");
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(call.result->GetTypeTag(), kQSTypeReference);
}

TEST(Reference, DuplicateOfTheThreeStates) {
    VQSInteger integer(3);
    VQSArray array;
    VQSReference temporary;
    temporary.LinkTarget(&integer, nullptr);
    std::unique_ptr<VQSObject> copy(temporary.Duplicate());
    EXPECT_EQ(copy->GetTypeTag(), kQSTypeInteger);
    EXPECT_EQ(IntegerValue(copy.get()), 3);

    VQSReference variable;
    variable.SetVariable(true);
    variable.LinkTarget(&integer, nullptr);
    // Duplicating a variable gives a second reference to the same target. The copy is not itself
    // marked as a variable, so it behaves as a temporary.
    copy.reset(variable.Duplicate());
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(static_cast<VQSReference*>(copy.get())->GetTarget(), &integer);
    EXPECT_FALSE(static_cast<VQSReference*>(copy.get())->IsVariable());

    VQSReference position;
    position.LinkElementPosition(&array, 5);
    copy.reset(position.Duplicate());
    ASSERT_EQ(copy->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(static_cast<VQSReference*>(copy.get())->GetElementContainer(), &array);
    EXPECT_EQ(static_cast<VQSReference*>(copy.get())->GetElementIndexValue(), 5);
}

TEST(Reference, OperationsForwardAndBringTheResultAlong) {
    VQSContext context;
    VQSInteger integer(1);
    VQSReference reference;
    reference.LinkTarget(&integer, nullptr);
    ASSERT_EQ(reference.BinaryOperate(&context, kQSBinaryAdd, new VQSReal(1.5)), nullptr);
    // An integer cannot hold 2.5, so the addition makes a separate real. The reference moves that
    // object from its target to itself, since a caller may know only the reference.
    EXPECT_EQ(integer.GetOperationResult(), nullptr);
    VQSObject* result = reference.GetOperationResult();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetTypeTag(), kQSTypeReal);
    EXPECT_EQ(static_cast<VQSReal*>(result)->GetValue(), 2.5);

    VQSReference unbound;
    VQSInteger one(1);
    std::int32_t truth = 0;
    std::int32_t index = 0;
    EXPECT_STREQ(unbound.UnaryOperate(&context, kQSUnaryNegate),
                 "参照先のないオブジェクトに対して単項演算子を実行しようとしています。");
    EXPECT_STREQ(unbound.BinaryOperate(&context, kQSBinaryAdd, &one),
                 "参照先のないオブジェクトに対して二項演算子を実行しようとしています。");
    EXPECT_STREQ(unbound.Compare(&context, &truth, kQSCompareEqual, &one),
                 "参照先のないオブジェクトに対して比較演算子を実行しようとしています。");
    EXPECT_STREQ(unbound.GetElementIndex(&index, &one),
                 "参照先のないオブジェクトに対してメンバ変数を参照しようとしています。");
    EXPECT_EQ(unbound.GetElementAt(0), nullptr);
    EXPECT_EQ(unbound.SetElementAt(0, &one), nullptr);
}

TEST(Reference, ReleaseAndDestructionForwardReferrersToTheTarget) {
    VQSContext context;
    VQSInteger value(5);
    auto* middle = new VQSReference;
    middle->LinkTarget(&value, nullptr);
    VQSReference outer;
    outer.LinkTarget(middle, nullptr);
    ASSERT_EQ(outer.GetTarget(), middle);  // the last reference of a chain that ends at a value
    // Releasing middle takes it out of the chain: outer moves on to value instead of being left at
    // a reference that leads nowhere.
    middle->ReleaseReference(&context);
    EXPECT_EQ(middle->GetTarget(), nullptr);
    EXPECT_EQ(outer.GetTarget(), &value);

    middle->LinkTarget(&value, nullptr);
    outer.LinkTarget(middle, nullptr);
    delete middle;
    EXPECT_EQ(outer.GetTarget(), &value);
    EXPECT_EQ(value.GetFirstReferrer(), &outer);

    // Releasing an owner hands the value to the reference still pointing at it.
    int deletions = 0;
    auto* probe = new Probe(&deletions);
    VQSReference owner;
    ASSERT_EQ(owner.Assign(&context, probe), nullptr);
    VQSReference heir;
    heir.LinkTarget(probe, nullptr);
    owner.ReleaseReference(&context);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(heir.GetOwnedObject(), probe);
}

// A context with an image whose global space holds one array [0, 10, 20, 30] and whose data
// space holds one array [7, 8].
class ReferencePaths : public testing::Test {
protected:
    // The first variable added to a space has index 0, the first number after the space name in
    // the paths below. The array members are plain pointers that the fixture does not delete.
    void SetUp() override {
        ASSERT_EQ(context_.AttachImage(&image_, false), nullptr);
        globalArray_ = new VQSArray;
        for (int i = 0; i < 4; ++i) globalArray_->SetElementAt(i, new VQSInteger(i * 10));
        image_.GetGlobalVariables().AddVariable(u"g", globalArray_);
        dataArray_ = new VQSArray;
        dataArray_->SetElementAt(0, new VQSInteger(7));
        dataArray_->SetElementAt(1, new VQSInteger(8));
        image_.GetDataObjects().AddVariable(u"d", dataArray_);
        context_.GetStack().Push(new VQSInteger(99));
        context_.LinkAllRoots();
    }
    void TearDown() override { context_.Reset(true); }

    std::string Save(VQSReference& reference, TZKError* error) {
        VMemoryFile file;
        file.Create(0);
        *error = context_.SaveObject(&file, &reference);
        return core_test::Bytes(file);
    }

    // Loads a reference record and commits it; the reference is handed out.
    std::unique_ptr<VQSReference> LoadAndCommit(const std::string& bytes, TZKError* error) {
        auto file = core_test::ReadFile(bytes);
        VQSObject* loaded = nullptr;
        *error = context_.LoadObject(file.get(), &loaded);
        // Null is returned only if loading fails. A failed commit still hands the reference out
        // with the error set, so test the error, not the pointer.
        if (*error != nullptr) return nullptr;
        // GoogleTest's ASSERT macros need a function that returns void, so this check has to be an
        // EXPECT.
        EXPECT_EQ(loaded->GetTypeTag(), kQSTypeReference);
        std::unique_ptr<VQSReference> reference(static_cast<VQSReference*>(loaded));
        *error = reference->CommitAllReference(&context_);
        return reference;
    }

    // The image is declared before the context attached to it, so the context is destroyed first.
    VQSExecutionImage image_;
    VQSContext context_;
    VQSArray* globalArray_ = nullptr;
    VQSArray* dataArray_ = nullptr;
};

TEST_F(ReferencePaths, DumpTexts) {
    VQSInteger loose(5);
    VQSReference toGlobal;
    toGlobal.LinkTarget(globalArray_->GetElementAt(3), nullptr);
    VQSReference toData;
    toData.LinkTarget(dataArray_->GetElementAt(1), nullptr);
    VQSReference toStack;
    toStack.LinkTarget(context_.GetStack().GetElementAt(0), nullptr);
    VQSReference toSpace;
    toSpace.LinkTarget(&image_.GetGlobalVariables(), nullptr);
    VQSReference toLoose;
    toLoose.LinkTarget(&loose, nullptr);
    VQSReference owning;
    ASSERT_EQ(owning.Assign(&context_, new VQSInteger(5)), nullptr);
    VQSReference position;
    position.LinkElementPosition(globalArray_, 9);
    VQSReference unbound;
    struct Case {
        VQSReference* reference;
        const char* text;
    };
    // An object outside the spaces has no path, so only its type is shown; a reference that owns
    // its value adds the value. Index 9 of a four-element array prints the same as an unbound
    // reference.
    const Case cases[] = {
        {&toGlobal, "[global][0][3]"}, {&toData, "[data][0][1]"},    {&toStack, "[stack][0]"},
        {&toSpace, "[global]"},        {&toLoose, "Type = Integer"}, {&owning, "Type = Integer : 5"},
        {&position, "<null>"},         {&unbound, "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(core_test::Dump(*c.reference, &context_), c.text);
}

TEST_F(ReferencePaths, SaveLoadAndCommit) {
    VQSReference toGlobal;
    toGlobal.LinkTarget(globalArray_->GetElementAt(1), nullptr);
    TZKError error;
    const std::string bytes = Save(toGlobal, &error);
    ASSERT_EQ(error, nullptr);
    // After the first byte come the storage kind, the number of path indexes and the indexes as
    // 32-bit integers: here two, variable 0 and element 1.
    EXPECT_EQ(bytes, std::string("\x01", 1) + Int32Bytes({kQSStorageGlobal, 2, 0, 1}) + "\xFF");
    auto loaded = LoadAndCommit(bytes, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(loaded->GetTarget(), globalArray_->GetElementAt(1));
    EXPECT_EQ(loaded->GetElementContainer(), nullptr);

    // A missing last element: the loaded reference stands for that position and creates it.
    VQSReference position;
    // Elements 0 to 3 exist, so the path leads to the array but index 7 finds nothing. For a last
    // index that is no error: commit leaves a position for a later assignment to fill.
    position.LinkElementPosition(globalArray_, 7);
    loaded = LoadAndCommit(Save(position, &error), &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(loaded->GetTarget(), nullptr);
    EXPECT_EQ(loaded->GetElementContainer(), globalArray_);
    EXPECT_EQ(loaded->GetElementIndexValue(), 7);
    ASSERT_EQ(loaded->Assign(&context_, new VQSInteger(70)), nullptr);
    EXPECT_EQ(IntegerValue(globalArray_->GetElementAt(7)), 70);

    // An owned value travels inside the record and joins its referrer list on commit.
    VQSReference owning;
    ASSERT_EQ(owning.Assign(&context_, new VQSInteger(5)), nullptr);
    const std::string owned = Save(owning, &error);
    ASSERT_EQ(error, nullptr);
    // Kind 0 with path length 0 goes with a value carried in the record. Only these 1 + 4 + 4
    // bytes are compared; the value's own data follows.
    EXPECT_EQ(owned.substr(0, 9), std::string("\x01", 1) + Int32Bytes({0, 0}));
    loaded = LoadAndCommit(owned, &error);
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(loaded->GetOwnedObject(), nullptr);
    EXPECT_EQ(IntegerValue(loaded->GetOwnedObject()), 5);
    EXPECT_EQ(loaded->GetOwnedObject()->GetFirstReferrer(), loaded.get());
}

TEST_F(ReferencePaths, RecordsThatLeadNowhere) {
    const std::string head("\x01", 1);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Only a missing last element is tolerated; variable 5 does not exist, so nothing below it can
    // be placed. The two cut records promise more indexes than the file holds: 0x40000000 against
    // one, and two against one and a half.
    const Case cases[] = {
        {"an earlier element is missing", head + Int32Bytes({3, 2, 5, 0}) + "\xFF",
         "参照先オブジェクトが見つかりません。"},
        {"storage kind 2", head + Int32Bytes({2, 1, 0}) + "\xFF", "不正な記憶クラスです。"},
        {"a path longer than the file", head + Int32Bytes({3, 0x40000000, 0}),
         "データの読み込みに失敗しました。"},
        {"an index cut short", head + Int32Bytes({3, 2, 0}) + std::string("\x01\x00", 2),
         "データの読み込みに失敗しました。"},
    };
    for (const Case& c : cases) {
        TZKError error;
        LoadAndCommit(c.bytes, &error);
        EXPECT_STREQ(error, c.error) << c.what;
    }

    // A reference whose path is its own slot would lead back to itself.
    TZKError error;
    auto file = core_test::ReadFile(head + Int32Bytes({3, 1, 1}) + "\xFF");
    VQSObject* loaded = nullptr;
    ASSERT_EQ(context_.LoadObject(file.get(), &loaded), nullptr);
    // SetUp has filled index 0, so this variable lands in slot 1, the path in its record. It has
    // to be in place before the commit, which follows the path.
    image_.GetGlobalVariables().AddVariable(u"self", loaded);
    error = loaded->CommitAllReference(&context_);
    EXPECT_STREQ(error, "参照先オブジェクトが見つかりません。");
    EXPECT_EQ(static_cast<VQSReference*>(loaded)->GetTarget(), nullptr);

    VQSInteger loose(1);
    VQSReference toLoose;
    // Binding to a loose object is allowed, but Save needs a path from a storage space and has
    // none to write.
    toLoose.LinkTarget(&loose, nullptr);
    Save(toLoose, &error);
    EXPECT_STREQ(error, "記憶クラスにないオブジェクトを参照しています。");
}

}  // namespace

namespace {

// One thread binds and unbinds a reference while another gives the target back to its pool and
// takes it again, which tells the referrers: both change the same referrer list under the lock.
TEST(ReferenceThreads, BindingAndPoolingShareTheReferenceLock) {
    VQSContext context;
    VQSObject* value = context.AllocateObject(kQSTypeInteger);
    constexpr int kRounds = 2000;
    std::thread binder([value] {
        VQSReference reference;
        for (int i = 0; i < kRounds; ++i) {
            reference.LinkTarget(value, nullptr);
            reference.LinkTarget(nullptr, nullptr);
        }
    });
    int others = 0;
    for (int i = 0; i < kRounds; ++i) {
        // The binder keeps using value while it sits in the pool, so pooling must leave the object
        // and its referrer list usable.
        context.FreeObject(value);
        VQSObject* again = context.AllocateObject(kQSTypeInteger);
        // The pool should hold just this one integer, so the next allocation has to return it;
        // others counts the rounds in which it did not.
        if (again != value) {
            ++others;
            delete again;
        }
    }
    // Join before the checks: until then the thread may still bind to value, so its referrer list
    // could change and the delete would pull the object away from under it.
    binder.join();
    EXPECT_EQ(others, 0);
    EXPECT_EQ(value->GetFirstReferrer(), nullptr);
    delete value;
}

}  // namespace
