/*
 * Keeps queued bytes in a singly linked list of chunks, filled at the tail and drained at the
 * head. Writing is two steps, reserving an area and then committing the bytes put there; Write and
 * AppendFromFile both go through that pair. The total must equal the sum of the chunks' unread
 * bytes, so whatever consumes or commits bytes adjusts it. Moving bytes between chunks leaves it
 * as it was.
 */
#include "foundation/stream/stream_buffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/stream/file_object.h"
#include "foundation/object/global_record.h"

namespace {
constexpr std::uint32_t kMaxTotal = 0xFFFFFFFFu;
}

VStreamBuffer::VStreamBuffer(const void* bytes, std::uint32_t length) {
    Write(bytes, length);
}

VStreamBuffer::~VStreamBuffer() {
    RemoveAll();
}

void VStreamBuffer::RemoveAll() {
    while (head_ != nullptr) ReleaseChunkAfter(nullptr);
    total_ = 0;
}

// The chunk to release must exist. When it was the tail, the tail falls back to the previous
// chunk, or to null once the list is empty. The total is left to the caller.
void VStreamBuffer::ReleaseChunkAfter(VStreamBufferChunk* previous) {
    VStreamBufferChunk* chunk = previous != nullptr ? previous->next : head_;
    (previous != nullptr ? previous->next : head_) = chunk->next;
    if (tail_ == chunk) tail_ = previous;
    DeleteGlobalRecord(chunk);
}

std::uint32_t VStreamBuffer::Write(const void* bytes, std::uint32_t n) {
    if (bytes == nullptr && n != 0) return 0;
    std::uint8_t* area = GetWriteBuffer(n);
    if (area == nullptr) return 0;
    if (n != 0) std::memcpy(area, bytes, n);
    CommitWriteBuffer(n);
    return n;
}

std::uint8_t* VStreamBuffer::GetWriteBuffer(std::uint32_t n) {
    // Written as a subtraction because total_ + n could wrap past 32 bits.
    if (n > kMaxTotal - total_) return nullptr;
    // The room includes space before the read offset, which PrepareWrite regains by compacting, so
    // this path needs no new buffer.
    if (tail_ != nullptr && tail_->capacity - tail_->dataLength >= n) return tail_->PrepareWrite(n);
    VStreamBufferChunk* chunk = NewGlobalRecord<VStreamBufferChunk>();
    if (chunk == nullptr) return nullptr;
    std::uint8_t* area = chunk->PrepareWrite(n);
    if (area == nullptr) {
        DeleteGlobalRecord(chunk);
        return nullptr;
    }
    (tail_ != nullptr ? tail_->next : head_) = chunk;
    // The chunk is linked only once it has a buffer, so a failed allocation leaves the list
    // untouched.
    tail_ = chunk;
    return area;
}

void VStreamBuffer::CommitWriteBuffer(std::uint32_t n) {
    if (tail_ == nullptr) return;
    // Adds what the chunk accepted, which may be less than n.
    total_ += tail_->CommitWrite(std::min(n, kMaxTotal - total_));
}

std::uint32_t VStreamBuffer::Read(void* buffer, std::uint32_t n) {
    std::uint32_t done = 0;
    while (done < n && head_ != nullptr) {
        const VByteBlock block = head_->GetData(n - done);
        if (buffer != nullptr && block.length != 0) {
            std::memcpy(static_cast<std::uint8_t*>(buffer) + done, block.data, block.length);
        }
        done += block.length;
        // A chunk that was already empty yields 0 bytes and is released here too, so the loop
        // always moves on.
        if (head_->Consume(block.length) == 0) ReleaseChunkAfter(nullptr);
    }
    total_ -= done;
    return done;
}

VByteBlock VStreamBuffer::GetReadBuffer(std::uint32_t n) {
    if (total_ == 0) return {nullptr, 0};
    if (n == 0 || n > total_) n = total_;
    if (head_->dataLength < n) {
        VStreamBufferChunk* chunk = NewGlobalRecord<VStreamBufferChunk>();
        // Memory is obtained before anything is consumed, so a failure loses no bytes.
        std::uint8_t* area = chunk != nullptr ? chunk->PrepareWrite(n) : nullptr;
        if (area == nullptr) {
            DeleteGlobalRecord(chunk);
            return {nullptr, 0};
        }
        Read(area, n);
        chunk->dataLength = n;
        // Read took these n bytes off the total; they are back in the queue, so they are added
        // again. With 10 bytes in the head, 30 queued and n = 20, the total goes 30, 10, 30.
        total_ += n;
        chunk->next = head_;
        head_ = chunk;
        // Read released all the chunks, so the merged one is also the tail.
        if (tail_ == nullptr) tail_ = chunk;
    }
    return head_->GetData(n);
}

void VStreamBuffer::ReleaseReadBuffer(std::uint32_t n) {
    if (head_ == nullptr) return;
    const std::uint32_t before = head_->dataLength;
    // The length before less the length left is what was really consumed, even when n exceeds the
    // chunk.
    total_ -= before - head_->Consume(n);
}

std::uint8_t* VStreamBuffer::GetRangePointer(std::uint32_t offset, std::uint32_t n) {
    // Past this test the range is known to be queued, so neither the walk nor the pull below can
    // run off the list.
    if (offset >= total_ || n > total_ - offset) return nullptr;
    VStreamBufferChunk* chunk = head_;
    while (offset >= chunk->dataLength) {
        offset -= chunk->dataLength;
        chunk = chunk->next;
    }
    if (n > chunk->dataLength - offset) {
        // Pull the missing bytes out of the following chunks into this one.
        const std::uint32_t missing = n - (chunk->dataLength - offset);
        // This may move the unread bytes or replace the buffer, which is why the returned address
        // is computed only at the end.
        std::uint8_t* area = chunk->PrepareWrite(missing);
        if (area == nullptr) return nullptr;
        std::uint32_t pulled = 0;
        while (pulled < missing) {
            VStreamBufferChunk* next = chunk->next;
            const VByteBlock block = next->GetData(missing - pulled);
            if (block.length != 0) std::memcpy(area + pulled, block.data, block.length);
            pulled += block.length;
            // Releasing the last chunk makes this one the tail, so later writes append after the
            // pulled bytes.
            if (next->Consume(block.length) == 0) ReleaseChunkAfter(chunk);
        }
        chunk->dataLength += pulled;
    }
    return chunk->buffer + chunk->readOffset + offset;
}

std::int32_t VStreamBuffer::AppendFromFile(TZKFileObject* file) {
    constexpr std::uint32_t kBlock = 8192;
    if (file == nullptr) return 1;
    for (;;) {
        std::uint8_t* area = GetWriteBuffer(kBlock);
        if (area == nullptr) return 1;
        const std::uint32_t n = file->Read(area, kBlock);
        CommitWriteBuffer(n);
        // A file of exactly 8192 bytes needs a second read, which gives 0 and ends the loop.
        if (n < kBlock) return 0;
    }
}

std::int32_t VStreamBuffer::WriteToFile(TZKFileObject* file) {
    constexpr std::uint32_t kBlock = 8192;
    if (file == nullptr) return 1;
    while (total_ != 0) {
        const VByteBlock view = GetReadBuffer(std::min(total_, kBlock));
        if (view.data == nullptr) return 1;
        const std::uint32_t written = file->Write(view.data, view.length);
        // Consumed before the short write is tested, so a retry starts at the first byte not
        // written.
        ReleaseReadBuffer(std::min(written, view.length));
        if (written < view.length) return 1;
    }
    return 0;
}
