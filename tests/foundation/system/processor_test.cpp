/*
 * Checks the processor flags and what depends on them: the table of vector math routines and the
 * rounding helpers. Enabling masks the request with what the processor has, disabling clears bits,
 * and both reselect the routine table. Flags, table and rounding mode outlive a test, so the tests
 * that change the flags hold a guard that restores them.
 */
#include "foundation/system/processor.h"

#include <cfenv>
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/system/vector_math.h"
#include "platform/processor.h"

namespace {

// Restores the detected flags after a test that changes them.
struct FlagsGuard {
    std::uint32_t saved = zrmGetEnabledProcessorType();
    ~FlagsGuard() { zrmEnableProcessorType(saved); }
};

// The result is read before the guard's destructor runs, so the caller gets the detected flags
// while the earlier ones are put back.
std::uint32_t DetectedFlags() {
    FlagsGuard guard;
    DetectProcessorType(0);
    return zrmGetEnabledProcessorType();
}

}  // namespace

#if defined(__x86_64__)
TEST(ProcessorFlags, DetectionFindsTheBaseFeaturesOfX86_64) {
    const std::uint32_t flags = DetectedFlags();
    EXPECT_EQ(flags & (kProcessorMMX | kProcessorSSE | kProcessorSSE2),
              kProcessorMMX | kProcessorSSE | kProcessorSSE2);
    // 0x3A stands for bits 1, 3, 4 and 5; any other bit must stay out of the visible flags.
    EXPECT_EQ(flags & ~0x3Au, 0u) << "only defined bits";
    platform::ProcessorIdentity id;
    ASSERT_TRUE(platform::IdentifyProcessor(&id));
    EXPECT_EQ((flags & kProcessorSSE3) != 0, (id.featuresEcx & 1) != 0);
}
#endif

TEST(ProcessorFlags, EnableKeepsOnlyWhatTheProcessorHasAndZeroDetectsAgain) {
    FlagsGuard guard;
    const std::uint32_t present = DetectedFlags();
    struct Case {
        std::uint32_t asked;
        std::uint32_t expected;
    };
    // Zero means "detect" only when it is the value asked for. 0x40000000 also masks down to 0,
    // but must leave no flags rather than bring all of them back.
    const Case cases[] = {
        {kProcessorMMX, kProcessorMMX & present},
        {0xFFFFFFFFu, present},  // a script may pass anything
        {0x40000000u, 0},        // an undefined bit alone
        {kProcessorSSE | 0x1u, kProcessorSSE & present},
        {0, present},
    };
    for (const Case& c : cases) {
        zrmEnableProcessorType(c.asked);
        EXPECT_EQ(zrmGetEnabledProcessorType(), c.expected) << std::hex << c.asked;
    }
}

#if defined(__x86_64__)
// The AVX2 bit is the engine's own: it comes and goes with SSE2 and never shows in the flags.
TEST(ProcessorFlags, Avx2FollowsSse2AndStaysHidden) {
    FlagsGuard guard;
    zrmEnableProcessorType(0);
    const bool avx2 = (GetProcessorFlags() & kProcessorAVX2) != 0;
    platform::ProcessorIdentity id;
    ASSERT_TRUE(platform::IdentifyProcessor(&id));
    // Three things must hold together: the processor's AVX2 bit (5 of EBX), its AVX bit (28 of
    // ECX) and vectorState.
    EXPECT_EQ(avx2,
              (id.extendedEbx & (1u << 5)) != 0 && (id.featuresEcx & (1u << 28)) != 0 && id.vectorState);
    EXPECT_EQ(zrmGetEnabledProcessorType() & kProcessorAVX2, 0u);
    zrmEnableProcessorType(kProcessorAVX2);
    EXPECT_EQ(GetProcessorFlags(), 0u) << "not asked for by name";
    zrmEnableProcessorType(kProcessorSSE | kProcessorSSE2);
    EXPECT_EQ((GetProcessorFlags() & kProcessorAVX2) != 0, avx2);
    // Clearing SSE2 takes the hidden AVX2 bit with it, so exactly SSE remains of the two flags
    // enabled above.
    zrmDisableProcessorType(kProcessorSSE2);
    EXPECT_EQ(GetProcessorFlags(), kProcessorSSE);
}
#endif

