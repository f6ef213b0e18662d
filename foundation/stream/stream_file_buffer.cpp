/*
 * Offers the byte queue as a file object, taking the lock around each read, write, length query
 * and seek. Reading consumes, so there is no position to return to.
 */
#include "foundation/stream/stream_file_buffer.h"

#include <algorithm>

using platform::CriticalSectionGuard;

TZKFileObject *VStreamFileBuffer::Duplicate() {
    return new VStreamFileBuffer;
}

std::uint32_t VStreamFileBuffer::Read(void *buffer, std::uint32_t count) {
    CriticalSectionGuard guard(lock_);
    // A null buffer would make the queue discard bytes, so it is answered with 0 here.
    return buffer != nullptr ? VStreamBuffer::Read(buffer, count) : 0;
}

std::uint32_t VStreamFileBuffer::Write(const void *buffer, std::uint32_t count) {
    CriticalSectionGuard guard(lock_);
    return VStreamBuffer::Write(buffer, count);
}

std::uint32_t VStreamFileBuffer::GetLength() {
    CriticalSectionGuard guard(lock_);
    return VStreamBuffer::GetLength();
}

std::uint32_t VStreamFileBuffer::Seek(std::int32_t count, int method) {
    CriticalSectionGuard guard(lock_);
    std::int64_t discard = count;
    // Seeking from the end keeps the last bytes: with 100 queued and count -30, 70 are discarded.
    if (method == kSeekEnd) discard += VStreamBuffer::GetLength();
    if (discard > 0)
        VStreamBuffer::Read(nullptr, static_cast<std::uint32_t>(std::min<std::int64_t>(discard, 0xFFFFFFFF)));
    return 0;
}
