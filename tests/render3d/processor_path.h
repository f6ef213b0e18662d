// Runs code with the processor flags of one path: the SSE path (everything the processor has) or
// the plain path (no SSE forms), the vector-math table refilled to match; restores the full flags.
#pragma once
#include "foundation/system/processor.h"
#include "render3d/math/vector_math_routines.h"

enum class ProcessorPath { kPlain, kSSE };

class ScopedProcessorPath {
public:
    explicit ScopedProcessorPath(ProcessorPath path) {
        DetectProcessorType(0);
        if (path == ProcessorPath::kPlain) MaskProcessorType(kProcessorSSE | kProcessorSSE2 | kProcessorSSE3);
        InitializeVectorMathRoutines();
    }
    ~ScopedProcessorPath() {
        DetectProcessorType(0);
        InitializeVectorMathRoutines();
    }
    ScopedProcessorPath(const ScopedProcessorPath&) = delete;
    ScopedProcessorPath& operator=(const ScopedProcessorPath&) = delete;
};
