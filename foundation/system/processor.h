// The processor-flags word: which instruction forms the engine's routines may use. Routines read
// it when they start or when they prepare their work; a script may switch forms off at run time.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/heap/heap.h"

constexpr std::uint32_t kProcessorMMX = 0x02;
constexpr std::uint32_t kProcessorSSE = 0x08;
constexpr std::uint32_t kProcessorSSE2 = 0x10;
constexpr std::uint32_t kProcessorSSE3 = 0x20;
// The engine's own bit, never shown outside: detection sets it with SSE2 where the processor and
// the system run AVX2, and switching SSE2 off clears it. The exported flags leave it out.
constexpr std::uint32_t kProcessorAVX2 = 0x40;

// Sets the flags to those given, as far as the processor has them, and selects the vector-math
// routines for them; 0 takes everything the processor has.
TZK_EXPORT void zrmEnableProcessorType(std::uint32_t flags);
// Clears the given flags and selects the vector-math routines for the rest.
TZK_EXPORT void zrmDisableProcessorType(std::uint32_t flags);
TZK_EXPORT std::uint32_t zrmGetEnabledProcessorType();

// The flags word itself, for routines that choose their form.
inline std::atomic<std::uint32_t> g_processorFlags{0};
inline std::uint32_t GetProcessorFlags() {
    return g_processorFlags.load(std::memory_order_relaxed);
}

// 0 detects the processor's features; other flags are kept where the processor has them.
void DetectProcessorType(std::uint32_t flags);
// Clears the given flags.
void MaskProcessorType(std::uint32_t flags);
// The calling thread's floating-point state: round to nearest, every exception masked.
void InitializeFPUState();

// Conversions by the current rounding mode (to nearest, ties to even, after InitializeFPUState).
// A value out of range, or not a number, gives the lowest integer, as the processor does.
std::int32_t RoundFloatToInt(float value);
std::int64_t RoundDoubleToInt64(double value);
