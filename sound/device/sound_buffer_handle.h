// The record that a device makes for a piece of a source's data and gives back once it has been
// played. It borrows the data; the device lists and frees the record.
#pragma once
#include <cstdint>

#include "foundation/object/object.h"
#include "platform/audio_output.h"

struct SoundBufferHandle {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t bufferLength = 0;
    // The source that queued it; 0 once it has been read completely, 1 once the play position has
    // passed its end.
    std::uintptr_t user = 0;
    // The source-sample position at which its last sample plays.
    std::uint64_t endPosition = 0;
    // The buffer given to the PCM output when a device plays the handle itself.
    platform::PcmBuffer output;

    static constexpr std::uintptr_t kRead = 0;
    static constexpr std::uintptr_t kPassed = 1;

    static void* operator new(std::size_t size) noexcept { return GlobalOperatorNew(size); }
    static void operator delete(void* address) noexcept { GlobalOperatorDelete(address); }
};
