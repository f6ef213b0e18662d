/*
 * Keeps file contents in one memory block, either an owned heap buffer that grows or a view of the
 * caller's bytes. Each operation from Create to SetEndOfFile takes lock_, while Reserve,
 * ExtendPastCapacity and ReleaseBuffer take no lock themselves. A write, or a new end past the
 * capacity, goes through Reserve, which turns a view into an owned copy before any byte is
 * changed. Seeks, reads and writes share position_, and length_ never exceeds capacity_.
 */
#include "foundation/file/memory_file.h"

#include <algorithm>
#include <cstring>

#include "foundation/heap/heap.h"

namespace {

constexpr std::uint64_t kGrowUnit = 4096;
constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;

std::uint64_t RoundUpToGrowUnit(std::uint64_t n) {
    // 1 and 4096 both give 4096, and 4097 gives 8192.
    return (n + kGrowUnit - 1) / kGrowUnit * kGrowUnit;
}

}  // namespace

VMemoryFile::~VMemoryFile() {
    ReleaseBuffer();
}

void VMemoryFile::ReleaseBuffer() {
    if (owned_) tzkHeapFree(nullptr, buffer_, 0);
    buffer_ = nullptr;
    owned_ = false;
    length_ = 0;
    position_ = 0;
    capacity_ = 0;
}

bool VMemoryFile::Reserve(std::uint64_t needed, std::uint64_t grown) {
    if (needed > kMaxSize) return false;
    // A view never returns here, even when it is large enough, because its bytes must first be
    // copied.
    if (owned_ && needed <= capacity_) return true;
    std::uint64_t size = grown <= kMaxSize ? std::max(grown, needed) : needed;
    // Counts when the growth was too large to hold: writing a few bytes at the start of a 3 GiB
    // view needs little, yet all its data has to fit the copy.
    size = std::max<std::uint64_t>(size, length_);
    const auto bytes = static_cast<std::uint32_t>(size);
    void* block = owned_ ? tzkHeapReallocate(nullptr, buffer_, bytes, kHeapZeroFill)
                         : tzkHeapAllocate(nullptr, bytes, kHeapZeroFill);
    if (block == nullptr) return false;
    if (!owned_ && length_ != 0) std::memcpy(block, buffer_, length_);
    buffer_ = static_cast<std::uint8_t*>(block);
    capacity_ = bytes;
    owned_ = true;
    return true;
}

bool VMemoryFile::ExtendPastCapacity(std::uint64_t newLength) {
    // Bytes beyond the length may be left from a longer past; the new length shows zeros.
    if (owned_ && buffer_ != nullptr) std::memset(buffer_ + length_, 0, capacity_ - length_);
    if (!Reserve(newLength, RoundUpToGrowUnit(newLength))) return false;
    length_ = static_cast<std::uint32_t>(newLength);
    return true;
}

int VMemoryFile::Create(std::uint32_t capacity) {
    platform::CriticalSectionGuard guard(lock_);
    ReleaseBuffer();
    attributes_ = kFileCreate | kFileRead | kFileWrite;
    // Set before the allocation is tested: after a failure the file is owned with capacity 0, and
    // the first write reallocates from a null block.
    owned_ = true;
    buffer_ = static_cast<std::uint8_t*>(tzkHeapAllocate(nullptr, capacity, kHeapZeroFill));
    if (buffer_ == nullptr) return 1;
    capacity_ = capacity;
    return 0;
}

int VMemoryFile::Open(const void* data, std::uint32_t size) {
    platform::CriticalSectionGuard guard(lock_);
    ReleaseBuffer();
    if (data == nullptr && size != 0) {
        attributes_ = 0;
        return 1;
    }
    // Never written through: writes go to an owned copy (Reserve).
    buffer_ = static_cast<std::uint8_t*>(const_cast<void*>(data));
    length_ = size;
    capacity_ = size;
    attributes_ = kFileRead;
    return 0;
}

void VMemoryFile::Close() {
    platform::CriticalSectionGuard guard(lock_);
    ReleaseBuffer();
    attributes_ = 0;
}

// The copy owns its bytes even when this file is a view; it is writable and starts at position 0.
TZKFileObject* VMemoryFile::Duplicate() {
    platform::CriticalSectionGuard guard(lock_);
    auto* copy = new VMemoryFile;
    if (copy == nullptr) return nullptr;
    if (copy->Create(length_) != 0) {
        delete copy;
        return nullptr;
    }
    if (length_ != 0) std::memcpy(copy->buffer_, buffer_, length_);
    copy->length_ = length_;
    return copy;
}

std::uint32_t VMemoryFile::Read(void* buffer, std::uint32_t count) {
    platform::CriticalSectionGuard guard(lock_);
    // The position can lie past the length, where the subtraction below would wrap.
    if (buffer == nullptr || position_ >= length_) return 0;
    const std::uint32_t n = std::min(count, length_ - position_);
    std::memcpy(buffer, buffer_ + position_, n);
    position_ += n;
    return n;
}

std::uint32_t VMemoryFile::Write(const void* buffer, std::uint32_t count) {
    platform::CriticalSectionGuard guard(lock_);
    if (buffer == nullptr || count == 0) return 0;
    const std::uint64_t end = static_cast<std::uint64_t>(position_) + count;
    if (!owned_ || end > capacity_) {
        // At least half as much again: a file written in small pieces is copied a few times over
        // in all, not once per piece.
        const std::uint64_t grown = std::max(position_ + 2 * static_cast<std::uint64_t>(count),
                                             static_cast<std::uint64_t>(capacity_) + capacity_ / 2);
        // With position and capacity 4096, a write of 100 bytes asks for the larger of 4296 and
        // 6144, rounded up to 8192.
        if (!Reserve(end, RoundUpToGrowUnit(grown))) return 0;
    }
    // A seek in a view may leave the position past the data: with length 10 and position 20, bytes
    // 10 to 19 become zeros.
    if (position_ > length_) std::memset(buffer_ + length_, 0, position_ - length_);
    std::memcpy(buffer_ + position_, buffer, count);
    position_ = static_cast<std::uint32_t>(end);
    length_ = std::max(length_, position_);
    return count;
}

std::uint32_t VMemoryFile::GetLength() {
    platform::CriticalSectionGuard guard(lock_);
    return length_;
}

std::uint32_t VMemoryFile::Seek(std::int32_t offset, int method) {
    platform::CriticalSectionGuard guard(lock_);
    std::int64_t target;
    if (!ComputeSeekTarget(offset, method, position_, length_, &target)) return position_;
    target = std::max<std::int64_t>(target, 0);
    if (target > static_cast<std::int64_t>(kMaxSize)) return position_;
    // With kFileWrite the data grows to the target; without it just the position moves.
    if (target > length_ && (attributes_ & kFileWrite) != 0) {
        if (!owned_ || target > capacity_) {
            if (!ExtendPastCapacity(static_cast<std::uint64_t>(target))) return position_;
        } else {
            length_ = static_cast<std::uint32_t>(target);  // the buffer may have been filled directly
        }
    }
    position_ = static_cast<std::uint32_t>(target);
    return position_;
}

std::uint32_t VMemoryFile::GetPosition() {
    platform::CriticalSectionGuard guard(lock_);
    return position_;
}

int VMemoryFile::SetEndOfFile() {
    platform::CriticalSectionGuard guard(lock_);
    // Only lengthening past the capacity needs memory; otherwise the length moves and the buffer
    // stays.
    if (position_ > capacity_) return ExtendPastCapacity(position_) ? 0 : 1;
    length_ = position_;
    return 0;
}
