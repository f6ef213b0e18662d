/*
 * Checks what script values get from their common base: the answers of a class that overrides
 * nothing, the lookups by type, interface and class name, and the links between a value and the
 * references bound to it. Operations that can fail return a message text, with null for success,
 * so failures are checked by comparing strings. The link tests look at both ends, because a
 * reference knows its target and the target knows its referrers, and both must change together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core_test_support.h"
#include "foundation/file/memory_file.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

using core_test::Probe;

TEST(ScriptObject, DefaultsOfAClassThatOverridesNothing) {
    VQSContext context;
    Probe probe;
    VQSInteger index(0);
    std::int32_t out = 7;
    EXPECT_STREQ(probe.GetElementIndex(&out, &index), "定義されていない要素参照です。");
    EXPECT_EQ(probe.GetElementAt(0), nullptr);
    int deletions = 0;
    auto* element = new Probe(&deletions);
    // Null means the element was refused, so the deletion counter must still read 0 and the test
    // has to delete the element itself.
    EXPECT_EQ(probe.SetElementAt(0, element), nullptr);
    EXPECT_EQ(deletions, 0);  // the caller keeps what the container refused
    delete element;
    EXPECT_EQ(probe.LinkElements(), 0);
    EXPECT_EQ(probe.CommitAllReference(&context), nullptr);
    VMemoryFile file;
    file.Create(0);
    EXPECT_STREQ(probe.Save(&file, &context), "オブジェクトのシリアル化処理が定義されていません。");
    EXPECT_STREQ(probe.Load(&file, &context), "オブジェクトの再構成処理が定義されていません。");
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(core_test::Dump(probe, &context), "");
}

// The failed call still leaves one value on the stack, which the test pops and owns. The lookup
// overwrites the number with -1, so the earlier 3 cannot pass for a valid index.
TEST(ScriptObject, AnUndefinedMemberFailsAfterPushingIntegerZero) {
    VQSContext context;
    Probe probe;
    std::int32_t number = 3;
    EXPECT_STREQ(probe.GetMemberFunctionIndex(&context, &number, u"Anything"),
                 "定義されていないメンバ関数の呼び出しです。");
    EXPECT_EQ(number, -1);
    VQSElementArray arguments;
    EXPECT_STREQ(probe.CallMemberFunction(&context, 0, &arguments),
                 "定義されていないメンバ関数の呼び出しです。");
    ASSERT_EQ(context.GetStack().GetHeight(), 1);
    std::unique_ptr<VQSObject> pushed(context.PopObject());
    EXPECT_EQ(core_test::IntegerValue(pushed.get()), 0);
    EXPECT_EQ(static_cast<VQSInteger*>(pushed.get())->GetMask(), VQSInteger::kFullMask);
}

TEST(ScriptObject, TypeQueriesAreExactInterfaceQueriesIgnoreCase) {
    VQSInteger integer(1);
    EXPECT_EQ(integer.QueryType(u"Integer"), &integer);
    EXPECT_EQ(integer.QueryType(u"integer"), nullptr);
    EXPECT_EQ(integer.QueryType(nullptr), nullptr);
    EXPECT_EQ(integer.GetInterface(u"VQSObject"), &integer);
    EXPECT_EQ(integer.GetInterface(u"vqsobject"), &integer);
    // The whole name has to match: one extra letter is enough to get null.
    EXPECT_EQ(integer.GetInterface(u"VQSObjects"), nullptr);
}

// The chain is temporary to variable to integer. GetTarget goes one link, to the variable, while
// GetRealObject goes on to the integer and gives null when the chain ends unbound.
TEST(ScriptObject, RealObjectFollowsTheChain) {
    VQSInteger integer(4);
    VQSReference variable;
    variable.SetVariable(true);
    variable.LinkTarget(&integer, nullptr);
    VQSReference temporary;
    temporary.LinkTarget(&variable, nullptr);
    VQSReference unbound;
    EXPECT_EQ(temporary.GetTarget(), &variable);
    EXPECT_EQ(VQSObject::GetRealObject(&temporary), &integer);
    EXPECT_EQ(VQSObject::GetRealObject(&integer), &integer);
    EXPECT_EQ(VQSObject::GetRealObject(&unbound), nullptr);
    EXPECT_EQ(VQSObject::GetRealObject(nullptr), nullptr);
}

TEST(ScriptObject, CastsByClassName) {
    VQSString string(u"x");
    VQSArray array;
    VQSInteger integer(0);
    EXPECT_EQ(VQSStringCast(&string), &string);
    EXPECT_EQ(VQSStringCast(&integer), nullptr);
    EXPECT_EQ(VQSStringCast(nullptr), nullptr);
    EXPECT_EQ(VQSArrayCast(&array), &array);
    EXPECT_EQ(VQSArrayCast(&string), nullptr);
    EXPECT_EQ(VQSWindowCast(&array), nullptr);
    EXPECT_EQ(VQSFileCast(&string), nullptr);
    EXPECT_STREQ(integer.GetClassName(), "VQSInteger");
    EXPECT_TRUE(integer.IsKindOf("VQSObject"));
}

// The integer lives on the heap so that it can die before the references bound to it. New
// referrers go to the front of its list, hence the second one is first.
TEST(ScriptObject, DeletionClearsEveryReferrerAndTheOperationResult) {
    auto* integer = new VQSInteger(5);
    VQSReference first;
    VQSReference second;
    first.LinkTarget(integer, nullptr);
    second.LinkTarget(integer, nullptr);
    EXPECT_EQ(integer->GetFirstReferrer(), &second);
    int deletions = 0;
    integer->SetOperationResult(new Probe(&deletions));
    delete integer;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(first.GetTarget(), nullptr);
    EXPECT_EQ(second.GetTarget(), nullptr);
    EXPECT_EQ(first.GetNextReferrer(), nullptr);
    VQSInteger right(1);
    std::int32_t result = 0;
    // Comparing through the cleared reference reports an error text, since there is no target left
    // to ask.
    EXPECT_STREQ(second.Compare(nullptr, &result, kQSCompareEqual, &right),
                 "参照先のないオブジェクトに対して比較演算子を実行しようとしています。");
}

// Unlike deletion, this leaves the target alive: only the links go, on both sides.
TEST(ScriptObject, ReleaseReferenceDetachesTheReferrers) {
    Probe probe;
    VQSReference first;
    VQSReference second;
    first.LinkTarget(&probe, nullptr);
    second.LinkTarget(&probe, nullptr);
    probe.ReleaseReference(nullptr);
    EXPECT_EQ(probe.GetFirstReferrer(), nullptr);
    EXPECT_EQ(first.GetTarget(), nullptr);
    EXPECT_EQ(second.GetTarget(), nullptr);
}

}  // namespace
