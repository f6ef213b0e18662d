// Sets the processor flags for one test and puts the old ones back afterwards.
#pragma once
#include <cstdint>

#include "foundation/system/processor.h"

class ScopedProcessorFlags {
public:
    explicit ScopedProcessorFlags(std::uint32_t flags) : saved_(g_processorFlags.load()) {
        g_processorFlags.store(flags);
    }
    ~ScopedProcessorFlags() { g_processorFlags.store(saved_); }
    ScopedProcessorFlags(const ScopedProcessorFlags&) = delete;
    ScopedProcessorFlags& operator=(const ScopedProcessorFlags&) = delete;

private:
    std::uint32_t saved_;
};

// Whether this processor runs the engine's AVX2 routines.
inline bool ProcessorRunsAvx2() {
    ScopedProcessorFlags keep(GetProcessorFlags());
    DetectProcessorType(0);
    return (GetProcessorFlags() & kProcessorAVX2) != 0;
}
