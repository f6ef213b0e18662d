/*
 * Stores coded resources at the end of a program file and reads them back. WriteCodedResource
 * appends one resource and fills its entry; WriteResourceTrailer then records the entries and has
 * to be the last write. For reading, ReadResourceBlock finds and checks the trailer,
 * ReadCodedResource copies one entry's coded bytes into memory, and DecodeResource expands them
 * into a queue.
 */
#include "app/resource_block.h"

#include <cstring>
#include <memory>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "script/compiler/expression_text.h"

const char* const kDamagedResourceMessage = "埋め込みリソースが壊れています。";

namespace {

constexpr char kTrailerMark[8] = {'Q', 'R', 'L', 'R', 'S', 'R', 'C', '1'};
// Also the size of an array on the stack in ReadCodedResource, so a larger value costs stack
// there.
constexpr std::uint32_t kCodingBlock = 65536;

bool ReadAt(TZKFileObject* file, std::uint64_t offset, void* bytes, std::uint32_t count) {
    return file->SeekLarge(static_cast<std::int64_t>(offset), kSeekBegin) == offset &&
           file->Read(bytes, count) == count;
}

}  // namespace

// The answer serves as an index into a block's entries, so -1 has to be ruled out before it is
// used.
std::int32_t GetResourceKind(const char* name) {
    if (name == nullptr) return -1;
    if (std::strcmp(name, "IDR_DRAVEL") == 0) return kConfigurationResource;
    if (std::strcmp(name, "IDR_SCRIPT") == 0) return kScriptResource;
    return -1;
}

TZKError ReadResourceBlock(TZKFileObject* file, VResourceBlock* block, bool* present) {
    *present = false;
    const std::uint64_t length = file->GetLargeLength();
    std::uint8_t trailer[kResourceTrailerSize];
    // The length is tested first, which keeps the subtraction from wrapping below zero. A file
    // without the mark is no error: the answer is null with *present false, so callers must look
    // at both.
    if (length < kResourceTrailerSize ||
        !ReadAt(file, length - kResourceTrailerSize, trailer, kResourceTrailerSize) ||
        std::memcmp(trailer + kResourceTrailerSize - 8, kTrailerMark, 8) != 0) {
        return nullptr;
    }
    const std::uint64_t end = length - kResourceTrailerSize;
    // The start begins at the trailer and sinks to the lowest offset in use: with the trailer at
    // 900 and resources at 500 and 700 it ends as 500.
    block->start = end;
    for (std::int32_t i = 0; i < kResourceKindCount; ++i) {
        VResourceEntry& entry = block->entries[i];
        // Each entry takes 24 bytes, three 64-bit numbers: entry 1 has its offset at 24, its coded
        // length at 32 and its decoded length at 40.
        entry.offset = ReadLittleEndian64(trailer + 24 * i);
        entry.codedLength = ReadLittleEndian64(trailer + 24 * i + 8);
        entry.decodedLength = ReadLittleEndian64(trailer + 24 * i + 16);
        // A coded length of zero marks an absent resource, whose other two numbers go unchecked.
        if (entry.codedLength == 0) continue;
        // Every coded resource lies inside the block, within the file, and fits in memory.
        if (entry.offset > end || entry.codedLength > end - entry.offset || entry.codedLength > UINT32_MAX ||
            entry.decodedLength > kLargestDecodedResource) {
            // The offset was compared before end - entry.offset was formed, so damaged numbers
            // cannot wrap it, as a sum of offset and length could. With end 900 and offset 700, a
            // coded length up to 200 passes.
            return kDamagedResourceMessage;
        }
        if (entry.offset < block->start) block->start = entry.offset;
    }
    *present = true;
    return nullptr;
}

TZKFileObject* ReadCodedResource(TZKFileObject* file, const VResourceEntry& entry) {
    std::unique_ptr<VMemoryFile> coded(new VMemoryFile);
    // The cast loses nothing for entries from ReadResourceBlock, which refuses coded lengths above
    // UINT32_MAX.
    const auto length = static_cast<std::uint32_t>(entry.codedLength);
    if (coded == nullptr || coded->Create(length) != 0 ||
        file->SeekLarge(static_cast<std::int64_t>(entry.offset), kSeekBegin) != entry.offset) {
        return nullptr;
    }
    std::uint8_t piece[kCodingBlock];
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t wanted = length - done < kCodingBlock ? length - done : kCodingBlock;
        if (file->Read(piece, wanted) != wanted || coded->Write(piece, wanted) != wanted) return nullptr;
        done += wanted;
    }
    // Rewound so that decoding starts at the first coded byte; the caller owns the returned file.
    coded->Seek(0, kSeekBegin);
    return coded.release();
}

TZKError DecodeResource(TZKFileObject* coded, std::uint64_t decodedLength, VStreamBuffer* queue) {
    JVKOPDecodeContext context(kCodingBlock);
    context.SetInputFile(coded);
    if (context.PrepareJVKOPCodeDecoding() != 0) return kNoMemoryMessage;
    std::uint64_t remaining = decodedLength;
    while (remaining > 0) {
        // A decoded length of 100000 is asked for as 65536 and then 34464 bytes.
        const std::uint32_t wanted =
            remaining < kCodingBlock ? static_cast<std::uint32_t>(remaining) : kCodingBlock;
        std::uint8_t* tail = queue->GetWriteBuffer(wanted);
        if (tail == nullptr) return kNoMemoryMessage;
        const std::uint32_t produced = context.Decode(tail, wanted);
        // Only the bytes really produced are committed. After a damage message the queue still
        // holds what was decoded so far, so the caller must not use it.
        queue->CommitWriteBuffer(produced);
        remaining -= produced;
        // A resource that ends before its recorded length must not run in part.
        if (produced < wanted) return kDamagedResourceMessage;
    }
    // The end mark follows at once: a length recorded short of the code is damage too.
    std::uint8_t beyond;
    return context.Decode(&beyond, 1) == 0 && context.IsEndOfCode() ? nullptr : kDamagedResourceMessage;
}

bool WriteCodedResource(TZKFileObject* file, const void* bytes, std::uint32_t length, VResourceEntry* entry) {
    // Offsets count from the start of the file, so they include the program bytes in front of the
    // block.
    entry->offset = file->GetLargePosition();
    JVKOPEncodeContext context(kCodingBlock);
    context.SetOutputFile(file);
    if (context.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies) != 0) return false;
    if (context.Encode(bytes, length) != length) return false;
    context.EncodeJVKOPCodeEnd();
    if (context.Finish() != 0) return false;
    // Measured after the end mark and Finish, so that the length covers everything the coder
    // wrote.
    entry->codedLength = file->GetLargePosition() - entry->offset;
    entry->decodedLength = length;
    return true;
}

bool WriteResourceTrailer(TZKFileObject* file, const VResourceBlock& block) {
    std::uint8_t trailer[kResourceTrailerSize];
    for (std::int32_t i = 0; i < kResourceKindCount; ++i) {
        WriteLittleEndian64(trailer + 24 * i, block.entries[i].offset);
        WriteLittleEndian64(trailer + 24 * i + 8, block.entries[i].codedLength);
        WriteLittleEndian64(trailer + 24 * i + 16, block.entries[i].decodedLength);
    }
    // The mark takes the last eight bytes, the place ReadResourceBlock compares.
    std::memcpy(trailer + kResourceTrailerSize - 8, kTrailerMark, 8);
    return file->Write(trailer, kResourceTrailerSize) == kResourceTrailerSize;
}
