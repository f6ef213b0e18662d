// A file whose reads and writes go to a plug-in library's own stream table: how the engine sees a
// library's file in SaveContext, LoadContext, SaveObject and LoadObject and in the Save and Load of
// an object's table. The table stays the library's: destroying the file does not release it. The
// class answers to the name of its base.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "script/runtime/plugin/plugin_interface.h"

class VPluginFile : public TZKFileObject {
public:
    explicit VPluginFile(VQS_STREAM_INTERFACE* stream);

    // Another file over the same table.
    TZKFileObject* Duplicate() override;
    // Each asks the table's entry and gives what the library returns. An entry the library left
    // empty gives 0 (SetEndOfFile: 1, it cannot).
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override;
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override;
    int SetEndOfFile() override;

    VQS_STREAM_INTERFACE* GetStream() const { return stream_; }

private:
    VQS_STREAM_INTERFACE* stream_;
};
