// The pieces of a coded sound that the streaming player keeps: a "SoundStm" record held in
// memory, and a key point (a key block's first sample and where its record lies in the stream).
#pragma once
#include <cstdint>

#include "foundation/file/memory_file.h"
#include "foundation/object/object.h"
#include "sound/codec/zub_format.h"
#include "sound/mix/sound_memory.h"

struct ZUBStreamBlock {
    ZUBBlockHeader header;
    std::uint32_t firstSample = 0;
    // The record's position inside the stream, to give the block back.
    std::uint64_t recordPosition = 0;
    // The coded bytes (the record after its 8-byte header) and a file over them.
    SoundMemory data;
    VMemoryFile file;

    bool Contains(std::uint64_t sample) const {
        return sample >= firstSample && sample < std::uint64_t{firstSample} + header.sampleCount;
    }

    static void* operator new(std::size_t size) noexcept { return GlobalOperatorNew(size); }
    static void operator delete(void* address) noexcept { GlobalOperatorDelete(address); }
};

struct ZUBKeyPoint {
    std::uint32_t sample;
    std::uint64_t recordPosition;
};
