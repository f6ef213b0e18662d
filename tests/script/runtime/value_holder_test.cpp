#include <gtest/gtest.h>

#include "core_test_support.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_value_holder.h"
#include "script/runtime/vm/qs_context.h"

namespace {

using core_test::Probe;

// A holder with pools gives a pooled value back for reuse, reset.
TEST(ValueHolder, APooledValueGoesBackToThePools) {
    VQSContext context;
    VQSObject* value = context.NewIntegerValue(5);
    ASSERT_NE(value, nullptr);
    { const VQSValueHolder<VQSContext> held(value, {&context}); }
    VQSObject* again = context.AllocateObject(kQSTypeInteger);
    EXPECT_EQ(again, value);
    EXPECT_EQ(static_cast<VQSInteger*>(again)->GetValue(), 0);
    context.FreeObject(again);
}

// An object that no pool keeps is deleted, with pools given or without.
TEST(ValueHolder, AnObjectThatNoPoolKeepsIsDeleted) {
    VQSContext context;
    for (VQSContext* pools : {&context, static_cast<VQSContext*>(nullptr)}) {
        int deletions = 0;
        { const VQSValueHolder<VQSContext> held(new Probe(&deletions), {pools}); }
        EXPECT_EQ(deletions, 1) << (pools != nullptr ? "with pools" : "without pools");
    }
}

}  // namespace
