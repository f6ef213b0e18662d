// The resources a packaged program carries: its configuration and its executable image, each in
// the codec family's context-tree byte code, in a block appended to the program file. A trailer at
// the very end records where each lies, how long it is coded and how long it decodes; a reader
// checks all of it against the file's size before it reads anything.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"

enum VResourceKind : std::int32_t {
    kConfigurationResource = 0,  // "IDR_DRAVEL"
    kScriptResource = 1,         // "IDR_SCRIPT"
    kResourceKindCount = 2,
};

// Bytes of the trailer: per resource its offset, coded length and decoded length (u64 each,
// little-endian), then the eight-byte mark.
constexpr std::uint32_t kResourceTrailerSize = kResourceKindCount * 24 + 8;
// A decoded resource becomes one memory file.
constexpr std::uint64_t kLargestDecodedResource = 0x7FFFFFFF;

extern const char* const kDamagedResourceMessage;

struct VResourceEntry {
    std::uint64_t offset;
    std::uint64_t codedLength;  // 0: the program does not carry this resource
    std::uint64_t decodedLength;
};

struct VResourceBlock {
    // Where the program proper ends and the block begins.
    std::uint64_t start;
    VResourceEntry entries[kResourceKindCount];
};

// The kind named by a resource name, or -1.
std::int32_t GetResourceKind(const char* name);

// Reads the block of the file: null with *present false when the file has none, null with the
// block filled when it has a sound one, else kDamagedResourceMessage.
TZKError ReadResourceBlock(TZKFileObject* file, VResourceBlock* block, bool* present);

// A memory file (the caller's) holding the resource's coded bytes read from the file; null when
// they cannot be read or held.
TZKFileObject* ReadCodedResource(TZKFileObject* file, const VResourceEntry& entry);

// Decodes a coded resource onto the tail of the queue: null when exactly the decoded length came
// out and the end mark follows, kDamagedResourceMessage when it decoded short or runs on, or the
// message of missing memory.
TZKError DecodeResource(TZKFileObject* coded, std::uint64_t decodedLength, VStreamBuffer* queue);

// Codes the bytes, and the end mark after them, onto the end of the file and records them in the
// entry: false when the file took fewer bytes.
bool WriteCodedResource(TZKFileObject* file, const void* bytes, std::uint32_t length, VResourceEntry* entry);

// Writes the trailer of the block at the end of the file: false when the file took fewer bytes.
bool WriteResourceTrailer(TZKFileObject* file, const VResourceBlock& block);
