/*
 * Serves file reads and writes at a position the object keeps itself instead of the system's own
 * file offset. Open and AttachHandle drop the previous handle, then Adopt records the new one with
 * its flags and finds out whether it can seek. Read, Write, SeekLarge and SetEndOfFile all work
 * from that state, and the 32-bit calls narrow the results of the 64-bit ones. The public
 * operations hold lock_ while they use the state, so a transfer and its position update are one
 * step for other threads.
 */
#include "foundation/file/raw_file.h"

#include <string>

#include "foundation/file/file_path.h"
#include "foundation/text/wide_string.h"
#include "platform/path.h"

using platform::CriticalSectionGuard;

VRawFile::~VRawFile() {
    CloseHandle();
}

// Clearing the flags along with the handle makes CanRead and CanWrite fail until the next Adopt.
// path_ is left alone. Callers other than the destructor already hold lock_.
void VRawFile::CloseHandle() {
    platform::CloseFile(handle_);
    handle_ = platform::kInvalidFileHandle;
    attributes_ = 0;
    position_ = 0;
    seekable_ = false;
}

void VRawFile::Adopt(platform::FileHandle handle, std::uint32_t flags) {
    handle_ = handle;
    attributes_ = flags;
    // Whether the handle has an offset decides between positioned and stream transfers, and a
    // successful query also supplies the starting position.
    seekable_ = platform::GetFileOffset(handle, &position_);
    if (!seekable_) position_ = 0;
}

int VRawFile::Open(const char* path, std::uint32_t flags) {
    CriticalSectionGuard guard(lock_);
    // The old file goes first, so a failed open leaves the object closed while path_ still names
    // the earlier file.
    CloseHandle();
    const platform::FileHandle handle = platform::OpenFile(path, flags);
    if (handle == platform::kInvalidFileHandle) return 1;
    Adopt(handle, flags);
    const std::string full = platform::GetFullPath(path);
    // Failing to store the path does not fail the open: the file is usable, but Duplicate can then
    // only duplicate the handle.
    if (!path_.AssignText(full.c_str())) path_.FreeBuffer();
    const char* name = path_.GetFileName();
    // Kept as an offset, not a pointer, so it also fits the separate path buffer of a duplicate.
    // For "/data/a.qpx" it is 6.
    fileNameOffset_ = static_cast<std::int32_t>(name - path_.GetText());
    return 0;
}

int VRawFile::AttachHandle(platform::FileHandle handle, std::uint32_t flags) {
    CriticalSectionGuard guard(lock_);
    CloseHandle();
    path_.FreeBuffer();
    fileNameOffset_ = 0;
    // The object owns only this duplicate; the caller's handle remains the caller's to close.
    const platform::FileHandle copy = platform::DuplicateFile(handle);
    if (copy == platform::kInvalidFileHandle) return 1;
    Adopt(copy, flags);
    return 0;
}

void VRawFile::Close() {
    CriticalSectionGuard guard(lock_);
    CloseHandle();
}

TZKFileObject* VRawFile::Duplicate() {
    CriticalSectionGuard guard(lock_);
    auto* copy = new VRawFile;
    if (copy == nullptr) return nullptr;
    copy->path_.Assign(path_);
    copy->fileNameOffset_ = fileNameOffset_;
    if ((attributes_ & kFileRead) != 0 && !path_.IsEmpty()) {
        // kFileCreate is masked out because opening with it would replace the very file being
        // duplicated. The copy still records the full flags.
        const platform::FileHandle reopened = platform::OpenFile(path_.GetText(), attributes_ & ~kFileCreate);
        if (reopened != platform::kInvalidFileHandle) {
            copy->Adopt(reopened, attributes_);
            return copy;
        }
    }
    const platform::FileHandle duplicated = platform::DuplicateFile(handle_);
    if (duplicated == platform::kInvalidFileHandle) {
        delete copy;
        return nullptr;
    }
    copy->Adopt(duplicated, attributes_);
    // Adopt took the position from the handle's system offset, which need not match the position
    // this object keeps, so that one is copied over it.
    copy->position_ = position_;
    return copy;
}

