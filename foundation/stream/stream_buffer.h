// A first-in-first-out queue of bytes in heap chunks: producers append at the tail by copying or
// through a write area they commit; consumers read from the head by copying or through a
// contiguous view they release. It also serves as a growable byte buffer with random access
// (GetRangePointer). Not locked: callers that share a queue between threads lock around it.
#pragma once
#include <cstdint>

#include "foundation/object/object.h"
#include "foundation/stream/stream_buffer_chunk.h"

class TZKFileObject;

class VStreamBuffer : public TZKObject {
    TZK_DECLARE_CLASS(VStreamBuffer, TZKObject)
public:
    VStreamBuffer() = default;
    // A queue holding a copy of the bytes (empty when memory cannot be obtained).
    VStreamBuffer(const void* bytes, std::uint32_t length);
    explicit VStreamBuffer(const VByteBlock& block) : VStreamBuffer(block.data, block.length) {}
    VStreamBuffer(const VStreamBuffer&) = delete;
    VStreamBuffer& operator=(const VStreamBuffer&) = delete;
    ~VStreamBuffer() override;

    // Bytes queued in all chunks.
    std::uint32_t GetLength() const { return total_; }
    // The most that GetWriteBuffer gives without adding a chunk: the tail chunk's room once its
    // unread bytes are compacted; 0 without chunks.
    std::uint32_t GetTailRoom() const { return tail_ != nullptr ? tail_->capacity - tail_->dataLength : 0; }
    // Appends a copy of the bytes; returns n, or 0 (nothing appended) when the bytes cannot be
    // queued: out of memory, a null pointer, or more than 4 GB - 1 bytes in all.
    std::uint32_t Write(const void* bytes, std::uint32_t n);
    // Room for n bytes at the tail: the tail chunk when it has room (its unread bytes compacted to
    // the front), else a new tail chunk. Null when it cannot be had. Valid until the next change.
    std::uint8_t* GetWriteBuffer(std::uint32_t n);
    // Adds n bytes written into the write area (clipped to the tail chunk's buffer).
    void CommitWriteBuffer(std::uint32_t n);
    // Copies and consumes up to n bytes from the head, releasing each chunk it empties; returns
    // the bytes taken. A null buffer consumes without copying.
    std::uint32_t Read(void* buffer, std::uint32_t n);
    // A contiguous view of the first n bytes (0 or more than queued: all of them), merged into a
    // new head chunk when the head holds fewer; nothing is consumed. {null, 0} when the queue is
    // empty or the merge cannot get memory.
    VByteBlock GetReadBuffer(std::uint32_t n = 0);
    // Consumes up to n bytes of the head chunk after a view; the chunk stays even when emptied.
    void ReleaseReadBuffer(std::uint32_t n);
    // The address of the queued bytes [offset, offset + n), made contiguous inside the chunk that
    // holds the offset; null when fewer bytes are queued or memory cannot be obtained. Valid until
    // the next change of the queue.
    std::uint8_t* GetRangePointer(std::uint32_t offset, std::uint32_t n);
    // Releases every chunk.
    void RemoveAll();

    // Appends the rest of the file, read in blocks of 8192 bytes until a read gives fewer: 0, or
    // 1 when memory for a block cannot be obtained (what was read stays queued).
    std::int32_t AppendFromFile(TZKFileObject* file);
    // Writes the whole queue to the file through views of up to 8192 bytes, consuming what was
    // written: 0 once the queue is empty, 1 as soon as a write takes fewer bytes than asked (the
    // rest stays queued).
    std::int32_t WriteToFile(TZKFileObject* file);

    // The first chunk, for inspection; null when the queue has none.
    const VStreamBufferChunk* GetHeadChunk() const { return head_; }

private:
    // Unlinks and frees the chunk after `previous` (the head when previous is null).
    void ReleaseChunkAfter(VStreamBufferChunk* previous);

    VStreamBufferChunk* head_ = nullptr;
    VStreamBufferChunk* tail_ = nullptr;
    std::uint32_t total_ = 0;
};
