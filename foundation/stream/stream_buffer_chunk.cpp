/*
 * Manages one buffer whose unread bytes form a window that shrinks from the front as they are
 * consumed and grows at the back as writes are committed. PrepareWrite must come before
 * CommitWrite, since it moves the window to the front and secures the room.
 */
#include "foundation/stream/stream_buffer_chunk.h"

#include <algorithm>
#include <cstring>

#include "foundation/heap/heap.h"

VByteBlock VStreamBufferChunk::GetData(std::uint32_t limit) const {
    return {buffer + readOffset, std::min(dataLength, limit)};
}

std::uint32_t VStreamBufferChunk::Consume(std::uint32_t n) {
    const std::uint32_t taken = std::min(n, dataLength);
    readOffset += taken;
    dataLength -= taken;
    return dataLength;
}

std::uint8_t* VStreamBufferChunk::PrepareWrite(std::uint32_t n) {
    const std::uint64_t needed = std::uint64_t{dataLength} + n;
    if (buffer == nullptr || capacity < needed) {
        // Rounds up to whole units: 4097 needed bytes give 8192, and 0 still gives 4096, so the
        // result is a real buffer.
        const std::uint64_t size = (std::max<std::uint64_t>(needed, 1) + kUnit - 1) / kUnit * kUnit;
        if (size > 0xFFFFFFFFu) return nullptr;
        auto* fresh =
            static_cast<std::uint8_t*>(tzkHeapAllocate(nullptr, static_cast<std::uint32_t>(size), 0));
        if (fresh == nullptr) return nullptr;
        // The old buffer is freed only after its unread bytes are copied, and a failed allocation
        // returns before any field changes.
        if (dataLength != 0) std::memcpy(fresh, buffer + readOffset, dataLength);
        tzkHeapFree(nullptr, buffer, 0);
        buffer = fresh;
        capacity = static_cast<std::uint32_t>(size);
    } else if (readOffset != 0) {
        // The two ranges can overlap, hence memmove.
        std::memmove(buffer, buffer + readOffset, dataLength);
    }
    readOffset = 0;
    return buffer + dataLength;
}

std::uint32_t VStreamBufferChunk::CommitWrite(std::uint32_t n) {
    const std::uint32_t added = std::min(n, capacity - readOffset - dataLength);
    dataLength += added;
    return added;
}

void VStreamBufferChunk::FreeBuffer() {
    tzkHeapFree(nullptr, buffer, 0);
    buffer = nullptr;
    readOffset = 0;
    dataLength = 0;
    capacity = 0;
}
