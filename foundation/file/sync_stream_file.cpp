/*
 * Stores an append-only byte stream in fixed blocks and hands it to readers that may run ahead of
 * the producer. Initialize comes first, then Write extends writtenLength_ and signals dataEvent_,
 * and Finish signals the end. Reads and seeks share one readPosition_ and one readerBlock_, and
 * wait through WaitForData when they need bytes not yet written. With a backing file, useCount
 * decides who spills a block: whichever of producer and reader lets go last. lock_ guards all of
 * this and is given up only during the wait.
 */
#include "foundation/file/sync_stream_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/object/global_record.h"
#include "foundation/heap/heap.h"
#include "foundation/file/memory_file.h"
#include "platform/clock.h"

using platform::CriticalSectionGuard;

namespace {

constexpr std::uint64_t kBlockSize = VSyncStreamBlock::kSize;

std::uint8_t *AllocateBlockBuffer() {
    return static_cast<std::uint8_t *>(tzkHeapAllocate(nullptr, VSyncStreamBlock::kSize, 0));
}

}  // namespace

VSyncStreamBlock::~VSyncStreamBlock() {
    tzkHeapFree(nullptr, buffer, 0);
}

void VSyncStreamBlock::Spill() {
    // The backing file's own lock spans seek and write, so another user of that file cannot move
    // its position in between.
    backingFile->Lock();
    const bool whole =
        backingFile->SeekLarge(static_cast<std::int64_t>(fileOffset), kSeekBegin) == fileOffset &&
        backingFile->Write(buffer, filled) == filled;
    backingFile->Unlock();
    // ReleaseBlock tries the spill again the next time a reader leaves the block.
    if (!whole) return;  // kept in memory: the backing file does not hold these bytes
    tzkHeapFree(nullptr, buffer, 0);
    buffer = nullptr;
}

bool VSyncStreamBlock::Reload() {
    std::uint8_t *reloaded = AllocateBlockBuffer();
    if (reloaded == nullptr) return false;
    backingFile->Lock();
    const bool whole =
        backingFile->SeekLarge(static_cast<std::int64_t>(fileOffset), kSeekBegin) == fileOffset &&
        backingFile->Read(reloaded, filled) == filled;
    backingFile->Unlock();
    if (!whole) {
        tzkHeapFree(nullptr, reloaded, 0);
        return false;
    }
    // Installed only after a complete read, so a failure leaves the block marked as spilled.
    // Neither Spill nor Reload changes useCount; that is up to the callers.
    buffer = reloaded;
    return true;
}

VSyncStreamFile::VSyncStreamFile() = default;

VSyncStreamFile::~VSyncStreamFile() = default;

void VSyncStreamFile::Initialize(std::int64_t totalLength, TZKFileObject *backingFile) {
    CriticalSectionGuard guard(lock_);
    finishEvent_.Reset();
    dataEvent_.Reset();
    // Cleared before the blocks are deleted, because it points at one of them.
    readerBlock_ = nullptr;
    blocks_.DeleteAll();
    attributes_ = kFileCreate | kFileRead | kFileWrite;
    totalLength_ = totalLength;
    backingFile_ = backingFile;
    readPosition_ = 0;
    writtenLength_ = 0;
}

