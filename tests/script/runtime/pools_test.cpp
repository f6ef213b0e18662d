/*
 * Checks how a VQSContext recycles values: FreeObject takes a value back and AllocateObject hands
 * one out by its type tag. The tests tell reuse from a new object by comparing addresses. A kept
 * value must come back reset and with its referrers settled, and an object whose exact class no
 * pool holds is deleted instead. A freed value belongs to the context and one handed out belongs
 * to the caller, so the tests delete what they take. The last test covers the results pushed to
 * and popped from a context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_stack.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"

namespace {

using core_test::CallMember;
using core_test::Probe;

TEST(Pools, EightPerTypeTakenLowestSlotFirst) {
    VQSContext context;
    std::vector<VQSObject*> freed;
    // Nine values, one more than a pool holds, numbered from 1 so that a value of 0 later proves
    // the reset.
    for (int i = 0; i < 9; ++i) freed.push_back(new VQSInteger(i + 1));
    // Freed in order, freed[i] lands in slot i, which is why the loop below can expect that same
    // address at step i.
    for (VQSObject* object : freed) context.FreeObject(object);
    std::vector<std::unique_ptr<VQSObject>> taken;
    for (int i = 0; i < 8; ++i) {
        taken.emplace_back(context.AllocateObject(kQSTypeInteger));
        EXPECT_EQ(taken.back().get(), freed[i]);
        EXPECT_EQ(core_test::IntegerValue(taken.back().get()), 0);
    }
    // The ninth was deleted when it was freed: the pool is empty now and makes a new Integer.
    std::unique_ptr<VQSObject> fresh(context.AllocateObject(kQSTypeInteger));
    ASSERT_NE(fresh, nullptr);
    // Compares with the objects still held, not with freed[8]: that one is deleted, and the heap
    // may well give its address to the new Integer.
    for (const auto& object : taken) EXPECT_NE(object.get(), fresh.get());
    EXPECT_EQ(core_test::IntegerValue(fresh.get()), 0);

    // Freeing in another order still hands out the lowest slot first.
    VQSObject* a = taken[0].release();
    // Both must leave their unique_ptr before being freed, or they would be deleted a second time.
    VQSObject* b = taken[1].release();
    context.FreeObject(a);
    context.FreeObject(b);
    // Slot 0 holds a and slot 1 holds b. A last-in-first-out list would give b here. A queue would
    // give a here but b after a is freed again, so the two steps together leave only the lowest
    // slot as the rule.
    std::unique_ptr<VQSObject> again(context.AllocateObject(kQSTypeInteger));
    EXPECT_EQ(again.get(), a);
    context.FreeObject(again.release());
    EXPECT_EQ(context.AllocateObject(kQSTypeInteger), a);
    EXPECT_EQ(context.AllocateObject(kQSTypeInteger), b);
    // Both were handed out again just above, so they are the test's to delete.
    delete a;
    delete b;
}

// The reset clears the number but not the mask. Code that takes an Integer from a pool must not
// assume full width: this one comes back as 0 with mask 0xFF and would still cut whatever is
// stored in it to 8 bits.
TEST(Pools, AnIntegerKeepsItsWidthMask) {
    VQSContext context;
    auto* integer = new VQSInteger(5, 0xFF);
    context.FreeObject(integer);
    std::unique_ptr<VQSObject> taken(context.AllocateObject(kQSTypeInteger));
    ASSERT_EQ(taken.get(), integer);
    EXPECT_EQ(integer->GetValue(), 0);
    EXPECT_EQ(integer->GetMask(), 0xFFu);
}

TEST(Pools, PooledValuesAreReset) {
    VQSContext context;
    VQSInteger target(1);
    struct Case {
        // Each row makes a value that is visibly in use, and its check looks for what a careless
        // reset would leave behind. std::function is needed because some of the lambdas capture
        // the context or the target.
        std::int32_t type;
        std::function<VQSObject*()> make;
        std::function<void(VQSObject*)> check;
    };
    const Case cases[] = {
        {kQSTypeReference,
         [&] {
             auto* reference = new VQSReference;
             reference->SetVariable(true);
             reference->LinkTarget(&target, nullptr);
             return reference;
         },
         [&](VQSObject* object) {
             auto* reference = static_cast<VQSReference*>(object);
             EXPECT_EQ(reference->GetTarget(), nullptr);
             EXPECT_FALSE(reference->IsVariable());
             // The link has two ends: the target must have lost its referrer too, or it would keep
             // a pointer to a reference lying in the pool.
             EXPECT_EQ(target.GetFirstReferrer(), nullptr);
         }},
        {kQSTypeArray,
         [] {
             auto* array = new VQSArray;
             array->SetElementAt(3, new VQSInteger(1));
             return array;
         },
         [](VQSObject* object) { EXPECT_EQ(static_cast<VQSArray*>(object)->GetElements().GetCount(), 0); }},
        {kQSTypeHash,
         [&] {
             auto* hash = new VQSHash;
             hash->SetInteger(u"a", 1);
             // The default is set through the script's member call and is not among the entries,
             // so an empty entry count alone would not show that it is gone.
             auto call = CallMember(context, *hash, u"SetDefaultElement", {new VQSInteger(7)});
             EXPECT_EQ(call.error, nullptr);
             return hash;
         },
         [](VQSObject* object) {
             auto* hash = static_cast<VQSHash*>(object);
             EXPECT_EQ(hash->GetEntries().GetCount(), 0);
             // No default element is left behind: a new tag reads as no value.
             VQSString tag(u"b");
             std::int32_t index = -1;
             ASSERT_EQ(hash->GetElementIndex(&index, &tag), nullptr);
             EXPECT_EQ(hash->GetElementAt(index), nullptr);
         }},
        {kQSTypeInteger, [] { return new VQSInteger(-5, 0xFF); },
         [](VQSObject* object) {
             EXPECT_EQ(static_cast<VQSInteger*>(object)->GetValue(), 0);
             EXPECT_EQ(static_cast<VQSInteger*>(object)->GetMask(), 0xFFu);
         }},
        {kQSTypeReal, [] { return new VQSReal(3.5); },
         [](VQSObject* object) { EXPECT_EQ(static_cast<VQSReal*>(object)->GetValue(), 0.0); }},
        {kQSTypeString, [] { return new VQSString(u"text"); },
         [](VQSObject* object) { EXPECT_EQ(static_cast<VQSString*>(object)->GetText().GetLength(), 0); }},
    };
    for (const Case& c : cases) {
        VQSObject* object = c.make();
        // Any value can carry an operation result, so each row gets one to see it dropped.
        object->SetOperationResult(new VQSInteger(9));
        context.FreeObject(object);
        std::unique_ptr<VQSObject> taken(context.AllocateObject(c.type));
        // Must stop here on a mismatch, since object would then have been deleted and the checks
        // below read through it.
        ASSERT_EQ(taken.get(), object) << c.type;
        EXPECT_EQ(object->GetTypeTag(), c.type);
        EXPECT_EQ(object->GetOperationResult(), nullptr) << c.type;
        c.check(object);
    }
}

TEST(Pools, ReferrersOfAPooledValueAreDetachedOrForwarded) {
    VQSContext context;
    auto* integer = new VQSInteger(3);
    VQSReference onValue;
    onValue.LinkTarget(integer, nullptr);
    context.FreeObject(integer);
    EXPECT_EQ(onValue.GetTarget(), nullptr);

    // A pooled temporary reference passes its referrers on to its target, and an owned value to
    // the reference still pointing at it.
    int deletions = 0;
    auto* probe = new Probe(&deletions);
    auto* temporary = new VQSReference;
    // Assign makes the temporary reference the owner of the probe, not just a pointer to it.
    ASSERT_EQ(temporary->Assign(&context, probe), nullptr);
    VQSReference throughTemporary;
    throughTemporary.LinkTarget(temporary, nullptr);
    // The link must stop at the temporary itself; if it went straight to the probe, the forwarding
    // below would not be tested.
    ASSERT_EQ(throughTemporary.GetTarget(), temporary);
    context.FreeObject(temporary);
    EXPECT_EQ(temporary->GetTarget(), nullptr);
    EXPECT_EQ(throughTemporary.GetTarget(), probe);
    EXPECT_EQ(throughTemporary.GetOwnedObject(), probe);
    // Ownership moved with the link, so the probe outlives the temporary's return to the pool. It
    // is deleted once its new owner lets go of it below.
    EXPECT_EQ(deletions, 0);
    throughTemporary.LinkTarget(nullptr, nullptr);
    EXPECT_EQ(deletions, 1);
}

TEST(Pools, ObjectsOfOtherClassesAreDeleted) {
    VQSContext context;
    int deletions = 0;
    auto* probe = new Probe(&deletions);
    VQSReference onProbe;
    onProbe.LinkTarget(probe, nullptr);
    context.FreeObject(probe);
    // The deletion happens within FreeObject, not when the context ends, and the reference to the
    // probe is cleared with it.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(onProbe.GetTarget(), nullptr);
    EXPECT_EQ(context.AllocateObject(kQSTypeObject), nullptr);

    // A global space is an Array by its tag, but a pool hands out plain Arrays only.
    context.FreeObject(new VQSGlobal);
    std::unique_ptr<VQSObject> array(context.AllocateObject(kQSTypeArray));
    ASSERT_NE(array, nullptr);
    // typeid of the dereferenced pointer gives the dynamic class, which the tag cannot tell apart
    // from a global space.
    EXPECT_TRUE(typeid(*array) == typeid(VQSArray));

    // Freeing null is allowed and does nothing.
    context.FreeObject(nullptr);
    for (std::int32_t type : {-1, 0, 7, 8}) EXPECT_EQ(context.AllocateObject(type), nullptr) << type;
}

// The classes derived from pooled values carry a pooled class's tag (or none) but are never kept:
// a pool hands out exactly the class that its tag names.
TEST(Pools, DerivedClassesAreNeverKept) {
    struct Case {
        const char* name;
        std::function<VQSObject*()> make;
        std::int32_t tag;
        std::u16string_view plainName;
    };
    const Case cases[] = {
        {"Stack", [] { return new VQSStack; }, kQSTypeArray, u"Array"},
        {"Global", [] { return new VQSGlobal; }, kQSTypeArray, u"Array"},
        {"Structure", [] { return new VQSStructure(u"Point"); }, kQSTypeHash, u"Hash"},
    };
    for (const Case& c : cases) {
        // A new context in each round, so its pool is empty and the value taken cannot stem from
        // an earlier case.
        VQSContext context;
        VQSObject* object = c.make();
        // IsPoolable decides, not the tag. By its tag alone a Stack would enter the Array pool and
        // later be handed out as an Array.
        EXPECT_FALSE(object->IsPoolable()) << c.name;
        context.FreeObject(object);
        std::unique_ptr<VQSObject> taken(context.AllocateObject(c.tag));
        ASSERT_NE(taken, nullptr) << c.name;
        EXPECT_TRUE(taken->IsPoolable()) << c.name;
        EXPECT_EQ(std::u16string_view(taken->GetTypeName()), c.plainName) << c.name;
    }
}

TEST(Pools, NewValuesOfEveryType) {
    VQSContext context;
    // Relies on the tags from Reference to String being consecutive.
    for (std::int32_t type = kQSTypeReference; type <= kQSTypeString; ++type) {
        std::unique_ptr<VQSObject> object(context.AllocateObject(type));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeTag(), type);
    }
    // The Integer made in the loop was deleted, not freed to the context, so this one is new and
    // has the full mask, unlike a recycled one.
    std::unique_ptr<VQSObject> integer(context.AllocateObject(kQSTypeInteger));
    EXPECT_EQ(static_cast<VQSInteger*>(integer.get())->GetMask(), VQSInteger::kFullMask);
}

TEST(Pools, PushedResultsArePoppedInOrder) {
    VQSContext context;
    auto* first = new VQSInteger(1);
    auto* second = new VQSInteger(2);
    EXPECT_EQ(context.PushObject(first), 0);
    EXPECT_EQ(context.PushObject(second), 0);
    // The last result pushed comes out first, and the caller owns what it pops.
    std::unique_ptr<VQSObject> popped(context.PopObject());
    EXPECT_EQ(popped.get(), second);
    // PopObject runs before reset deletes the earlier result, so second is already off the stack
    // when it goes.
    popped.reset(context.PopObject());
    EXPECT_EQ(popped.get(), first);
    EXPECT_EQ(context.PopObject(), nullptr);
}

}  // namespace
