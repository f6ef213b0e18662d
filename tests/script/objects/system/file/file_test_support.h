// Helpers of the File tests: a File over a memory file holding given bytes, and the bytes a File's
// current file holds.
#pragma once
#include <string>

#include "foundation/file/memory_file.h"
#include "script/objects/system/file/qs_file.h"

namespace file_test {

// A File on a new memory file (read and write) holding the bytes, positioned at the start.
inline void OpenWithBytes(VQSFile* file, const std::string& bytes) {
    file->OpenMemoryFile(0);
    file->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file->Seek64(0, kSeekBegin);
}

// Every byte of the current file; the position is left at the end.
inline std::string AllBytes(VQSFile* file) {
    std::string bytes(static_cast<std::size_t>(file->GetLength64()), '\0');
    file->Seek64(0, kSeekBegin);
    file->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

}  // namespace file_test
