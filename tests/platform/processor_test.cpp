#include "platform/processor.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/fpu.h"

#if defined(__x86_64__)
TEST(Processor, IdentifiesAnX86_64WithItsBaseFeatures) {
    platform::ProcessorIdentity id;
    ASSERT_TRUE(platform::IdentifyProcessor(&id));
    EXPECT_EQ(std::strlen(id.vendor), 12u);
    EXPECT_GE(id.highestLeaf, 1u);
    // Every x86-64 processor has MMX, SSE and SSE2.
    for (int bit : {23, 25, 26}) EXPECT_TRUE(id.featuresEdx & (1u << bit)) << bit;
}
#endif

TEST(FloatingPointState, ResetRestoresRoundToNearestAndMasks) {
    // Round toward zero in both units, an unmasked x87 exception.
    std::uint16_t cw = 0x0F7E;
    asm volatile("fldcw %0" : : "m"(cw));
    std::uint32_t csr = platform::GetSseControlStatus() | 0x6000;
    asm volatile("ldmxcsr %0" : : "m"(csr));

    platform::ResetFloatingPointState(false);
    EXPECT_EQ(platform::GetX87ControlWord(), 0x037F);
    EXPECT_EQ(platform::GetSseControlStatus() & 0x6000, 0x6000u);  // left alone without SSE
    platform::ResetFloatingPointState(true);
    EXPECT_EQ(platform::GetSseControlStatus() & 0x6000, 0u);
    EXPECT_EQ(platform::GetSseControlStatus() & 0x1F80, 0x1F80u);  // masks untouched
}
