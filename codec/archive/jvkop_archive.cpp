/*
 * Reads and writes an archive of nested records: a subdirectory is a record headed by its entry
 * list, a file is a record of raw, coded or scrambled bytes. levels_ is the stack of open
 * directories and must move in step with the current record of QPXFile. One file entry of the top
 * level can be open; Read and Write pass through the coders chosen for it, while byteCount_ and
 * check_ follow the plain bytes. Offsets and sizes are known late, so a directory is written once
 * on entry and again on leaving.
 */
#include "codec/archive/jvkop_archive.h"

#include <algorithm>
#include <cstring>

#include "foundation/heap/heap.h"
#include "foundation/object/global_record.h"
#include "foundation/text/string_array.h"
#include "foundation/text/wide_string.h"
#include "platform/codepage.h"

namespace {

constexpr char kDirectoryTag[] = "DirEntry";
constexpr char kDataTag[] = "filedata";
constexpr std::uint32_t kEncodeBufferSize = 16 * 1024;
constexpr std::uint32_t kDecodeBufferSize = 64 * 1024;
// DecodeIntoMemory works in steps of this size and calls OnProgress after each, so it also sets
// how soon a decode can be stopped.
constexpr std::uint32_t kDecodeStep = 16 * 1024;
// What a decoded entry may reserve before its bytes have been decoded: the plain size is only a
// claim of the file.
constexpr std::uint64_t kLargestUpFront = 64 * 1024 * 1024;
// Coded and scrambled entries end with a check value of this many bytes, after the encoded data
// and inside the same record.
constexpr std::uint32_t kCheckSize = 4;

bool TagIs(const QPXRecordFrame* frame, const char* tag) {
    return frame != nullptr && std::memcmp(frame->tag, tag, kQPXTagSize) == 0;
}

bool IsKnownEncoding(std::uint32_t encoding) {
    return encoding == kJVKOPEncodingRaw || encoding == kJVKOPEncodingCode ||
           encoding == kJVKOPEncodingCrypt || encoding == kJVKOPEncodingCodeCrypt;
}

bool IsCoded(std::uint32_t encoding) {
    return encoding == kJVKOPEncodingCode || encoding == kJVKOPEncodingCodeCrypt;
}

bool IsScrambled(std::uint32_t encoding) {
    return encoding == kJVKOPEncodingCrypt || encoding == kJVKOPEncodingCodeCrypt;
}

// The coder kept in the store, made on first use: its tables are allocated once and every entry
// reuses them.
template <typename Context>
Context* Reuse(std::unique_ptr<Context>& store, std::uint32_t bufferSize) {
    if (store == nullptr) store.reset(new Context(bufferSize));
    return store.get();
}

// The index just past the last "\" or "/" of the path, stepping over double-byte characters.
std::size_t FileNameStart(const char* path) {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        // The second byte of a double-byte character can equal "\", as in the Shift-JIS character
        // 95 5C, and must not count as a separator.
        if (platform::IsAnsiLeadByte(static_cast<unsigned char>(path[i])) && path[i + 1] != '\0') {
            ++i;
        } else if (path[i] == '\\' || path[i] == '/') {
            start = i + 1;
        }
    }
    return start;
}

// The non-empty components of a path separated by "\" only; false when memory ran out.
bool SplitArchivePath(const char* path, VStringArray* components) {
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        const bool end = path[i] == '\0';
        if (!end && platform::IsAnsiLeadByte(static_cast<unsigned char>(path[i])) && path[i + 1] != '\0') {
            ++i;
            continue;
        }
        if (end || path[i] == '\\') {
            // Leading, doubled and trailing separators give no component: "\a\\b\" yields a and b.
            if (i > start) {
                const VString component =
                    VString::VStringFromText(path + start, static_cast<std::int32_t>(i - start));
                if (components->AddText(component.GetText()) < 0) return false;
            }
            if (end) return true;
            start = i + 1;
        }
    }
}

}  // namespace

