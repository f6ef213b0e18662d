// The abstract file object through which all input and output goes: disk files, memory blocks,
// byte queues, streams filled by another thread, archive members and plug-in files.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/object/object.h"
#include "platform/sync.h"

// Open flags, kept as the attribute word (0 when closed).
constexpr std::uint32_t kFileCreate = 0x01;  // make a new file, replacing an existing one
constexpr std::uint32_t kFileRead = 0x02;
constexpr std::uint32_t kFileWrite = 0x04;  // memory files: also owned and growable
constexpr std::uint32_t kFileShareRead = 0x10;
constexpr std::uint32_t kFileShareWrite = 0x20;

// Seek methods.
constexpr int kSeekBegin = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

// The target of a seek by the method from the start, from `current` or from `end`; false for an
// unknown method or a sum outside 64 bits. The target may be negative.
inline bool ComputeSeekTarget(std::int64_t offset, int method, std::uint64_t current, std::uint64_t end,
                              std::int64_t* target) {
    std::uint64_t base;
    switch (method) {
        case kSeekBegin:
            base = 0;
            break;
        case kSeekCurrent:
            base = current;
            break;
        case kSeekEnd:
            base = end;
            break;
        default:
            return false;
    }
    return base <= INT64_MAX && !__builtin_add_overflow(static_cast<std::int64_t>(base), offset, target);
}

class TZKFileObject : public TZKObject {
    TZK_DECLARE_CLASS(TZKFileObject, TZKObject)

public:
    TZKFileObject() = default;
    TZKFileObject(const TZKFileObject&) = delete;
    TZKFileObject& operator=(const TZKFileObject&) = delete;

    // A new file object on the same data, or null.
    virtual TZKFileObject* Duplicate() = 0;
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t GetLength() = 0;
    // The new position; method kSeekBegin, kSeekCurrent or kSeekEnd.
    virtual std::uint32_t Seek(std::int32_t offset, int method) = 0;
    virtual std::uint32_t GetPosition() = 0;
    // Ends the file at the position: 0, or 1 when the object cannot.
    virtual int SetEndOfFile() { return 1; }
    virtual std::uint64_t GetLargeLength() { return GetLength(); }
    virtual std::uint64_t SeekLarge(std::int64_t offset, int method) {
        return Seek(static_cast<std::int32_t>(offset), method);
    }
    virtual std::uint64_t GetLargePosition() { return GetPosition(); }
    // A file named relative to this one (UTF-16 name), opened with the flags; null when it cannot.
    virtual TZKFileObject* OpenRelativeFile(const char16_t* name, std::uint32_t flags) {
        return underlyingFile_ != nullptr ? underlyingFile_->OpenRelativeFile(name, flags) : nullptr;
    }

    // Callers hold the lock around sequences that must not interleave (a seek and a write).
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

    std::uint32_t GetAttributes() const { return attributes_; }
    // The file object this one reads through (not owned), or null.
    TZKFileObject* GetUnderlyingFile() const { return underlyingFile_; }
    void SetUnderlyingFile(TZKFileObject* file) { underlyingFile_ = file; }

protected:
    platform::CriticalSection lock_;
    std::atomic<std::uint32_t> attributes_{0};  // read by other threads while a stream finishes
    TZKFileObject* underlyingFile_ = nullptr;
};
