// Disk files through handles. Paths are narrow (Shift-JIS) with "\" or "/" separators and are found
// as platform/path.h describes. Reads and writes either name their offset (the handle keeps none
// that matters) or, for pipes and terminals, use the handle's stream.
#pragma once
#include <cstdint>

#include "platform/calendar.h"

namespace platform {

using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;
constexpr FileHandle kStandardInput = 0;
constexpr FileHandle kStandardOutput = 1;

// Open flags: the bits of the file objects' attribute word. The sharing bits are accepted and have
// no effect: files here are never locked against other openers.
constexpr std::uint32_t kOpenCreate = 0x01;  // make a new file, replacing an existing one
constexpr std::uint32_t kOpenRead = 0x02;
constexpr std::uint32_t kOpenWrite = 0x04;
constexpr std::uint32_t kOpenShareRead = 0x10;
constexpr std::uint32_t kOpenShareWrite = 0x20;

// Opens (or with kOpenCreate creates) a file; kInvalidFileHandle on failure, a directory included.
// New files get no execute permission. Handles are not inherited by programs started later.
FileHandle OpenFile(const char* path, std::uint32_t flags);
// A second handle on the same open file; kInvalidFileHandle on failure.
FileHandle DuplicateFile(FileHandle handle);
void CloseFile(FileHandle handle);

// The handle's own offset, when the file can be positioned (false for pipes and terminals).
bool GetFileOffset(FileHandle handle, std::uint64_t* offset);

// Bytes transferred at the offset: as many as asked unless the end of the file or a failure comes
// first (0 when nothing could be transferred).
std::uint32_t ReadFileAt(FileHandle handle, void* buffer, std::uint32_t count, std::uint64_t offset);
std::uint32_t WriteFileAt(FileHandle handle, const void* buffer, std::uint32_t count, std::uint64_t offset);
// One transfer on the handle's stream: what a pipe or terminal has ready, at most the count.
std::uint32_t ReadFileStream(FileHandle handle, void* buffer, std::uint32_t count);
std::uint32_t WriteFileStream(FileHandle handle, const void* buffer, std::uint32_t count);

bool GetFileSize(FileHandle handle, std::uint64_t* size);
// Cuts or extends (with zeros) the file to the size.
bool SetFileSize(FileHandle handle, std::uint64_t size);

// The file's times in local time; a null record is skipped. Where the file system keeps no
// creation time the last write time stands for it.
bool GetFileTimes(FileHandle handle, CalendarTime* creation, CalendarTime* lastAccess,
                  CalendarTime* lastWrite);
// Sets the given times (null ones are left alone). A creation time cannot be stored here: asked
// for one, the other times are still set and the result is false. False also for a record that
// names no valid time, before anything is changed.
bool SetFileTimes(FileHandle handle, const CalendarTime* creation, const CalendarTime* lastAccess,
                  const CalendarTime* lastWrite);

}  // namespace platform