// --- the current record as a file object ---

std::uint32_t JVKOPArchive::VRecordStream::Read(void* buffer, std::uint32_t count) {
    // The QPXFile:: prefix goes round the archive's own Read. Without it the call would reach the
    // decoder that is itself reading from this stream. The other methods here use the prefix for
    // the same reason.
    return archive_->QPXFile::Read(buffer, count);
}

std::uint32_t JVKOPArchive::VRecordStream::Write(const void* buffer, std::uint32_t count) {
    return archive_->QPXFile::Write(buffer, count);
}

std::uint32_t JVKOPArchive::VRecordStream::GetLength() {
    return archive_->QPXFile::GetLength();
}

std::uint32_t JVKOPArchive::VRecordStream::Seek(std::int32_t offset, int method) {
    return archive_->QPXFile::Seek(offset, method);
}

std::uint32_t JVKOPArchive::VRecordStream::GetPosition() {
    return archive_->QPXFile::GetPosition();
}

// --- opening and closing ---

JVKOPArchive::JVKOPArchive() : recordStream_(this) {}

JVKOPArchive::~JVKOPArchive() {
    // The result is lost here, so a writer that must know whether the last directories were stored
    // calls Close itself.
    Close();
}

// An override that returns nonzero stops DecodeIntoMemory, and that value becomes the result of
// DescendFile.
int JVKOPArchive::OnProgress(std::uint64_t, std::uint64_t) {
    return 0;
}

// Takes ownership in either case: a level that can't be added is deleted here, so callers must not
// touch it after a failure. Null is accepted and counts as failure, so a fresh allocation can be
// passed straight in.
bool JVKOPArchive::PushLevel(VDirectoryLevel* level) {
    if (level == nullptr) return false;
    if (levels_.Add(level) < 0) {
        DeleteGlobalRecord(level);
        return false;
    }
    return true;
}

bool JVKOPArchive::PopLevel() {
    VDirectoryLevel* level = GetCurrentLevel();
    if (level == nullptr) return true;
    // Read before the removal, since the level must not be used after it. The root levels have no
    // record of their own, so only subdirectories leave one here.
    const bool ownRecord = level->ownRecord;
    levels_.DeleteRange(levels_.GetCount() - 1, 1);
    return !ownRecord || AscendRecord() == 0;
}

bool JVKOPArchive::IsWriting() const {
    const VDirectoryLevel* level = GetCurrentLevel();
    return level != nullptr && level->writing;
}

int JVKOPArchive::Open(TZKFileObject* file, const JVKOPDirectoryArray* entries) {
    Close();
    if (file == nullptr) return 1;
    // Writing needs both the create flag and a list of entries; with either missing, the file is
    // opened as an existing archive.
    const bool writing = (file->GetAttributes() & kFileCreate) != 0 && entries != nullptr;
    if (writing) {
        QPXFileHeader header;
        SetFileHeader(&header, kQPXFileIdArchive, nullptr);
        if (QPXFile::Open(file, &header) != 0) {
            Close();
            return 1;
        }
        auto* root = NewGlobalRecord<VDirectoryLevel>();
        if (root == nullptr || !root->entries.AddEntries(*entries)) {
            // The level is not on the stack yet, so it has to be freed here. Once PushLevel has
            // been called, the level belongs to the stack or is already gone.
            DeleteGlobalRecord(root);
            Close();
            return 1;
        }
        root->writing = true;
        rootDepth_ = 1;
        // The list is written at once, with its offsets and sizes still unset, to take up the room
        // at the start that Close writes over later.
        if (!PushLevel(root) || WriteDirectory() != 0) {
            Close();
            return 1;
        }
        return 0;
    }
    if (QPXFile::Open(file, nullptr) != 0 || GetFileHeader().fileId != kQPXFileIdArchive) {
        Close();
        return 1;
    }
    // Reading puts two levels below the first subdirectory: an empty one pushed here and the root
    // that ReadDirectory pushes. Writing has the root alone. DescendDirectoryPath counts from
    // rootDepth_ and so works for both.
    rootDepth_ = 2;
    if (!PushLevel(NewGlobalRecord<VDirectoryLevel>()) || ReadDirectory() != 0) {
        Close();
        return 1;
    }
    return 0;
}