std::uint32_t VRawFile::Read(void* buffer, std::uint32_t count) {
    CriticalSectionGuard guard(lock_);
    if (!CanRead()) return 0;
    if (!seekable_) return platform::ReadFileStream(handle_, buffer, count);
    const std::uint32_t n = platform::ReadFileAt(handle_, buffer, count, position_);
    // Advances by the bytes actually transferred, so after a short read the next one continues
    // right behind them. The stream branch above leaves position_ untouched.
    position_ += n;
    return n;
}

std::uint32_t VRawFile::Write(const void* buffer, std::uint32_t count) {
    CriticalSectionGuard guard(lock_);
    if (!CanWrite()) return 0;
    if (!seekable_) return platform::WriteFileStream(handle_, buffer, count);
    const std::uint32_t n = platform::WriteFileAt(handle_, buffer, count, position_);
    position_ += n;
    return n;
}

std::uint32_t VRawFile::GetLength() {
    // Keeps the low 32 bits: a file of 5368709120 bytes reports 1073741824. Large files need
    // GetLargeLength.
    return static_cast<std::uint32_t>(GetLargeLength());
}

std::uint64_t VRawFile::GetLargeLength() {
    CriticalSectionGuard guard(lock_);
    std::uint64_t size = 0;
    // An empty file and a failed query both give 0.
    return platform::GetFileSize(handle_, &size) ? size : 0;
}

std::uint32_t VRawFile::Seek(std::int32_t offset, int method) {
    return static_cast<std::uint32_t>(SeekLarge(offset, method));
}

std::uint64_t VRawFile::SeekLarge(std::int64_t offset, int method) {
    CriticalSectionGuard guard(lock_);
    // A result of 0 is also what a successful seek to the start returns. Every failure path leaves
    // position_ as it was.
    if (handle_ == platform::kInvalidFileHandle || !seekable_) return 0;
    std::uint64_t end = 0;
    // The size is asked for only when the seek counts from the end; the other methods do not need
    // it.
    if (method == kSeekEnd && !platform::GetFileSize(handle_, &end)) return 0;
    std::int64_t target;
    if (!ComputeSeekTarget(offset, method, position_, end, &target) || target < 0) return 0;
    position_ = static_cast<std::uint64_t>(target);
    return position_;
}

std::uint32_t VRawFile::GetPosition() {
    return static_cast<std::uint32_t>(GetLargePosition());
}

std::uint64_t VRawFile::GetLargePosition() {
    CriticalSectionGuard guard(lock_);
    return handle_ != platform::kInvalidFileHandle ? position_ : 0;
}

int VRawFile::SetEndOfFile() {
    CriticalSectionGuard guard(lock_);
    // The new end is position_, so callers seek there first. Pipes, terminals and files without
    // write access give 1.
    return CanWrite() && seekable_ && platform::SetFileSize(handle_, position_) ? 0 : 1;
}

TZKFileObject* VRawFile::OpenRelativeFile(const char16_t* name, std::uint32_t flags) {
    VString path;
    {
        // The lock covers only the use of path_. The open below works on a new object with its own
        // state, so this file is not held up by it.
        CriticalSectionGuard guard(lock_);
        const VWideString directory =
            VWideString::VWideStringFromNarrowText(path_.GetText(), -1).GetFileDirectory();
        const VWideString combined = CombineFilePath(directory.GetText(), name);
        path = VString::VStringFromWideText(combined.GetText(), -1);
    }
    auto* file = new VRawFile;
    if (file == nullptr) return nullptr;
    if (path.IsEmpty() || file->Open(path.GetText(), flags) != 0) {
        delete file;
        return nullptr;
    }
    return file;
}

int VRawFile::GetFileTime(platform::CalendarTime* creation, platform::CalendarTime* lastAccess,
                          platform::CalendarTime* lastWrite) {
    CriticalSectionGuard guard(lock_);
    return platform::GetFileTimes(handle_, creation, lastAccess, lastWrite) ? 0 : 1;
}

int VRawFile::SetFileTime(const platform::CalendarTime* creation, const platform::CalendarTime* lastAccess,
                          const platform::CalendarTime* lastWrite) {
    CriticalSectionGuard guard(lock_);
    return platform::SetFileTimes(handle_, creation, lastAccess, lastWrite) ? 0 : 1;
}
