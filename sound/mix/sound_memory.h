// A block of bytes on the engine's global heap, freed with its owner.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/heap/heap.h"

struct SoundMemoryRelease {
    void operator()(std::uint8_t* bytes) const { tzkHeapFree(tzkGetGlobalHeap(), bytes, 0); }
};
using SoundMemory = std::unique_ptr<std::uint8_t[], SoundMemoryRelease>;

// Null when the heap cannot give the bytes (or none are asked for).
inline SoundMemory AllocateSoundMemory(std::uint64_t bytes) {
    if (bytes == 0 || bytes > 0x3FFFFFFFu) return SoundMemory();
    return SoundMemory(static_cast<std::uint8_t*>(
        tzkHeapAllocate(tzkGetGlobalHeap(), static_cast<std::uint32_t>(bytes), kHeapSilent)));
}