int JVKOPArchive::Close() {
    // The open entry is finished first, because its size goes into the list of the directory
    // around it.
    int result = AscendFile();
    while (levels_.GetCount() > 0) {
        // Each list is rewritten while its record is still current, from the innermost level
        // outwards. Errors are noted without stopping, and PopLevel removes a level even when it
        // reports failure, so the loop ends.
        if (IsWriting() && RewriteDirectory() != 0) result = 1;
        if (!PopLevel()) result = 1;
    }
    rootDepth_ = 0;
    if (QPXFile::Close() != 0) result = 1;
    return result;
}

// --- directories ---

int JVKOPArchive::WriteDirectory() {
    const VDirectoryLevel* level = GetCurrentLevel();
    if (level == nullptr || DescendRecord(kDirectoryTag) != 0) return 1;
    const bool written = level->entries.Write(&recordStream_);
    // AscendRecord stands first so that the record is left even when writing the entries failed.
    return AscendRecord() == 0 && written ? 0 : 1;
}

int JVKOPArchive::RewriteDirectory() {
    // Offset 0 is the start of the current record, where WriteDirectory first put the list.
    // Nothing adds or renames entries after that; only dataOffset and plainSize change. No file
    // entry may be open, or the seek would land in its record.
    if (QPXFile::SeekLarge(0, kSeekBegin) != 0) return 1;
    return WriteDirectory();
}

int JVKOPArchive::ReadDirectory() {
    // Enters whatever record starts at the current position; its tag is checked below. On success
    // the new level is on top of the stack.
    if (DescendRecord(nullptr) != 0) return 1;
    auto* level = NewGlobalRecord<VDirectoryLevel>();
    const bool read = level != nullptr && TagIs(GetCurrentRecord(), kDirectoryTag) &&
                      level->entries.Read(&recordStream_, QPXFile::GetLargeLength());
    // The record is left whether or not the list could be read, and the level is pushed only
    // afterwards, so a failure here leaves the stack as it was.
    if (AscendRecord() != 0 || !read) {
        DeleteGlobalRecord(level);
        return 1;
    }
    return PushLevel(level) ? 0 : 1;
}

int JVKOPArchive::GetDirectoryEntries(JVKOPDirectoryArray* entries) const {
    const VDirectoryLevel* level = GetCurrentLevel();
    if (level == nullptr || entries == nullptr) return 1;
    return entries->AddEntries(level->entries) ? 0 : 1;
}

int JVKOPArchive::DescendDataRecord(std::uint64_t offset) {
    // The offset comes from the archive's directory. Above INT64_MAX the cast would turn it
    // negative, and comparing the position reached with the one asked for catches a seek that
    // stopped elsewhere.
    if (offset > INT64_MAX || QPXFile::SeekLarge(static_cast<std::int64_t>(offset), kSeekBegin) != offset)
        return 1;
    if (DescendRecord(nullptr) != 0) return 1;
    if (!TagIs(GetCurrentRecord(), kDataTag)) {
        // Leaves the wrong record again, so that after a failure the caller still stands in the
        // directory's record.
        AscendRecord();
        return 1;
    }
    return 0;
}

