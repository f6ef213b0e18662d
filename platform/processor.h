// The processor's identification: vendor and feature bits.
#pragma once
#include <cstdint>

namespace platform {

struct ProcessorIdentity {
    char vendor[13];            // "GenuineIntel", "AuthenticAMD", …
    std::uint32_t highestLeaf;  // the highest identification leaf
    std::uint32_t featuresEcx;  // leaf 1, ECX
    std::uint32_t featuresEdx;  // leaf 1, EDX
    std::uint32_t extendedEbx;  // leaf 7, EBX; 0 below leaf 7
    bool vectorState;           // the system saves the 256-bit vector registers
};

// False on a processor without the identification instruction (then nothing is filled).
bool IdentifyProcessor(ProcessorIdentity* identity);

}  // namespace platform