std::uint32_t VSyncStreamFile::Write(const void *buffer, std::uint32_t count) {
    CriticalSectionGuard guard(lock_);
    if (buffer == nullptr) return 0;
    std::uint32_t done = 0;
    while (done < count) {
        // Data goes to the end of the stream, whatever the read position. With 40000 bytes
        // written, index is 2 and that block holds 7232; a write of 10000 puts 9152 there and the
        // other 848 in block 3.
        const std::uint64_t index = writtenLength_ / kBlockSize;
        // The block array is indexed by signed 32-bit numbers.
        if (index > INT32_MAX) break;
        VSyncStreamBlock *block = blocks_.GetAt(static_cast<std::int32_t>(index));
        if (block == nullptr) {
            std::uint8_t *bytes = AllocateBlockBuffer();
            block = bytes != nullptr
                        ? NewGlobalRecord<VSyncStreamBlock>(bytes, index * kBlockSize, backingFile_)
                        : nullptr;
            if (block == nullptr) {
                // Without a block record nobody else owns the bytes. Once the record exists its
                // destructor frees them, so the SetAt failure below deletes only the record.
                tzkHeapFree(nullptr, bytes, 0);
                break;
            }
            if (!blocks_.SetAt(static_cast<std::int32_t>(index), block)) {
                DeleteGlobalRecord(block);
                break;
            }
        }
        const std::uint32_t n = std::min(VSyncStreamBlock::kSize - block->filled, count - done);
        std::memcpy(block->buffer + block->filled, static_cast<const std::uint8_t *>(buffer) + done, n);
        block->filled += n;
        writtenLength_ += n;
        done += n;
        // A partly filled block keeps the producer's count and therefore cannot be spilled by a
        // reader leaving it. That also holds for the last block of a finished stream unless it is
        // exactly full.
        if (block->filled == VSyncStreamBlock::kSize && block->backingFile != nullptr) {
            // The producer is done with the block; the last user spills it.
            if (block->useCount == 1) {
                block->Spill();
                block->useCount = 0;
            } else {
                // A reader is in the block: the count drops from 2 to 1, and ReleaseBlock spills
                // it when that reader moves on.
                --block->useCount;
            }
        }
    }
    dataEvent_.Set();
    return done;
}

void VSyncStreamFile::Finish() {
    CriticalSectionGuard guard(lock_);
    // Stays signalled until Initialize, so later waits on a finished stream do not block.
    finishEvent_.Set();
    totalLength_ = static_cast<std::int64_t>(writtenLength_);
    attributes_ = kFileRead;
}

int VSyncStreamFile::SetEndOfFile() {
    Finish();
    return 0;
}

bool VSyncStreamFile::WaitForData(std::uint32_t timeout) {
    platform::Event *events[2] = {&dataEvent_, &finishEvent_};
    // The producer needs the lock to append, so waiting with it held would stop the data from ever
    // coming.
    lock_.Leave();
    const int woken = platform::WaitForAnyEvent(events, 2, timeout);
    lock_.Enter();
    if (woken != 0) return false;  // finished, or out of time
    // A write that slips in before the lock is taken again loses its signal here but not its data:
    // callers compare writtenLength_ again before they wait once more.
    dataEvent_.Reset();
    return true;
}

void VSyncStreamFile::ReleaseBlock(VSyncStreamBlock *block) {
    // Blocks without a backing file never leave memory, so their uses are not counted here or in
    // AcquireBlock.
    if (block->backingFile == nullptr) return;
    if (block->useCount == 1) {
        if (block->buffer != nullptr) block->Spill();
        block->useCount = 0;
    } else if (block->useCount > 1) {
        --block->useCount;
    }
}

bool VSyncStreamFile::AcquireBlock(VSyncStreamBlock *block) {
    if (block->backingFile == nullptr) return true;
    // The count rises only after a successful reload, so a failed one leaves nothing to undo and a
    // later read can try again.
    if (block->buffer == nullptr && !block->Reload()) return false;
    ++block->useCount;
    return true;
}

std::uint32_t VSyncStreamFile::ReadWithTimeout(void *buffer, std::uint32_t count, bool noWait,
                                               std::uint32_t timeLimit) {
    // Taken before the lock, so time spent waiting for the lock counts against the limit.
    const std::uint32_t start = platform::GetTickCount();
    if (buffer == nullptr) return 0;
    CriticalSectionGuard guard(lock_);
    std::uint32_t done = 0;
    while (done < count) {
        if (writtenLength_ <= readPosition_) {
            if (noWait) break;
            std::uint32_t timeout = platform::kInfinite;
            if (timeLimit != platform::kInfinite) {
                // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
                // 0x10 is 32 ms. Each round waits only for the rest, such as 380 of 500 ms after
                // 120.
                const std::uint32_t elapsed = platform::GetTickCount() - start;
                if (elapsed >= timeLimit) break;
                timeout = timeLimit - elapsed;
            }
            // A wake-up that brought nothing new (the data event of an earlier write)
            // waits again.
            if (!WaitForData(timeout)) break;
            continue;
        }
        VSyncStreamBlock *block = blocks_.GetAt(static_cast<std::int32_t>(readPosition_ / kBlockSize));
        // The block stays acquired between calls, so a run of small reads does not reload it each
        // time.
        if (block != readerBlock_) {
            if (readerBlock_ != nullptr) ReleaseBlock(readerBlock_);
            readerBlock_ = nullptr;
            if (block == nullptr || !AcquireBlock(block)) break;
            readerBlock_ = block;
        }
        const std::uint32_t inBlock = static_cast<std::uint32_t>(readPosition_ % kBlockSize);
        // Limited by what is written, what is asked for and the end of the block. At position
        // 16000 with 40000 written, a read of 1000 takes 384 bytes from block 0, then 616 from
        // block 1.
        const std::uint32_t n = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({writtenLength_ - readPosition_, count - done, kBlockSize - inBlock}));
        std::memcpy(static_cast<std::uint8_t *>(buffer) + done, block->buffer + inBlock, n);
        readPosition_ += n;
        done += n;
    }
    return done;
}

