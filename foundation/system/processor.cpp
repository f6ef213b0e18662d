/*
 * Keeps the processor-flags word in step with what the processor offers and what callers allow.
 * DetectedFlags turns the identification bits into engine flags; detecting replaces the word and
 * masking clears bits in it. The exported functions then reselect the vector-math routines, so
 * that the choice follows the new flags. InitializeFPUState and the rounding conversions work
 * together through the current rounding mode.
 */
#include "foundation/system/processor.h"

#include <cmath>

#include "foundation/system/vector_math.h"
#include "platform/fpu.h"
#include "platform/processor.h"

namespace {

// Leaf 1 feature bits.
constexpr std::uint32_t kEdxMMX = 1u << 23;
constexpr std::uint32_t kEdxSSE = 1u << 25;
constexpr std::uint32_t kEdxSSE2 = 1u << 26;
constexpr std::uint32_t kEcxSSE3 = 1u << 0;
constexpr std::uint32_t kEcxAVX = 1u << 28;
// Leaf 7 feature bits.
constexpr std::uint32_t kEbxAVX2 = 1u << 5;

// Every vendor is treated alike. SSE2 and SSE3 count only on top of SSE.
std::uint32_t DetectedFlags() {
    platform::ProcessorIdentity id;
    // Without leaf 1 there are no feature bits to read, so no flag is set and the plain forms are
    // used.
    if (!platform::IdentifyProcessor(&id) || id.highestLeaf < 1) return 0;
    std::uint32_t flags = 0;
    if (id.featuresEdx & kEdxMMX) flags |= kProcessorMMX;
    if (id.featuresEdx & kEdxSSE) {
        flags |= kProcessorSSE;
        if (id.featuresEdx & kEdxSSE2) flags |= kProcessorSSE2;
        if (id.featuresEcx & kEcxSSE3) flags |= kProcessorSSE3;
    }
    // The feature bits describe the processor alone; vectorState must hold as well before AVX2 is
    // used.
    if ((flags & kProcessorSSE2) && (id.featuresEcx & kEcxAVX) && (id.extendedEbx & kEbxAVX2) &&
        id.vectorState)
        flags |= kProcessorAVX2;
    return flags;
}

}  // namespace

void DetectProcessorType(std::uint32_t flags) {
    const std::uint32_t present = DetectedFlags();
    // AVX2 is never asked for by name: it comes with SSE2.
    const std::uint32_t asked =
        (flags & ~kProcessorAVX2) | ((flags & kProcessorSSE2) != 0 ? kProcessorAVX2 : 0);
    // Asking for 0x18 (SSE and SSE2) becomes 0x58, then loses what the processor lacks. Asking for
    // 0x40 alone becomes 0 and leaves no flag set.
    g_processorFlags.store(flags == 0 ? present : asked & present, std::memory_order_relaxed);
}

void MaskProcessorType(std::uint32_t flags) {
    // AVX2 goes together with SSE2, as callers cannot name it.
    if ((flags & kProcessorSSE2) != 0) flags |= kProcessorAVX2;
    g_processorFlags.fetch_and(~flags, std::memory_order_relaxed);
}

void zrmEnableProcessorType(std::uint32_t flags) {
    DetectProcessorType(flags);
    SelectVectorMathRoutines();
}

void zrmDisableProcessorType(std::uint32_t flags) {
    MaskProcessorType(flags);
    SelectVectorMathRoutines();
}

std::uint32_t zrmGetEnabledProcessorType() {
    return GetProcessorFlags() & ~kProcessorAVX2;
}

void InitializeFPUState() {
    platform::ResetFloatingPointState((GetProcessorFlags() & kProcessorSSE) != 0);
}

std::int32_t RoundFloatToInt(float value) {
    const double rounded = std::nearbyint(static_cast<double>(value));
    // Written as a negated range test so that a NaN, which fails every comparison, also gives
    // INT32_MIN. The check must precede the cast, which is undefined for values out of range.
    if (!(rounded >= -2147483648.0 && rounded < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(rounded);
}

std::int64_t RoundDoubleToInt64(double value) {
    const double rounded = std::nearbyint(value);
    // The upper bound is exclusive because 2^63 is a double but 2^63 - 1 is not.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}
