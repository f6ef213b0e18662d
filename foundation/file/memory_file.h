// A file object over a block of memory: an owned, growable heap buffer (attributes 7) or a
// read-only view of memory that the caller owns (attributes 2).
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"

class VMemoryFile : public TZKFileObject {
    TZK_DECLARE_CLASS(VMemoryFile, TZKFileObject)

public:
    VMemoryFile() = default;
    ~VMemoryFile() override;

    // An owned, empty buffer of the capacity: 0, or 1 when the memory cannot be had (the file is
    // then empty and still grows on the first write).
    int Create(std::uint32_t capacity);
    // A view of the caller's memory, which is never written or reallocated: the first write
    // copies the data into an owned buffer. 1 for a null pointer with a non-zero size.
    int Open(const void* data, std::uint32_t size);
    void Close();

    TZKFileObject* Duplicate() override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override;
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override;
    int SetEndOfFile() override;

    // The data for direct filling: an owned buffer of GetCapacity() bytes (the caller may write
    // them and then seek to the new end), or the caller's view (read only).
    std::uint8_t* GetBuffer() const { return buffer_; }
    std::uint32_t GetCapacity() const { return capacity_; }

private:
    // Makes the bytes up to `needed` lie in an owned buffer, growing it to `grown` bytes when it
    // is smaller (or to `needed` when `grown` cannot be held); new bytes are zero.
    bool Reserve(std::uint64_t needed, std::uint64_t grown);
    // Lengthens the data beyond the capacity; the bytes after the old length read as zeros.
    bool ExtendPastCapacity(std::uint64_t newLength);
    void ReleaseBuffer();

    std::uint8_t* buffer_ = nullptr;
    std::uint32_t length_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t capacity_ = 0;
    bool owned_ = false;
};