// With entries it creates the directory in an archive being written; without them it opens an
// existing one for reading. Mixing the two is refused.
int JVKOPArchive::DescendDirectory(const char* name, const JVKOPDirectoryArray* entries) {
    AscendFile();
    VDirectoryLevel* current = GetCurrentLevel();
    if (current == nullptr || name == nullptr) return 1;
    VFileEntry* entry = current->entries.FindEntry(name);
    if (entry == nullptr || !entry->IsDirectory()) return 1;
    auto* level = NewGlobalRecord<VDirectoryLevel>();
    if (level == nullptr || !level->name.Assign(entry->name)) {
        DeleteGlobalRecord(level);
        return 1;
    }
    level->ownRecord = true;
    if (entries != nullptr) {
        if (!current->writing || !level->entries.AddEntries(*entries)) {
            DeleteGlobalRecord(level);
            return 1;
        }
        level->writing = true;
        // Taken before the record is begun, so it is the record's start measured within the parent
        // directory. It reaches the file when the parent's list is rewritten.
        entry->dataOffset = QPXFile::GetLargePosition();
        if (DescendRecord(kDataTag) != 0) {
            DeleteGlobalRecord(level);
            return 1;
        }
        if (!PushLevel(level)) {
            // PushLevel has already deleted the level, so only the record is left to undo.
            AscendRecord();
            return 1;
        }
        return WriteDirectory();
    }
    if (current->writing || DescendDataRecord(entry->dataOffset) != 0) {
        DeleteGlobalRecord(level);
        return 1;
    }
    // The directory's entries come from its own record, into the new level.
    if (ReadDirectory() != 0) {
        DeleteGlobalRecord(level);
        AscendRecord();
        return 1;
    }
    // ReadDirectory pushed a level of its own. That one gets the name, which DescendDirectoryPath
    // compares, and ownRecord, which makes PopLevel leave the data record; the level made above is
    // then dropped.
    VDirectoryLevel* read = GetCurrentLevel();
    read->name.Assign(level->name);
    read->ownRecord = true;
    DeleteGlobalRecord(level);
    return 0;
}

int JVKOPArchive::AscendDirectory() {
    AscendFile();
    VDirectoryLevel* level = GetCurrentLevel();
    // The root has no record of its own and can't be left this way; only Close removes it.
    if (level == nullptr || !level->ownRecord) return 1;
    int result = 0;
    // Must come before PopLevel, which leaves the record that the list is written into.
    if (level->writing && RewriteDirectory() != 0) result = 1;
    if (!PopLevel()) result = 1;
    return result;
}

int JVKOPArchive::DescendDirectoryPath(const char* path) {
    AscendFile();
    if (levels_.GetCount() < rootDepth_ || path == nullptr) return 1;
    VStringArray components;
    if (!SplitArchivePath(path, &components)) return 1;
    // The open levels that the path names stay; the first that differs is left with all inside it.
    std::int32_t kept = 0;
    // The path counts from the root, and names match without regard to case. With a\b\c open for
    // reading and the path a\d, kept is 1, the five levels shrink to three, and only d is opened.
    while (kept < components.GetCount() && rootDepth_ + kept < levels_.GetCount() &&
           levels_.GetAt(rootDepth_ + kept)->name.CompareNoCase(components.GetAt(kept)->GetText()) == 0) {
        ++kept;
    }
    while (levels_.GetCount() > rootDepth_ + kept) {
        if (AscendDirectory() != 0) return 1;
    }
    for (std::int32_t i = kept; i < components.GetCount(); ++i) {
        if (DescendDirectory(components.GetAt(i)->GetText(), nullptr) != 0) return 1;
    }
    return 0;
}

int JVKOPArchive::DescendFileByPath(const char* path, const char* password, bool streaming) {
    if (path == nullptr) return 1;
    const std::size_t split = FileNameStart(path);
    // The directory part keeps its last separator, which SplitArchivePath drops: "dir\a.txt" gives
    // "dir\" and "a.txt".
    const VString directory = VString::VStringFromText(path, static_cast<std::int32_t>(split));
    if (DescendDirectoryPath(directory.GetText()) != 0) return 1;
    return DescendFile(path + split, password, streaming);
}

// --- entries ---

