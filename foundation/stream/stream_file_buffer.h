// A file object over a byte queue: writes append, reads consume from the front,
// and seeking discards. Used as a temporary sink and source for coders.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"

class VStreamFileBuffer : public TZKFileObject, public VStreamBuffer {
    TZK_DECLARE_CLASS2(VStreamFileBuffer, TZKFileObject, VStreamBuffer)

public:
    using TZKFileObject::operator new;
    using TZKFileObject::operator delete;

    VStreamFileBuffer() { attributes_ = kFileRead | kFileWrite; }

    // A new, empty queue file: the data is not copied.
    TZKFileObject *Duplicate() override;
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;
    // The number of queued bytes.
    std::uint32_t GetLength() override;
    // Discards count bytes from the front (kSeekEnd: the queued length plus
    // count); more than is queued empties the queue. Always 0, like the position.
    std::uint32_t Seek(std::int32_t count, int method) override;
    std::uint32_t GetPosition() override { return 0; }
};
