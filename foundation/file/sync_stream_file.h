// A stream that one thread fills while others read it: data in 16 KB blocks,
// full blocks spilled to an optional backing file object while no reader uses
// them. Readers block until data comes or the stream is finished; a finished
// stream never blocks. The base of the download files.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "foundation/object/obj_array.h"
#include "platform/sync.h"

// One block of the stream: bytes [kSize * i, kSize * (i + 1)) for block i.
struct VSyncStreamBlock {
    static constexpr std::uint32_t kSize = 16384;

    VSyncStreamBlock(std::uint8_t *data, std::uint64_t offset, TZKFileObject *file)
        : buffer(data), fileOffset(offset), backingFile(file) {}
    ~VSyncStreamBlock();
    VSyncStreamBlock(const VSyncStreamBlock &) = delete;
    VSyncStreamBlock &operator=(const VSyncStreamBlock &) = delete;

    // Writes the filled bytes to the backing file and, only when all of them
    // arrived, frees the buffer (spilled). A block that could not be written
    // whole stays in memory.
    void Spill();
    // Reads a spilled block back; false (still spilled) when the backing file
    // cannot give it.
    bool Reload();

    std::uint8_t *buffer;  // kSize bytes from the engine heap; null while spilled
    std::uint32_t filled = 0;
    std::uint64_t fileOffset;    // where the block lies in the backing file
    TZKFileObject *backingFile;  // not owned; null: the block stays in memory
    std::int32_t useCount = 1;   // the producer's, plus one per reader; 0 once released
};

class VSyncStreamFile : public TZKFileObject {
    TZK_DECLARE_CLASS(VSyncStreamFile, TZKFileObject)

public:
    static constexpr std::int64_t kUnknownLength = -1;

    VSyncStreamFile();
    ~VSyncStreamFile() override;

    // Starts the stream over: empty, writable (attributes 7), with the expected
    // total length (or kUnknownLength) and the backing file (not owned, or null).
    void Initialize(std::int64_t totalLength, TZKFileObject *backingFile);
    // The producer's append; wakes the readers. Returns the count (fewer only
    // when memory for a block cannot be obtained).
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;
    // The end of the stream: readers get what is left and then 0. The stream
    // becomes read-only.
    void Finish();
    int SetEndOfFile() override;

    // Reads up to count bytes: waits for data unless noWait, without limit when
    // timeLimit is platform::kInfinite, else until that many milliseconds have
    // passed. Stops early only at the end of the stream, at the time limit, or
    // (noWait) when no more data is there.
    std::uint32_t ReadWithTimeout(void *buffer, std::uint32_t count, bool noWait, std::uint32_t timeLimit);
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    // Waits until the target is written; when the stream finishes first the
    // position stays.
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint64_t SeekLarge(std::int64_t offset, int method) override;
    // The written length while the total is unknown, else the larger of total and
    // written.
    std::uint32_t GetLength() override;
    std::uint64_t GetLargeLength() override;
    std::uint32_t GetPosition() override;
    std::uint64_t GetLargePosition() override;
    // A memory file with a copy of everything written so far, at this stream's
    // read position; null when it cannot be made whole.
    TZKFileObject *Duplicate() override;

private:
    // Waits (unlocked) for the data or the finish event; true when woken by data.
    // The lock is held on entry and on return.
    bool WaitForData(std::uint32_t timeout);
    // Gives the reader's block back: written out and freed when only the reader
    // still used it.
    void ReleaseBlock(VSyncStreamBlock *block);
    // Makes the block the reader's (reloaded when spilled); false when it cannot
    // be reloaded.
    bool AcquireBlock(VSyncStreamBlock *block);
    void DeleteBlocks();

    VObjArray<VSyncStreamBlock> blocks_;
    VSyncStreamBlock *readerBlock_ = nullptr;
    TZKFileObject *backingFile_ = nullptr;
    platform::Event finishEvent_{true, false};
    platform::Event dataEvent_{true, false};
    std::int64_t totalLength_ = kUnknownLength;
    std::uint64_t readPosition_ = 0;
    std::uint64_t writtenLength_ = 0;
};