std::uint32_t VSyncStreamFile::Read(void *buffer, std::uint32_t count) {
    return ReadWithTimeout(buffer, count, false, platform::kInfinite);
}

std::uint32_t VSyncStreamFile::Seek(std::int32_t offset, int method) {
    return static_cast<std::uint32_t>(SeekLarge(offset, method));
}

std::uint64_t VSyncStreamFile::SeekLarge(std::int64_t offset, int method) {
    CriticalSectionGuard guard(lock_);
    // With a known total, a seek from the end counts from the expected length, even before those
    // bytes arrive. With an unknown one it counts from what is written at the time of the call.
    const std::uint64_t end =
        totalLength_ == kUnknownLength ? writtenLength_ : static_cast<std::uint64_t>(totalLength_);
    std::int64_t target;
    if (!ComputeSeekTarget(offset, method, readPosition_, end, &target) || target < 0) return readPosition_;
    // A target beyond all the data waits until Finish and then leaves the position unchanged.
    while (writtenLength_ < static_cast<std::uint64_t>(target)) {
        if (!WaitForData(platform::kInfinite)) return readPosition_;  // finished first
    }
    // Only the position moves; the next read exchanges readerBlock_ if the target lies in another
    // block.
    readPosition_ = static_cast<std::uint64_t>(target);
    return readPosition_;
}

std::uint32_t VSyncStreamFile::GetLength() {
    return static_cast<std::uint32_t>(GetLargeLength());
}

std::uint64_t VSyncStreamFile::GetLargeLength() {
    CriticalSectionGuard guard(lock_);
    if (totalLength_ == kUnknownLength) return writtenLength_;
    // The producer may deliver more than the announced total.
    return std::max(static_cast<std::uint64_t>(totalLength_), writtenLength_);
}

std::uint32_t VSyncStreamFile::GetPosition() {
    return static_cast<std::uint32_t>(GetLargePosition());
}

std::uint64_t VSyncStreamFile::GetLargePosition() {
    CriticalSectionGuard guard(lock_);
    return readPosition_;
}

TZKFileObject *VSyncStreamFile::Duplicate() {
    // Held for the whole copy, so the producer cannot append meanwhile and the copy shows one
    // moment of the stream.
    CriticalSectionGuard guard(lock_);
    if (writtenLength_ > 0xFFFFFFFFu) return nullptr;
    auto *copy = new VMemoryFile;
    if (copy == nullptr) return nullptr;
    bool whole = copy->Create(static_cast<std::uint32_t>(writtenLength_)) == 0;
    for (std::int32_t i = 0; whole && i < blocks_.GetCount(); ++i) {
        VSyncStreamBlock *block = blocks_.GetAt(i);
        if (block == nullptr) break;
        // Spilled blocks are brought back just for the copy and spilled again at once, so
        // duplicating a long stream does not pull all of it back into this object's memory.
        const bool spilled = block->buffer == nullptr;
        whole = !spilled || block->Reload();
        whole = whole && copy->Write(block->buffer, block->filled) == block->filled;
        if (spilled && block->buffer != nullptr) block->Spill();
    }
    if (!whole) {
        delete copy;
        return nullptr;
    }
    // The memory file seeks by signed 32-bit steps.
    copy->Seek(0, kSeekBegin);
    // A position of 3000000000 takes two steps, 2147483647 and then 852516353.
    for (std::uint64_t left = readPosition_; left > 0;) {
        const auto step = static_cast<std::int32_t>(std::min<std::uint64_t>(left, INT32_MAX));
        copy->Seek(step, kSeekCurrent);
        left -= static_cast<std::uint64_t>(step);
    }
    return copy;
}
