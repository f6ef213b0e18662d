/*
 * Keeps the open files as a stack whose top is current_: a disk, memory or context file at the
 * bottom, archives attached over it. Reads, writes and seeks go to the top, so attaching an
 * archive redirects them until it is detached. Opening a file first closes the whole stack, so a
 * failed open leaves nothing open. Without a current file, the data calls answer 0 instead of
 * failing.
 */
#include "script/objects/system/file/qs_file.h"

#include "codec/archive/jvkop_archive.h"
#include "foundation/core/text_compare.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "foundation/text/narrow_string.h"
#include "foundation/text/text_encoding.h"
#include "platform/file.h"
#include "script/runtime/vm/qs_context.h"

namespace {

JVKOPArchive* ArchiveOf(TZKFileObject* file) {
    return TZKDynamicCast<JVKOPArchive>(file, "JVKOPArchive");
}

}  // namespace

VQSFile::~VQSFile() {
    CloseFile();
}

// Ownership passes to the stack only on success; on false the caller still has the file and must
// delete it, and current_ is unchanged.
bool VQSFile::PushFile(TZKFileObject* file) {
    if (stack_.Add(file) < 0) return false;
    current_ = file;
    return true;
}

std::int32_t VQSFile::OpenFile(const char16_t* path, std::uint32_t flags, VQSContext* opener) {
    CloseFile();
    const bool named = path != nullptr && path[0] != u'\0';
    // The opener's search comes first; when it finds nothing, the same path is tried as a disk
    // file. Without a name the opener is not asked and a standard handle is used.
    TZKFileObject* file = named && opener != nullptr ? opener->OpenFile(path, flags) : nullptr;
    if (file == nullptr) {
        auto* raw = new VRawFile;
        if (raw == nullptr) return 1;
        int failed;
        if (named) {
            failed = raw->Open(VString::VStringFromWideText(path, -1).GetText(), flags);
        } else {
            // The write flag decides: flags with both read and write and no name attach standard
            // output.
            const bool output = (flags & kFileWrite) != 0;
            failed = raw->AttachHandle(output ? platform::kStandardOutput : platform::kStandardInput, flags);
        }
        if (failed != 0) {
            delete raw;
            return 1;
        }
        file = raw;
    }
    if (!PushFile(file)) {
        delete file;
        return 1;
    }
    // Set only after the push, so a failed open keeps the empty path and zero flags that CloseFile
    // left.
    path_.GetText().AssignText(named ? path : u"");
    openFlags_ = flags;
    return 0;
}

std::int32_t VQSFile::OpenMemoryFile(std::uint32_t capacity) {
    CloseFile();
    auto* memory = new VMemoryFile;
    if (memory == nullptr) return 1;
    // A failed reservation leaves an empty file that grows on the first write.
    memory->Create(capacity);
    if (!PushFile(memory)) {
        delete memory;
        return 1;
    }
    // The flags come from the memory file itself, as the caller gives none; the path stays empty.
    openFlags_ = memory->GetAttributes();
    return 0;
}

std::int32_t VQSFile::CloseFile() {
    stack_.DeleteAll();
    // current_ points at an entry of the stack, so it must be reset together with it.
    current_ = nullptr;
    path_.GetText().FreeBuffer();
    openFlags_ = 0;
    return 0;
}

std::int32_t VQSFile::AttachArchive() {
    if (current_ == nullptr) return 1;
    auto* archive = new JVKOPArchive;
    if (archive == nullptr) return 1;
    // The archive reads from the file below it, which therefore has to stay on the stack. If
    // opening or pushing fails, that file remains current.
    if (archive->Open(current_, nullptr) != 0 || !PushFile(archive)) {
        delete archive;
        return 1;
    }
    return 0;
}

std::int32_t VQSFile::DetachArchive() {
    // A top that is not an archive is refused, so this call does not remove an ordinary file.
    if (ArchiveOf(current_) == nullptr) return 1;
    stack_.DeleteRange(stack_.GetCount() - 1, 1);
    // The entry below becomes current again, which may itself be an archive when they are nested.
    current_ = stack_.GetCount() > 0 ? stack_.GetAt(stack_.GetCount() - 1) : nullptr;
    return 0;
}

std::int32_t VQSFile::DescendArchiveFile(const char* path, const char* password, bool streaming) {
    JVKOPArchive* archive = ArchiveOf(current_);
    // Any error of the archive becomes 1, the same answer as for a top that is no archive.
    return archive != nullptr ? (archive->DescendFileByPath(path, password, streaming) == 0 ? 0 : 1) : 1;
}

std::int32_t VQSFile::AscendArchiveFile() {
    JVKOPArchive* archive = ArchiveOf(current_);
    return archive != nullptr ? (archive->AscendFile() == 0 ? 0 : 1) : 1;
}

std::int32_t VQSFile::SelectEncoding(const char* name) {
    encoding_ = FindTextEncoding(name);
    return 0;
}

const char* VQSFile::GetEncodingName() const {
    return GetTextEncodingName(encoding_);
}

std::uint32_t VQSFile::ReadData(void* buffer, std::uint32_t count) {
    // No open file gives 0 bytes, which a caller cannot tell from the end of the data.
    return current_ != nullptr ? current_->Read(buffer, count) : 0;
}

std::uint32_t VQSFile::WriteData(const void* buffer, std::uint32_t count) {
    return current_ != nullptr ? current_->Write(buffer, count) : 0;
}

std::int64_t VQSFile::GetLength64() {
    return current_ != nullptr ? static_cast<std::int64_t>(current_->GetLargeLength()) : 0;
}

std::int64_t VQSFile::GetPosition64() {
    return current_ != nullptr ? static_cast<std::int64_t>(current_->GetLargePosition()) : 0;
}

std::int64_t VQSFile::Seek64(std::int64_t offset, int origin) {
    return current_ != nullptr ? static_cast<std::int64_t>(current_->SeekLarge(offset, origin)) : 0;
}

bool VQSFile::IsEndOfStream() {
    // No file counts as the end, so a loop that reads until the end stops at once.
    return current_ == nullptr || current_->GetPosition() >= current_->GetLength();
}

void VQSFile::TruncateHere() {
    if (CanWrite()) current_->SetEndOfFile();
}
