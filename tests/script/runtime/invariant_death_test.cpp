#include <gtest/gtest.h>

#include "script/runtime/vm/qs_context.h"

namespace {

#ifndef NDEBUG
// A value has one holder: giving the same value to the pools twice would hand it out twice.
TEST(PoolInvariantDeathTest, AValueGivenBackTwiceStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VQSContext context;
            VQSObject* value = context.NewIntegerValue(1);
            context.FreeObject(value);
            context.FreeObject(value);
        },
        "PoolHolds");
}
#endif

}  // namespace
