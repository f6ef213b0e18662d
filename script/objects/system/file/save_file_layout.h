// The fixed parts of a save file: the header of its record container, the tags of its records,
// the bounds on what a reader accepts, and the optional bitmap thumbnail in front of it.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"

constexpr std::uint32_t kSaveFileId = 0xFFFFFFFF;
constexpr const char* kSaveFileDescription = "dravel context file";
constexpr const char* kTitleRecordTag = "title   ";
constexpr const char* kObjectRecordTag = "object  ";
constexpr const char* kContextRecordTag = "context ";
// The coder's buffers and the first size of the payload's memory file.
constexpr std::uint32_t kSaveCodingBlock = 65536;
// A payload claiming more than this is damaged: nothing the machine saves is that large.
constexpr std::uint32_t kLargestSavePayload = 1u << 30;

// A bottom-up 32-bit bitmap file of 54 + 4 * w * h bytes.
constexpr std::uint32_t kThumbnailHeaderSize = 54;

// The byte size of a thumbnail of w x h pixels, or 0 when a side is negative or zero or the size
// does not fit in 32 bits.
std::uint32_t GetThumbnailFileSize(std::int32_t width, std::int32_t height);
// Writes the bitmap file of w x h pixels (rows top first in memory, 4w bytes each) at the
// file's position, rows bottom first: true when every byte was written.
bool WriteThumbnailBitmap(TZKFileObject* file, std::int32_t width, std::int32_t height,
                          const std::uint8_t* pixels);
