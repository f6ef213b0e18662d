// The tagged record container on which the system's own files are built (executable images,
// saved contexts, save files, archives, images, animations, sounds, models). It wraps another
// file object, the stream, and presents the innermost open record as the whole file: reads,
// writes, seeks, lengths and positions all act inside that record. A record is an 8-byte tag and
// a u64 data length followed by the data, which may itself be a sequence of records.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "foundation/file/qpx_file_header.h"

// One open record, on the engine heap; the container keeps them innermost first.
struct QPXRecordFrame {
    QPXRecordFrame* next;     // the enclosing record; null for the root
    std::uint32_t writing;    // 1 while the record is written, 0 while it is read
    std::uint64_t dataStart;  // stream position of the first data byte
    std::uint8_t tag[kQPXTagSize];
    std::uint64_t length;  // while writing: the farthest position inside it seen so far
};

class QPXFile : public TZKFileObject {
    TZK_DECLARE_CLASS(QPXFile, TZKFileObject)

public:
    QPXFile() = default;
    ~QPXFile() override;

    // Fills a header with the process-wide signature, the file id, a zero reserved word and up to
    // 41 bytes of the description (stopping at its zero), the rest zero. A null description
    // takes the standard text of the id.
    static void SetFileHeader(QPXFileHeader* header, std::uint32_t fileId, const char* description);
    // The 8-byte signature that new headers carry and that Open requires, for every container in
    // the process.
    static void GetSignature(std::uint8_t* signature);
    static void SetSignature(const std::uint8_t* signature);

    // Closes what is open, then attaches the stream (not owned). When the stream was created for
    // writing (attribute kFileCreate) and a header is given, writes the header at the stream's
    // position and opens the root record for writing; otherwise reads the header there, requires
    // the signature and a zero reserved word, and opens the root record (to the stream's end) for
    // reading. 0, or 1 on a short transfer or a foreign header.
    int Open(TZKFileObject* stream, const QPXFileHeader* header);
    // Leaves every open record, innermost first (a written record gets its length), releases an
    // owned stream and detaches. 0, or 1 when a record's length could not be written.
    int Close();

    // An independent container on a duplicate of the stream (owned), at the same position, with
    // a copy of the open records; null when the stream cannot be duplicated.
    TZKFileObject* Duplicate() override;
    // Clipped to the record's end (also while writing); nothing at or past it.
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    // Clipped like Read when reading; never clipped when writing.
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override;
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override;
    // The record ends at the position, then the stream's own SetEndOfFile and its result.
    int SetEndOfFile() override;
    // The record's data length; while writing, the farthest position seen by the last seek.
    std::uint64_t GetLargeLength() override;
    // Moves inside the record: kSeekBegin (also any unknown method), kSeekCurrent, kSeekEnd.
    // A target before the record's start goes to its start; reading, one past its end goes to
    // its end; writing, it lengthens the record. The new position inside the record.
    std::uint64_t SeekLarge(std::int64_t offset, int method) override;
    std::uint64_t GetLargePosition() override;

    // Writing: starts a record with the 8-byte tag at the stream's position. Reading: reads
    // record headers forward from the position inside the current record, skipping whole
    // records, until one has the tag (null: any tag), and enters it; its length is cut to what
    // the enclosing record has left. 0, or 1 on a short transfer or when no record matches.
    virtual int DescendRecord(const char* tag);
    // Leaves the innermost record: a written one gets its length patched into its header; the
    // position goes to the record's end. 0, or 1 when the patch or that move failed (the record
    // is left all the same).
    virtual int AscendRecord();

    // The header as Open read it.
    const QPXFileHeader& GetFileHeader() const { return header_; }
    // The innermost open record (its data start and length), or null.
    const QPXRecordFrame* GetCurrentRecord() const { return records_; }

private:
    // The stream's position relative to the innermost record's data start; negative when the
    // stream stands before it.
    std::int64_t GetRecordPosition() const;
    // The count that a transfer at the position may move inside the innermost record.
    std::uint32_t ClipToRecord(std::uint32_t count) const;
    // Moves the stream to an absolute position; false when it does not get there.
    bool SeekStream(std::uint64_t position);
    bool PushRecord(std::uint32_t writing, std::uint64_t dataStart, const std::uint8_t* tag,
                    std::uint64_t length);
    void FreeRecords();

    TZKFileObject* ownedStream_ = nullptr;  // the duplicate stream made by Duplicate
    QPXRecordFrame* records_ = nullptr;
    QPXFileHeader header_{};
};

// The object as a container (by class name), or null.
QPXFile* QPXFileCast(TZKObject* object);