void JVKOPArchive::FoldIntoCheck(const std::uint8_t* bytes, std::uint32_t count) {
    // A plain byte is folded by XOR into check_ at its position modulo 4, so the result does not
    // depend on how the data is split into calls. After 6 bytes k is 2, and the next two go to
    // check_[2] and check_[3] before whole words begin. It reads byteCount_, so callers advance
    // that only afterwards.
    std::uint32_t k = static_cast<std::uint32_t>(byteCount_ & 3);
    std::uint32_t i = 0;
    for (; i < count && k != 0; ++i, k = (k + 1) & 3) check_[k] ^= bytes[i];
    // Whole groups of four, one word at a time.
    std::uint32_t word = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t next;
        // Copying in and out with memcpy allows unaligned input and keeps the bytes in memory
        // order, so the result is the same on either byte order.
        std::memcpy(&next, bytes + i, 4);
        word ^= next;
    }
    std::uint8_t folded[4];
    std::memcpy(folded, &word, 4);
    for (std::uint32_t j = 0; j < 4; ++j) check_[j] ^= folded[j];
    for (; i < count; ++i, k = (k + 1) & 3) check_[k] ^= bytes[i];
}

// Also tells whether the entry's check value is still to be written or compared; a raw entry has
// none, and one decoded into memory has been compared already.
bool JVKOPArchive::IsCoding() const {
    return codeDecoder_ != nullptr || cryptDecoder_ != nullptr || codeEncoder_ != nullptr ||
           cryptEncoder_ != nullptr;
}

// Only lets go of the borrowed pointers; the coders stay in their stores for the next entry.
void JVKOPArchive::DeleteCoders() {
    codeDecoder_ = nullptr;
    cryptDecoder_ = nullptr;
    codeEncoder_ = nullptr;
    cryptEncoder_ = nullptr;
}

int JVKOPArchive::DescendFile(const char* name, const char* password, bool streaming) {
    AscendFile();
    VDirectoryLevel* level = GetCurrentLevel();
    if (level == nullptr || name == nullptr) return 1;
    VFileEntry* entry = level->entries.FindEntry(name);
    // An encoding outside the known four would count as neither coded nor scrambled and leave
    // DecodeIntoMemory without a decoder.
    if (entry == nullptr || entry->IsDirectory() || !IsKnownEncoding(entry->encoding)) return 1;
    // Reset before the entry is opened, because OpenForReading may decode all of it before it
    // returns.
    byteCount_ = 0;
    std::memset(check_, 0, sizeof check_);
    return level->writing ? OpenForWriting(entry, password) : OpenForReading(entry, password, streaming);
}

int JVKOPArchive::OpenForWriting(VFileEntry* entry, const char* password) {
    // Plain bytes go through the code encoder, then the crypt encoder, then to the file. The crypt
    // encoder is set up first because it becomes the output of the other, and both come before the
    // record so that a failure leaves none begun.
    if (IsScrambled(entry->encoding)) {
        cryptEncoder_ = Reuse(cryptEncoderStore_, kEncodeBufferSize);
        if (cryptEncoder_ == nullptr || cryptEncoder_->PrepareBshfEncoding(password) != 0) {
            DeleteCoders();
            return 1;
        }
        cryptEncoder_->SetOutputFile(GetUnderlyingFile());
    }
    if (IsCoded(entry->encoding)) {
        codeEncoder_ = Reuse(codeEncoderStore_, kEncodeBufferSize);
        if (codeEncoder_ == nullptr || codeEncoder_->PrepareJVKOPCodeEncoding(kJVKOPCodeCopies) != 0) {
            DeleteCoders();
            return 1;
        }
        if (cryptEncoder_ != nullptr) {
            codeEncoder_->SetOutputContext(cryptEncoder_);
        } else {
            codeEncoder_->SetOutputFile(GetUnderlyingFile());
        }
    }
    entry->dataOffset = QPXFile::GetLargePosition();
    if (DescendRecord(kDataTag) != 0) {
        DeleteCoders();
        return 1;
    }
    // Set last: AscendFile takes a set openEntry_ to mean that a record is open and must be left.
    openEntry_ = entry;
    return 0;
}

