// Host files handed to plug-in libraries as VQS_STREAM_INTERFACE tables: made by the callback
// table's OpenFile (the table owns the file and the library releases it), or lent for one call
// around an object's Save, Load and dump (the lender frees it; the library's Release does nothing).
#include <new>

#include "foundation/stream/file_object.h"
#include "foundation/heap/heap.h"
#include "foundation/file/raw_file.h"
#include "script/runtime/plugin/plugin_tables.h"

namespace {

TZKFileObject* FileOf(VQS_STREAM_INTERFACE* self) {
    return GetTableRecord<VQSStreamBlock>(self)->file;
}

// Ends a table made by MakeStreamTable. A file that is not owned is left open for whoever passed
// it in. The block was built by placement new in heap memory, so its destructor is run by hand
// before tzkHeapFree, and the table pointer is dead afterwards.
void Release(VQS_STREAM_INTERFACE* self) {
    VQSStreamBlock* block = GetTableRecord<VQSStreamBlock>(self);
    if (block->owned) delete block->file;
    block->~VQSStreamBlock();
    tzkHeapFree(nullptr, block, 0);
}

// A lent block lies in the lender's own storage, not in a heap allocation of its own, so running
// the normal Release on it would free memory that the lender still uses.
void KeepLent(VQS_STREAM_INTERFACE*) {}

std::uint32_t Read(VQS_STREAM_INTERFACE* self, void* buffer, std::uint32_t count) {
    TZKFileObject* file = FileOf(self);
    // A block without a file answers 0, here and in the entries below.
    return file != nullptr ? file->Read(buffer, count) : 0;
}

std::uint32_t Write(VQS_STREAM_INTERFACE* self, const void* buffer, std::uint32_t count) {
    TZKFileObject* file = FileOf(self);
    return file != nullptr ? file->Write(buffer, count) : 0;
}

std::uint32_t GetLength(VQS_STREAM_INTERFACE* self) {
    TZKFileObject* file = FileOf(self);
    return file != nullptr ? file->GetLength() : 0;
}

std::uint32_t Seek(VQS_STREAM_INTERFACE* self, std::int32_t offset, std::int32_t origin) {
    TZKFileObject* file = FileOf(self);
    return file != nullptr ? file->Seek(offset, origin) : 0;
}

std::uint32_t GetPosition(VQS_STREAM_INTERFACE* self) {
    TZKFileObject* file = FileOf(self);
    return file != nullptr ? file->GetPosition() : 0;
}

std::int32_t SetEndOfFile(VQS_STREAM_INTERFACE* self) {
    TZKFileObject* file = FileOf(self);
    return file != nullptr ? file->SetEndOfFile() : 0;
}

const char* GetFilePath(VQS_STREAM_INTERFACE* self) {
    // Only a VRawFile has a path to give; for another kind of file the cast yields null and so
    // does the entry.
    auto* disk = TZKDynamicCast<VRawFile>(FileOf(self), "VRawFile");
    return disk != nullptr ? disk->GetFullPath().GetText() : nullptr;
}

constexpr VQS_STREAM_INTERFACE kEntries = {&Release, &Read,        &Write,        &GetLength,
                                           &Seek,    &GetPosition, &SetEndOfFile, &GetFilePath};

}  // namespace

VQS_STREAM_INTERFACE* MakeStreamTable(TZKFileObject* file, bool owned) {
    void* memory = tzkHeapAllocate(nullptr, sizeof(VQSStreamBlock), kHeapZeroFill);
    // On this failure the file has not been touched, even with owned set, so it is still the
    // caller's to delete.
    if (memory == nullptr) return nullptr;
    return &(new (memory) VQSStreamBlock{kEntries, file, owned})->table;
}

void LendStreamTable(VQSStreamBlock* block, TZKFileObject* file) {
    *block = VQSStreamBlock{kEntries, file, false};
    // This must follow the assignment above, which copies the whole of kEntries and with it the
    // Release that frees the block.
    block->table.Release = &KeepLent;
}
