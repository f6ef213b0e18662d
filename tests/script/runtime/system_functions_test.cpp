// The System functions, called by name as a script calls them.
#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <memory>

#include "foundation/system/processor.h"
#include "platform/clock.h"
#include "platform/system_status.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/system_functions.h"
#include "tests/script/runtime/vm_test_support.h"

namespace {

using namespace vm_test;

// Calls the functions straight through a context with an empty image, so no script has to be
// assembled. Each call passes its arguments in the context's argument list and leaves its result
// to be popped into result_, where it stays until the next call.
class SystemFunctionTest : public testing::Test {
protected:
    void SetUp() override { context_.AttachImage(&image_, true); }

    // Calls the function with the values as arguments (owned by the call); its error, and its
    // result in result_.
    TZKError Call(const char16_t* name, std::initializer_list<VQSObject*> arguments = {}) {
        for (VQSObject* argument : arguments) context_.GetArguments()->Add(argument);
        const TZKError error = context_.CallGlobalFunction(name);
        // The list must be empty even after an error, or leftover arguments would be counted in
        // the next call.
        EXPECT_EQ(context_.GetArguments()->GetCount(), 0);
        // Popped on failure as well, so one test can make many failing calls in a row without
        // results piling up.
        result_.reset(context_.PopObject());
        return error;
    }
    std::int64_t CallInteger(const char16_t* name, std::initializer_list<VQSObject*> arguments = {}) {
        const TZKError error = Call(name, arguments);
        EXPECT_EQ(error, nullptr) << Message(error);
        return IntegerOf(result_.get());
    }
    // Reads an integer member of the record returned last. A result that is no structure gives
    // INT64_MIN, which fails the lower bounds and exact values the tests check. There must be a
    // result, as result_ is dereferenced.
    std::int64_t Member(const char16_t* name) {
        auto* record = static_cast<VQSStructure*>(result_->DynamicCast("VQSStructure"));
        return record != nullptr ? IntegerOf(record->FindValue(name)) : INT64_MIN;
    }

    // Declared before context_ so that it is destroyed after it: the context is attached to this
    // image by address.
    VQSExecutionImage image_;
    VQSContext context_;
    std::unique_ptr<VQSObject> result_;
};

TEST_F(SystemFunctionTest, ArgumentCountsAndTypesAreChecked) {
    struct Case {
        const char16_t* name;
        std::initializer_list<VQSObject*> arguments;
        const char* message;
    };
    const char* const kCount = "関数の引数の数が一致しません。";
    // All but the last two rows have a wrong count. GetSystemPerformance accepts none or one, so
    // two is its first refused count. The last two have the right count and fail on the type, so
    // the count is checked separately from the type.
    const Case cases[] = {
        {u"GetSystemPerformance", {new VQSInteger(0), new VQSInteger(0)}, kCount},
        {u"SetSystemPerformance", {new VQSInteger(1)}, kCount},
        {u"GetCurrentTime", {new VQSInteger(1)}, kCount},
        {u"GetLocalTime", {new VQSInteger(1)}, kCount},
        {u"Sleep", {}, kCount},
        {u"Exit", {new VQSInteger(1)}, kCount},
        {u"AddModule", {}, kCount},
        {u"OpenToAddArchiveFile", {new VQSString(u"a"), new VQSString(u"b"), new VQSString(u"c")}, kCount},
        {u"Sleep", {new VQSString(u"x")}, "整数型引数に不正な型のオブジェクトが渡されました。"},
        {u"AddModule", {new VQSInteger(1)}, "文字列型引数に不正な型のオブジェクトが渡されました。"},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(Call(c.name, c.arguments)), c.message) << Narrow(c.name);
}

// Without an environment there is nowhere to add a library or an archive: the library counts as
// loaded, the archive as not opened.
TEST_F(SystemFunctionTest, ModulesAndArchivesWithoutEnvironment) {
    EXPECT_EQ(CallInteger(u"AddModule", {new VQSString(u"plugin.so")}), 0);
    EXPECT_EQ(CallInteger(u"OpenToAddArchiveFile", {new VQSString(u"data.arc")}), 1);
}

TEST_F(SystemFunctionTest, ProcessorFeaturesAndGlyphSmoothing) {
    // The enabled features are global to the process, so they are saved here and put back at the
    // end for the other tests.
    const std::uint32_t enabled = zrmGetEnabledProcessorType();
    // Here 0 brings back the whole detected set, whereas 0 passed to the script function below
    // switches every feature off.
    zrmEnableProcessorType(0);
    const std::uint32_t detected = zrmGetEnabledProcessorType();

    EXPECT_EQ(CallInteger(u"GetSystemPerformance"),
              CallInteger(u"GetSystemPerformance", {new VQSInteger(0)}));
    // An unknown item reads as 0 and is no error.
    EXPECT_EQ(CallInteger(u"GetSystemPerformance", {new VQSInteger(7)}), 0);
    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(0), new VQSInteger(0)}), 0);
    EXPECT_EQ(zrmGetEnabledProcessorType(), 0u);
    // The answer is the requested mask limited to the detected features, so the bit 0x40 has to
    // drop out.
    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(0), new VQSInteger(kProcessorMMX | 0x40)}),
              detected & kProcessorMMX);
    // All bits restore the full set although the step before had narrowed it: the mask is applied
    // to what was detected, not to what is currently enabled.
    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(0), new VQSInteger(-1)}), detected);
    EXPECT_EQ(CallInteger(u"GetSystemPerformance", {new VQSInteger(0)}), detected);

    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(1), new VQSInteger(0)}), 0);
    EXPECT_EQ(CallInteger(u"GetSystemPerformance", {new VQSInteger(1)}), 0);
    // Setting answers the value passed, 5, but the item is stored as a flag, which reads back as
    // -1 when on.
    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(1), new VQSInteger(5)}), 5);
    EXPECT_EQ(CallInteger(u"GetSystemPerformance", {new VQSInteger(1)}), -1);
    EXPECT_TRUE(VQSSystem::IsGlyphSmoothing());
    // Without an environment accept_other_dir reads 0, and setting it only answers the value.
    EXPECT_EQ(CallInteger(u"SetSystemPerformance", {new VQSInteger(2), new VQSInteger(9)}), 9);
    EXPECT_EQ(CallInteger(u"GetSystemPerformance", {new VQSInteger(2)}), 0);
    zrmEnableProcessorType(enabled);
}