int JVKOPArchive::OpenForReading(VFileEntry* entry, const char* password, bool streaming) {
    if (DescendDataRecord(entry->dataOffset) != 0) return 1;
    openEntry_ = entry;
    // A raw entry is read straight from its record, with no memory copy and no check value,
    // whether streaming or not.
    if (entry->encoding == kJVKOPEncodingRaw) return 0;
    bool prepared = true;
    if (IsScrambled(entry->encoding)) {
        cryptDecoder_ = Reuse(cryptDecoderStore_, kDecodeBufferSize);
        prepared = cryptDecoder_ != nullptr;
        if (prepared) {
            cryptDecoder_->SetInputFile(&recordStream_);
            // The decoder is reused, so input buffered from an earlier entry has to go before this
            // one is prepared.
            cryptDecoder_->ResetInputBuffer();
            prepared = cryptDecoder_->PrepareBshfDecoding(password) == 0;
        }
    }
    if (prepared && IsCoded(entry->encoding)) {
        codeDecoder_ = Reuse(codeDecoderStore_, kDecodeBufferSize);
        prepared = codeDecoder_ != nullptr;
        if (prepared) {
            if (cryptDecoder_ != nullptr) {
                // Reverses the order of writing: the code decoder draws its input from the crypt
                // decoder, which reads the record.
                codeDecoder_->SetInputContext(cryptDecoder_);
            } else {
                codeDecoder_->SetInputFile(&recordStream_);
            }
            codeDecoder_->ResetInputBuffer();
            prepared = codeDecoder_->PrepareJVKOPCodeDecoding() == 0;
        }
    }
    if (!prepared) {
        DeleteCoders();
        openEntry_ = nullptr;
        AscendRecord();
        return 1;
    }
    // A streamed entry is decoded as Read asks for it, and its check value is compared only in
    // AscendFile. Otherwise the whole entry is decoded and compared before the caller sees a byte,
    // and it can be sought in.
    if (streaming) return 0;
    const int result = DecodeIntoMemory(entry);
    if (result != 0) {
        DeleteCoders();
        ReleaseMemoryCopy();
        openEntry_ = nullptr;
        AscendRecord();
    }
    return result;
}

int JVKOPArchive::DecodeIntoMemory(VFileEntry* entry) {
    const std::uint64_t total = entry->plainSize;
    // The heap calls and the memory file take 32-bit sizes.
    if (total > UINT32_MAX) return 1;
    // The buffer grows with what really decodes, doubling, up to the claimed size.
    std::uint64_t capacity = std::clamp<std::uint64_t>(total, 1, kLargestUpFront);
    decoded_ = static_cast<std::uint8_t*>(tzkHeapAllocate(nullptr, static_cast<std::uint32_t>(capacity), 0));
    if (decoded_ == nullptr) return 1;
    // The code decoder is the last stage when there is one, so it is the one that delivers plain
    // bytes.
    JVKOPDecodeContext* decoder = codeDecoder_ != nullptr ? codeDecoder_ : cryptDecoder_;
    for (std::uint64_t done = 0; done < total;) {
        const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(kDecodeStep, total - done));
        if (done + wanted > capacity) {
            // An entry claiming 200 MB starts with 64 MB, then grows to 128 and to 200, and only
            // as far as the data really decodes.
            capacity = std::min(total, std::max(capacity * 2, done + wanted));
            // Kept apart from decoded_ until it is known to be non-null, so that ReleaseMemoryCopy
            // still has the old block to free.
            void* grown = tzkHeapReallocate(nullptr, decoded_, static_cast<std::uint32_t>(capacity), 0);
            if (grown == nullptr) return 1;
            decoded_ = static_cast<std::uint8_t*>(grown);
        }
        if (decoder->Decode(decoded_ + done, wanted) != wanted) return 1;
        FoldIntoCheck(decoded_ + done, wanted);
        byteCount_ += wanted;
        done += wanted;
        if (const int abort = OnProgress(done, total)) return abort;
    }
    // With the decoders gone, AscendFile does not compare the check value a second time.
    DeleteCoders();
    if (!CheckValueMatches()) return 1;
    memoryCopy_.reset(new VMemoryFile);
    if (memoryCopy_ == nullptr || memoryCopy_->Open(decoded_, static_cast<std::uint32_t>(total)) != 0)
        return 1;
    return 0;
}

