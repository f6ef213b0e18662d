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
    std::memcpy(identity->vendor, &b, 4);
    std::memcpy(identity->vendor + 4, &d, 4);
    std::memcpy(identity->vendor + 8, &c, 4);
    if (a >= 1) {
        __get_cpuid(1, &a, &b, &c, &d);
        identity->featuresEcx = c;
        identity->featuresEdx = d;
    }
    return true;
#else
    (void)identity;
    return false;
#endif
}

}  // namespace platform
