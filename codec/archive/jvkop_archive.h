// The system's package file: a record container holding a tree of directories and files. Every
// directory is a "DirEntry" record; every entry's data lies in a "filedata" record, stored as it
// is, coded with the context-tree byte code, scrambled with the block scrambler, or coded and
// then scrambled; coded and scrambled data is followed by a 4-byte check value.
//
// The archive is itself a file object: once an entry is open, Read, Write, Seek and the length
// and position act on that entry, so anything that reads files reads archive members.
//
// Nothing read from the file is trusted: a raw entry's size is its record's length, a coded
// entry's plain size bounds the bytes decoded but never what is allocated up front, and entry
// names are single path components that never lead out of their directory.
#pragma once
#include <cstdint>
#include <memory>

#include "codec/archive/jvkop_directory.h"
#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"

class JVKOPArchive : public QPXFile {
    TZK_DECLARE_CLASS(JVKOPArchive, QPXFile)
public:
    using VFileEntry = JVKOPFileEntry;

    // One open directory: its entries, its name, and whether it is written.
    struct VDirectoryLevel {
        JVKOPDirectoryArray entries;
        VString name;
        bool writing = false;
        // Whether the level was entered through a "filedata" record of its own (every level but
        // the root).
        bool ownRecord = false;
    };

    JVKOPArchive();
    // Close, then the container's release.
    ~JVKOPArchive() override;

    // Closes first. A file created for writing (attribute kFileCreate) with a list: writes the
    // container header and the root directory of the list's entries. Otherwise reads the header
    // and the root directory. The file stays the caller's and must outlive the archive's use.
    // 0, or 1 (the archive closed).
    int Open(TZKFileObject* file, const JVKOPDirectoryArray* entries);
    // Closes the open entry and every level; written directories get their final sizes and
    // offsets. 0, or 1 when something could not be written.
    int Close();

    // Enters the directory entry of the current level: with a list, writes it (its entries are
    // the list's); without, reads it. 0, or 1.
    int DescendDirectory(const char* name, const JVKOPDirectoryArray* entries);
    // Leaves the current directory (never the root). 0, or 1.
    int AscendDirectory();
    // Opens an entry of the current directory for writing (in a written directory) or reading.
    // Scrambled entries need a password. Without streaming a coded entry is decoded into memory
    // now; with it, Read decodes as it goes. 0, or 1 (no entry open), or OnProgress's result.
    int DescendFile(const char* name, const char* password, bool streaming);
    // Closes the open entry: 1 when a read entry's check value does not match, else 0.
    int AscendFile();
    // Moves to the directory of the path ("\" separated, from the root). 0, or 1.
    int DescendDirectoryPath(const char* path);
    // The directory part of the path (up to its last "\" or "/") to DescendDirectoryPath, the
    // rest to DescendFile.
    int DescendFileByPath(const char* path, const char* password, bool streaming);
    // Writes the current level as a "DirEntry" record at the position. 0, or 1.
    int WriteDirectory();
    // Reads the next record, which must be "DirEntry", into a new level. 0, or 1.
    int ReadDirectory();
    // Adds copies of the current level's entries. 0, or 1 without levels.
    int GetDirectoryEntries(JVKOPDirectoryArray* entries) const;
    // The number of open levels (reading: the root is at depth 2).
    std::int32_t GetDepth() const { return levels_.GetCount(); }
    // The open entry, or null.
    const VFileEntry* GetOpenEntry() const { return openEntry_; }

    // Called while an entry is decoded into memory; a non-zero result aborts the decoding.
    virtual int OnProgress(std::uint64_t done, std::uint64_t total);

    // A copy of the decoded entry, or the container's duplicate positioned alike.
    TZKFileObject* Duplicate() override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override;
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override;
    std::uint64_t GetLargeLength() override;
    std::uint64_t SeekLarge(std::int64_t offset, int method) override;
    std::uint64_t GetLargePosition() override;
    // An entry of the current directory as a separate container file inside its record: it reads
    // the stored bytes without decoding. Null when there is no such entry.
    TZKFileObject* OpenRelativeFile(const char16_t* name, std::uint32_t flags) override;

private:
    // The current record as a plain file object, for the coders and the directory reader.
    class VRecordStream : public TZKFileObject {
        TZK_DECLARE_CLASS(VRecordStream, TZKFileObject)
    public:
        explicit VRecordStream(JVKOPArchive* archive) : archive_(archive) {}
        TZKFileObject* Duplicate() override { return nullptr; }
        std::uint32_t Read(void* buffer, std::uint32_t count) override;
        std::uint32_t Write(const void* buffer, std::uint32_t count) override;
        std::uint32_t GetLength() override;
        std::uint32_t Seek(std::int32_t offset, int method) override;
        std::uint32_t GetPosition() override;

    private:
        JVKOPArchive* archive_;
    };

    VDirectoryLevel* GetCurrentLevel() const {
        return levels_.GetCount() > 0 ? levels_.GetFromTop(0) : nullptr;
    }
    // Pushes a level; false (the level deleted) when memory ran out.
    bool PushLevel(VDirectoryLevel* level);
    // Pops the current level, ascending its record; false when the ascend failed.
    bool PopLevel();
    // Seeks to the start of the current record and rewrites the level's directory.
    int RewriteDirectory();
    // Descends the "filedata" record at the offset in the current record.
    int DescendDataRecord(std::uint64_t offset);
    int OpenForWriting(VFileEntry* entry, const char* password);
    int OpenForReading(VFileEntry* entry, const char* password, bool streaming);
    // Decodes the whole entry into memory and checks it.
    int DecodeIntoMemory(VFileEntry* entry);
    // Frees the decoded entry and the memory file over it.
    void ReleaseMemoryCopy();
    // Whether the check value stored at the end of the record equals the computed one.
    bool CheckValueMatches();
    void FoldIntoCheck(const std::uint8_t* bytes, std::uint32_t count);
    void DeleteCoders();
    bool IsCoding() const;
    bool IsWriting() const;

    VObjArray<VDirectoryLevel> levels_;
    // Reading starts below an empty level and the root's.
    std::int32_t rootDepth_ = 0;
    VFileEntry* openEntry_ = nullptr;  // in the current level
    VRecordStream recordStream_;
    // The coders of the open entry, or null; they live in the stores, whose tables every entry
    // reuses.
    JVKOPDecodeContext* codeDecoder_ = nullptr;
    JVKOPDecodeContext* cryptDecoder_ = nullptr;
    std::unique_ptr<JVKOPDecodeContext> codeDecoderStore_;
    std::unique_ptr<JVKOPDecodeContext> cryptDecoderStore_;
    JVKOPEncodeContext* codeEncoder_ = nullptr;
    JVKOPEncodeContext* cryptEncoder_ = nullptr;
    std::unique_ptr<JVKOPEncodeContext> codeEncoderStore_;
    std::unique_ptr<JVKOPEncodeContext> cryptEncoderStore_;
    // A decoded entry (engine heap) and the memory file that reads it.
    std::uint8_t* decoded_ = nullptr;
    std::unique_ptr<VMemoryFile> memoryCopy_;
    std::uint64_t byteCount_ = 0;  // plain bytes through the coders
    std::uint8_t check_[4] = {};
};