void JVKOPArchive::ReleaseMemoryCopy() {
    // The memory file was opened on decoded_, so it goes before the block is freed.
    memoryCopy_.reset();
    if (decoded_ != nullptr) tzkHeapFree(nullptr, decoded_, 0);
    decoded_ = nullptr;
}

bool JVKOPArchive::CheckValueMatches() {
    const std::uint64_t length = QPXFile::GetLargeLength();
    // The check value is the last four bytes of the record: with a length of 100 it starts at 96.
    // In a shorter record the bytes not read stay zero in stored. The seek moves the position
    // under the decoder, so this runs only when decoding is over.
    const std::uint64_t start = length >= kCheckSize ? length - kCheckSize : 0;
    std::uint8_t stored[kCheckSize] = {};
    if (QPXFile::SeekLarge(static_cast<std::int64_t>(start), kSeekBegin) != start) return false;
    QPXFile::Read(stored, kCheckSize);
    return std::memcmp(stored, check_, kCheckSize) == 0;
}

int JVKOPArchive::AscendFile() {
    // With nothing open this succeeds at once, so the other methods can call it without asking.
    if (openEntry_ == nullptr) return 0;
    int result = 0;
    if (IsWriting()) {
        // The code encoder finishes first, because its last bytes still have to pass through the
        // crypt encoder.
        if (codeEncoder_ != nullptr && codeEncoder_->Finish() != 0) result = 1;
        if (cryptEncoder_ != nullptr && cryptEncoder_->Finish() != 0) result = 1;
        if (IsCoding()) {
            // Goes directly to the underlying file, as the encoded data did, so it follows that
            // data and is not scrambled itself.
            if (GetUnderlyingFile()->Write(check_, kCheckSize) != kCheckSize) result = 1;
            openEntry_->plainSize = byteCount_;
        } else {
            openEntry_->plainSize = GetLargeLength();
        }
    } else if (IsCoding() && !CheckValueMatches()) {
        // Only streamed entries get here. The comparison covers the bytes read so far, so it is
        // meaningful only once the entry has been read to its end.
        result = 1;
    }
    DeleteCoders();
    openEntry_ = nullptr;
    if (AscendRecord() != 0) result = 1;
    ReleaseMemoryCopy();
    return result;
}

// --- the open entry as a file ---

TZKFileObject* JVKOPArchive::Duplicate() {
    if (memoryCopy_ != nullptr) return memoryCopy_->Duplicate();
    return QPXFile::Duplicate();
}

std::uint32_t JVKOPArchive::Read(void* buffer, std::uint32_t count) {
    if (memoryCopy_ != nullptr) return memoryCopy_->Read(buffer, count);
    JVKOPDecodeContext* decoder = codeDecoder_ != nullptr ? codeDecoder_ : cryptDecoder_;
    if (decoder == nullptr) return QPXFile::Read(buffer, count);
    // Limits the request to the plain bytes left: with a size of 100 and 90 already read, asking
    // for 50 gives 10. At the end the decoder is not called at all.
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, openEntry_->plainSize - byteCount_));
    const std::uint32_t read = count != 0 ? decoder->Decode(buffer, count) : 0;
    FoldIntoCheck(static_cast<const std::uint8_t*>(buffer), read);
    byteCount_ += read;
    return read;
}

