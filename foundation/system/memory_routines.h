// Bulk filling and copying. With SSE in the processor flags, runs larger than the caches bypass
// them with non-temporal stores; the bytes written are the same either way.
#pragma once
#include <cstddef>
#include <cstdint>

// From this many bytes on, the SSE form streams (bench/memory_routines_bench.cpp: below it,
// non-temporal stores are slower than cached ones).
constexpr std::size_t kMemoryStreamingThreshold = std::size_t{8} << 20;

void MemoryFill(void* destination, std::uint8_t value, std::size_t count);
// Overlapping ranges copy correctly.
void MemoryMove(void* destination, const void* source, std::size_t count);
