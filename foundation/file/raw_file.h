// A disk file. The object keeps its own 64-bit position and transfers at it, so duplicates never
// move each other; pipes and terminals (which have no position) are read and written as streams.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "foundation/text/narrow_string.h"
#include "platform/calendar.h"
#include "platform/file.h"

class VRawFile : public TZKFileObject {
    TZK_DECLARE_CLASS(VRawFile, TZKFileObject)

public:
    VRawFile() = default;
    ~VRawFile() override;

    // Opens (flag kFileCreate: creates, replacing) the file at the narrow path with the access of
    // the flags; the sharing flags are kept in the attribute word and have no effect. A path on a
    // drive letter fails. 0 on success (the full path is kept), 1 on failure (attribute word 0).
    int Open(const char* path, std::uint32_t flags);
    // Takes a duplicate of the handle, with only the access the flags grant; the path is cleared.
    // 0 or 1.
    int AttachHandle(platform::FileHandle handle, std::uint32_t flags);
    // Closes the handle; the full path stays readable (to delete the file afterwards).
    void Close();

    // The absolute narrow path ("/" separators) of the last file opened by path.
    const VString& GetFullPath() const { return path_; }
    // The file-name part of the full path.
    const char* GetFileName() const { return path_.GetText() + fileNameOffset_; }

    // A readable file with a known path is opened again by path (starting at position 0); else
    // the handle is duplicated (at this file's position). Same path and flags; null on failure.
    TZKFileObject* Duplicate() override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override;
    // The low 32 bits of the new position (the offset is sign-extended); 0 on failure.
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override;
    int SetEndOfFile() override;
    std::uint64_t GetLargeLength() override;
    std::uint64_t SeekLarge(std::int64_t offset, int method) override;
    std::uint64_t GetLargePosition() override;
    // The name combined with this file's directory, opened as a new disk file; null on failure.
    TZKFileObject* OpenRelativeFile(const char16_t* name, std::uint32_t flags) override;

    // Local calendar times; a null record is skipped. 0, or 1 when the file is closed or the
    // system fails (SetFileTime: also when a creation time is given, which cannot be stored here;
    // the other times are set all the same).
    int GetFileTime(platform::CalendarTime* creation, platform::CalendarTime* lastAccess,
                    platform::CalendarTime* lastWrite);
    int SetFileTime(const platform::CalendarTime* creation, const platform::CalendarTime* lastAccess,
                    const platform::CalendarTime* lastWrite);

private:
    void CloseHandle();
    // Takes over an open handle with the flags, at the position.
    void Adopt(platform::FileHandle handle, std::uint32_t flags);
    bool CanRead() const { return handle_ != platform::kInvalidFileHandle && (attributes_ & kFileRead) != 0; }
    bool CanWrite() const {
        return handle_ != platform::kInvalidFileHandle && (attributes_ & kFileWrite) != 0;
    }

    platform::FileHandle handle_ = platform::kInvalidFileHandle;
    VString path_;
    std::int32_t fileNameOffset_ = 0;
    std::uint64_t position_ = 0;
    bool seekable_ = false;  // false for pipes and terminals
};