std::uint32_t JVKOPArchive::Write(const void* buffer, std::uint32_t count) {
    JVKOPEncodeContext* encoder = codeEncoder_ != nullptr ? codeEncoder_ : cryptEncoder_;
    if (encoder == nullptr) return QPXFile::Write(buffer, count);
    const std::uint32_t written = encoder->Encode(buffer, count);
    // Folds in only what the encoder accepted, and does so before byteCount_ moves on.
    FoldIntoCheck(static_cast<const std::uint8_t*>(buffer), written);
    byteCount_ += written;
    return written;
}

std::uint32_t JVKOPArchive::GetLength() {
    // Keeps only the low 32 bits; larger entries need GetLargeLength.
    return static_cast<std::uint32_t>(GetLargeLength());
}

std::uint32_t JVKOPArchive::Seek(std::int32_t offset, int method) {
    return static_cast<std::uint32_t>(SeekLarge(offset, method));
}

std::uint32_t JVKOPArchive::GetPosition() {
    return static_cast<std::uint32_t>(GetLargePosition());
}

std::uint64_t JVKOPArchive::GetLargeLength() {
    if (memoryCopy_ != nullptr) return memoryCopy_->GetLength();
    // While encoding, the length is the count of plain bytes taken so far, not the size they have
    // in the record.
    if (codeEncoder_ != nullptr || cryptEncoder_ != nullptr) return byteCount_;
    if (openEntry_ != nullptr && IsWriting()) {
        // A raw entry being written reaches at least to the position.
        return std::max(QPXFile::GetLargeLength(), QPXFile::GetLargePosition());
    }
    // A raw entry's size is its record's length, whatever the directory claims.
    if (openEntry_ != nullptr && openEntry_->encoding != kJVKOPEncodingRaw) return openEntry_->plainSize;
    return QPXFile::GetLargeLength();
}

std::uint64_t JVKOPArchive::SeekLarge(std::int64_t offset, int method) {
    if (memoryCopy_ != nullptr) {
        std::int64_t target;
        if (!ComputeSeekTarget(offset, method, memoryCopy_->GetPosition(), memoryCopy_->GetLength(),
                               &target)) {
            // A target that can't be computed leaves the position where it was.
            return memoryCopy_->GetPosition();
        }
        // A target outside the copy is moved to its nearer end, so the position stays between 0
        // and the length.
        target = std::clamp<std::int64_t>(target, 0, memoryCopy_->GetLength());
        return memoryCopy_->Seek(static_cast<std::int32_t>(target), kSeekBegin);
    }
    return QPXFile::SeekLarge(offset, method);
}

std::uint64_t JVKOPArchive::GetLargePosition() {
    if (memoryCopy_ != nullptr) return memoryCopy_->GetPosition();
    // Counts plain bytes; the record's own position differs, as the coders work on encoded data
    // through buffers.
    if (IsCoding()) return byteCount_;
    return QPXFile::GetLargePosition();
}

TZKFileObject* JVKOPArchive::OpenRelativeFile(const char16_t* name, std::uint32_t) {
    const VDirectoryLevel* level = GetCurrentLevel();
    if (level == nullptr || name == nullptr) return nullptr;
    const VString narrow = VString::VStringFromWideText(name, -1);
    const VFileEntry* entry = level->entries.FindEntry(narrow.GetText());
    if (entry == nullptr) return nullptr;
    // The qualified call passes over this class's Duplicate, which would return the memory copy of
    // an open entry. The caller owns the result, which stands inside the entry's record; no
    // decoder is set up here, whatever the encoding.
    QPXFile* copy = QPXFileCast(QPXFile::Duplicate());
    if (copy == nullptr) return nullptr;
    // The copy stands where this archive stands: inside the open entry's record, if any.
    bool placed = openEntry_ == nullptr || copy->AscendRecord() == 0;
    placed = placed && entry->dataOffset <= INT64_MAX &&
             copy->SeekLarge(static_cast<std::int64_t>(entry->dataOffset), kSeekBegin) == entry->dataOffset &&
             copy->DescendRecord(nullptr) == 0;
    if (!placed) {
        delete copy;
        return nullptr;
    }
    return copy;
}
