/*
 * Puts the x87 unit, and on request the SSE rounding mode, back to their defaults and reads their
 * control registers.
 */
#include "platform/fpu.h"

#include <xmmintrin.h>

namespace platform {

namespace {
constexpr std::uint32_t kSseRoundingBits = 0x6000;
}

void ResetFloatingPointState(bool sse) {
    asm volatile("fninit");
    // Both bits at 0 mean rounding to nearest; the exception masks and flags are kept.
    if (sse) _mm_setcsr(_mm_getcsr() & ~kSseRoundingBits);
}

std::uint16_t GetX87ControlWord() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::uint32_t GetSseControlStatus() {
    return _mm_getcsr();
}

}  // namespace platform
