/*
 * Calls functions of a test module through CallNativeFunction, with argument lists built at run
 * time, and checks the results, writes through pointers, refused calls and faults. The fixture
 * loads the module for each test and looks functions up by name. Each call reports its outcome
 * separately from the function's result, which is written only when the function returned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/module.h"
#include "platform/native_call.h"

namespace {

using platform::NativeArgument;
using platform::NativeCallResult;

class NativeCallTest : public testing::Test {
protected:
    // A failed assertion here makes the test framework skip the test body, so no test runs without
    // its module.
    void SetUp() override {
        module_ = platform::LoadModule(QURELLO_TEST_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { platform::FreeModule(module_); }
    void* Find(const char* name) { return platform::FindModuleSymbol(module_, name); }
    platform::ModuleHandle module_ = nullptr;
};

TEST_F(NativeCallTest, PassesArgumentListsOfEveryKind) {
    char text[] = "abc";
    struct Case {
        const char* function;
        std::vector<NativeArgument> arguments;
        std::int32_t expected;
    };
    // The terms of the mixed sum differ in size, so swapped or lost arguments change the total of
    // 6544.
    const Case cases[] = {
        {"qurello_test_count", {}, 7},
        {"qurello_test_add", {NativeArgument::Int32(-7), NativeArgument::Int32(3)}, -4},
        // Integers and reals interleaved: each goes to its own register class.
        {"qurello_test_mixed",
         {NativeArgument::Int32(4), NativeArgument::Double(2.5), NativeArgument::Pointer(text),
          NativeArgument::Int32(6), NativeArgument::Double(8.0)},
         4000 + 2500 + 30 + 6 + 8},
    };
    for (const Case& c : cases) {
        std::int32_t result = 0;
        ASSERT_EQ(platform::CallNativeFunction(Find(c.function), c.arguments.data(),
                                               static_cast<int>(c.arguments.size()), &result),
                  NativeCallResult::kReturned)
            << c.function;
        EXPECT_EQ(result, c.expected) << c.function;
    }
}

TEST_F(NativeCallTest, FunctionWritesThroughPointers) {
    // The value uses both 32-bit halves, so doubling it correctly needs the full 64 bits.
    std::int64_t integer = 0x100000001LL;
    double real = 1.25;
    const NativeArgument arguments[] = {NativeArgument::Pointer(&integer), NativeArgument::Pointer(&real)};
    std::int32_t result = 0;
    ASSERT_EQ(platform::CallNativeFunction(Find("qurello_test_cells"), arguments, 2, &result),
              NativeCallResult::kReturned);
    EXPECT_EQ(integer, 0x200000002LL);
    EXPECT_EQ(real, 1.75);
}

TEST_F(NativeCallTest, RefusesWhatCannotBeCalled) {
    std::int32_t result = 99;
    EXPECT_EQ(platform::CallNativeFunction(nullptr, nullptr, 0, &result), NativeCallResult::kRefused);
    // The function is valid, but one argument is announced without a list. Neither refusal touches
    // result, which stays 99.
    EXPECT_EQ(platform::CallNativeFunction(Find("qurello_test_count"), nullptr, 1, &result),
              NativeCallResult::kRefused);
    EXPECT_EQ(result, 99);
}

// The fault abandons the function where it stood (what it wrote stays written) and is reported;
// the process and later calls go on.
TEST_F(NativeCallTest, FaultInsideTheFunctionIsReported) {
    char text[] = "abc";
    const NativeArgument argument = NativeArgument::Pointer(text);
    std::int32_t result = 99;
    // The second round shows that a fault can be caught again after an earlier one, with a normal
    // call in between.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(platform::CallNativeFunction(Find("qurello_test_fault"), &argument, 1, &result),
                  NativeCallResult::kFaulted);
        EXPECT_EQ(result, 99);
        EXPECT_EQ(text[0], '#');
        ASSERT_EQ(platform::CallNativeFunction(Find("qurello_test_count"), nullptr, 0, &result),
                  NativeCallResult::kReturned);
        EXPECT_EQ(result, 7);
        result = 99;
    }
}

}  // namespace
