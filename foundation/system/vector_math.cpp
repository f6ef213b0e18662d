/*
 * Keeps pointers to two registered routine sets and copies one, chosen by the processor's SSE
 * flag, into the shared table.
 */
#include "foundation/system/vector_math.h"

#include <algorithm>

#include "foundation/system/processor.h"

VectorMathRoutine VectorMathTable[kVectorMathSlotCount];

namespace {
const VectorMathRoutine* g_x87Set = nullptr;
const VectorMathRoutine* g_sseSet = nullptr;
}  // namespace

void RegisterVectorMathRoutines(const VectorMathRoutine* x87Set, const VectorMathRoutine* sseSet) {
    // Only the pointers are kept, and the table stays as it was until the next
    // SelectVectorMathRoutines call.
    g_x87Set = x87Set;
    g_sseSet = sseSet;
}

void SelectVectorMathRoutines() {
    const VectorMathRoutine* set = (GetProcessorFlags() & kProcessorSSE) != 0 ? g_sseSet : g_x87Set;
    if (set == nullptr) {
        std::fill(std::begin(VectorMathTable), std::end(VectorMathTable), nullptr);
    } else {
        std::copy(set, set + kVectorMathSlotCount, VectorMathTable);
    }
}
