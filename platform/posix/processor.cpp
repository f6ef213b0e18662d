/*
 * Fills a processor identity from CPUID, one leaf at a time and not beyond the highest leaf that
 * leaf 0 reports. On processors outside the x86 family it returns false and leaves the caller's
 * structure untouched.
 */
#include "platform/processor.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

bool IdentifyProcessor(ProcessorIdentity* identity) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a, b, c, d;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return false;
    *identity = ProcessorIdentity{};
    identity->highestLeaf = a;
    // The twelve vendor characters come in the order EBX, EDX, ECX, so d is copied before c.
    std::memcpy(identity->vendor, &b, 4);
    std::memcpy(identity->vendor + 4, &d, 4);
    std::memcpy(identity->vendor + 8, &c, 4);
    // Kept apart because the leaf 1 query overwrites a.
    const unsigned int highest = a;
    if (highest >= 1) {
        __get_cpuid(1, &a, &b, &c, &d);
        identity->featuresEcx = c;
        identity->featuresEdx = d;
        // With the system's register saving on (OSXSAVE), XCR0 says which states it saves: SSE and AVX.
        if ((c & (1u << 27)) != 0) {
            unsigned int low, high;
            __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
            identity->vectorState = (low & 6u) == 6u;
        }
    }
    if (highest >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        identity->extendedEbx = b;
    }
    return true;
#else
    (void)identity;
    return false;
#endif
}

}  // namespace platform
