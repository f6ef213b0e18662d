// One heap chunk of a byte queue: a buffer holding unread bytes from a read offset on.
// Invariant: read offset + data length never exceed the capacity.
#pragma once
#include <cstdint>

// A contiguous run of bytes: {pointer, length}.
struct VByteBlock {
    std::uint8_t* data;
    std::uint32_t length;
};

struct VStreamBufferChunk {
    // Chunk buffers are multiples of this many bytes.
    static constexpr std::uint32_t kUnit = 4096;

    VStreamBufferChunk* next = nullptr;  // towards the tail
    std::uint8_t* buffer = nullptr;      // heap block of the chunk
    std::uint32_t readOffset = 0;        // first unread byte
    std::uint32_t dataLength = 0;        // unread bytes from the read offset on
    std::uint32_t capacity = 0;          // size of the buffer

    ~VStreamBufferChunk() { FreeBuffer(); }

    // The unread bytes, at most `limit` of them.
    VByteBlock GetData(std::uint32_t limit) const;
    // Drops up to n unread bytes; returns the bytes left.
    std::uint32_t Consume(std::uint32_t n);
    // Makes room for n more bytes after the unread ones, which move to the front of the buffer
    // (into a new buffer of their length + n rounded up to kUnit when the old one is too small);
    // returns where the n bytes go, or null when the buffer cannot be obtained (nothing changed).
    std::uint8_t* PrepareWrite(std::uint32_t n);
    // Adds n written bytes, clipped to the buffer; returns the bytes added.
    std::uint32_t CommitWrite(std::uint32_t n);
    // Releases the buffer; the chunk is then empty.
    void FreeBuffer();
};