TEST(ProcessorFlags, DisableClearsOnlyTheGivenBits) {
    FlagsGuard guard;
    zrmEnableProcessorType(0);
    const std::uint32_t present = zrmGetEnabledProcessorType();
    zrmDisableProcessorType(kProcessorSSE);
    EXPECT_EQ(zrmGetEnabledProcessorType(), present & ~kProcessorSSE);
    // Zero clears nothing here, unlike in zrmEnableProcessorType, where it detects again.
    zrmDisableProcessorType(0);
    EXPECT_EQ(zrmGetEnabledProcessorType(), present & ~kProcessorSSE);
}

namespace {
void X87Routine() {}
void SseRoutine() {}
}  // namespace

TEST(VectorMathTable, FollowsTheSseFlag) {
    FlagsGuard guard;
    VectorMathRoutine x87[kVectorMathSlotCount], sse[kVectorMathSlotCount];
    // The two empty routines serve as markers: the test compares their addresses in the table and
    // does not call them.
    std::fill(std::begin(x87), std::end(x87), &X87Routine);
    std::fill(std::begin(sse), std::end(sse), &SseRoutine);
    sse[kVector3Negate] = sse[kMatrix3Negate] = &X87Routine;  // one routine serves both sets
    RegisterVectorMathRoutines(x87, sse);

    zrmEnableProcessorType(0);
    // The checks that follow need a processor with SSE; without it the table would hold the x87
    // set.
    ASSERT_TRUE(zrmGetEnabledProcessorType() & kProcessorSSE);
    EXPECT_EQ(VectorMathTable[kVector3Add], &SseRoutine);
    EXPECT_EQ(VectorMathTable[kVector3ArrayMaximum], &SseRoutine);
    EXPECT_EQ(VectorMathTable[kVector3Negate], &X87Routine);

    zrmDisableProcessorType(kProcessorSSE);  // MMX stays, the table switches
    // MMX alone must not select the SSE set: the table goes by the SSE flag only.
    EXPECT_TRUE(zrmGetEnabledProcessorType() & kProcessorMMX);
    for (VectorMathRoutine r : VectorMathTable) EXPECT_EQ(r, &X87Routine);

    zrmEnableProcessorType(kProcessorMMX);
    EXPECT_EQ(zrmGetEnabledProcessorType(), kProcessorMMX);
    EXPECT_EQ(VectorMathTable[kMatrix3Inverse], &X87Routine);

    // The arrays are locals and the guard changes the flags once more on leaving, so the sets are
    // withdrawn first. Selecting with no sets then puts null in each slot.
    RegisterVectorMathRoutines(nullptr, nullptr);
    SelectVectorMathRoutines();
    for (VectorMathRoutine r : VectorMathTable) EXPECT_EQ(r, nullptr);
}

TEST(Rounding, FollowsTheRoundingModeAndGivesTheLowestIntegerOutOfRange) {
    FlagsGuard guard;
    zrmEnableProcessorType(0);  // the SSE unit's rounding is reset only with SSE
    InitializeFPUState();
    struct Case {
        double value;
        std::int32_t asInt;
        std::int64_t asInt64;
    };
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. 1e10 fits 64 bits but not 32, so
    // only the int result falls to the lowest value. 2147483520 is 2^31 - 128, the largest float
    // that still fits an int.
    const Case cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 4},
        {-2.5, -2, -2},
        {-0.4, 0, 0},
        {1e10, INT32_MIN, 10000000000LL},
        {NAN, INT32_MIN, INT64_MIN},
        {1e300, INT32_MIN, INT64_MIN},
        {2147483520.0, 2147483520, 2147483520LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundFloatToInt(static_cast<float>(c.value)), c.asInt) << c.value;
        EXPECT_EQ(RoundDoubleToInt64(c.value), c.asInt64) << c.value;
    }
    // Rounding down turns 2.9 into 2 and -2.1 into -3, which shows that the helpers obey the
    // current mode instead of setting their own.
    std::fesetround(FE_DOWNWARD);
    EXPECT_EQ(RoundFloatToInt(2.9f), 2);
    EXPECT_EQ(RoundDoubleToInt64(-2.1), -3);
    // Returns to rounding to nearest, so 2.9 gives 3 again; the downward mode would otherwise last
    // beyond this test.
    InitializeFPUState();
    EXPECT_EQ(RoundFloatToInt(2.9f), 3);
}