TEST_F(SystemFunctionTest, CurrentTimeCountsAcrossTheCountersWrap) {
    // Starts 0x100 ticks before the 32-bit counter wraps. After 100 + 0x200 ticks it stands at
    // 0x164, and 0x164 - 0xFFFFFF00 in unsigned 32-bit arithmetic is 0x264, or 612, the full time
    // elapsed.
    platform::UseVirtualClock(0xFFFFFF00u);
    context_.AttachImage(&image_, true);  // the time reference is taken now
    platform::AdvanceVirtualClock(100);
    EXPECT_EQ(CallInteger(u"GetCurrentTime"), 100);
    platform::AdvanceVirtualClock(0x200);  // past the wrap
    EXPECT_EQ(CallInteger(u"GetCurrentTime"), 100 + 0x200);
    // The clock is shared by the process; left virtual, it would stand still for later tests.
    platform::UseRealClock();
}

TEST_F(SystemFunctionTest, LocalTimeRecord) {
    // Taken before the call, so the record can be later but not earlier. If the year changes in
    // between, the record is one year ahead, which the upper bound allows.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Call(u"GetLocalTime"), nullptr);
    std::tm local;
    localtime_r(&before, &local);
    EXPECT_EQ(Narrow(result_->GetTypeName()), "Time");
    EXPECT_GE(Member(u"nYear"), local.tm_year + 1900);
    EXPECT_LE(Member(u"nYear"), local.tm_year + 1901);
    // Months count from 1 here, unlike tm_mon, which starts at 0; the weekday does start at 0.
    EXPECT_GE(Member(u"nMonth"), 1);
    EXPECT_LE(Member(u"nMonth"), 12);
    EXPECT_GE(Member(u"nWeek"), 0);
    EXPECT_LE(Member(u"nWeek"), 6);
    for (const char16_t* name : {u"nDay", u"nHour", u"nMinute", u"nSecond"}) EXPECT_GE(Member(name), 0);
}

// Counts beyond 32 bits read as the largest 32-bit count, never as a wrapped one.
TEST_F(SystemFunctionTest, MemoryStatusClampsCountsTo32Bits) {
    const platform::MemoryStatus status = platform::GetMemoryStatus();
    ASSERT_EQ(Call(u"GetMemoryStatus"), nullptr);
    EXPECT_EQ(Narrow(result_->GetTypeName()), "MemoryStatus");
    // For example, 8 GiB is 0x200000000: cut to 32 bits it would read 0, clamped it reads
    // 0xFFFFFFFF.
    const auto clamp = [](std::uint64_t count) {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
    };
    // Only the totals are compared exactly. The available amounts can change between the two
    // queries, so they get just a range check, whose lower bound also catches a count that turned
    // negative.
    EXPECT_EQ(Member(u"nTotalPhys"), clamp(status.totalPhysical));
    EXPECT_EQ(Member(u"nTotalVirtual"), clamp(status.totalVirtual));
    for (const char16_t* name : {u"nTotalPhys", u"nAvailPhys", u"nTotalVirtual", u"nAvailVirtual"}) {
        EXPECT_GE(Member(name), 0);
        EXPECT_LE(Member(name), 0xFFFFFFFFLL);
    }
    // An x86-64 process has far more than 4 GiB of address space.
    EXPECT_GT(status.totalVirtual, 0xFFFFFFFFu);
    EXPECT_EQ(Member(u"nTotalVirtual"), 0xFFFFFFFFLL);
}

TEST_F(SystemFunctionTest, ShortSleepsAndExit) {
    // A negative time must return at once; taken as unsigned, -5 would be a wait of 4294967291.
    EXPECT_EQ(CallInteger(u"Sleep", {new VQSInteger(-5)}), 0);
    EXPECT_EQ(CallInteger(u"Sleep", {new VQSInteger(0)}), 0);
    EXPECT_EQ(CallInteger(u"Sleep", {new VQSInteger(1)}), 0);
    // Set by hand so that the kStopped below shows a change made by the call and not the state the
    // context already had.
    context_.SetState(VQSContext::kRunning);
    EXPECT_EQ(CallInteger(u"Exit"), 0);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

// Uses the assembling fixture, since this needs a real run. main has no Return after the call, so
// the run can end without an error only because Exit stops the context before the next instruction
// is fetched.
TEST_F(VMTest, ExitEndsTheRunAfterItsInstruction) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.Call(kCallGlobal, 0, u"Exit");
    code_.Byte(0x0F);  // never reached
    EXPECT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

}  // namespace
