// The reader of the image, animation and sound file: a record container with file id 0x03000100
// whose "Header  " record describes the contents and whose "Stream  " record holds the coded
// frames and sound blocks. Open reads as deep as asked and keeps the header records.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"
#include "foundation/core/error.h"
#include "foundation/file/qpx_file.h"
#include "foundation/object/heap_block.h"
#include "foundation/text/wide_string.h"

// Flags of the records Open found.
constexpr std::uint32_t kJVKHasFileHeader = 0x01;
constexpr std::uint32_t kJVKHasPreviewInfo = 0x02;
constexpr std::uint32_t kJVKHasImageInfo = 0x04;
constexpr std::uint32_t kJVKHasSoundInfo = 0x08;
constexpr std::uint32_t kJVKHasCopyright = 0x10;
constexpr std::uint32_t kJVKHasDescription = 0x20;
constexpr std::uint32_t kJVKHasPalette = 0x40;
constexpr std::uint32_t kJVKHasSequence = 0x80;

constexpr std::uint32_t kJVKPaletteSize = 1024;

// The depths of Open.
constexpr std::int32_t kJVKOpenContainer = 0;  // the container header only
constexpr std::int32_t kJVKOpenHeader = 1;     // the header records read
constexpr std::int32_t kJVKOpenStream = 2;     // inside "Stream  ", before its first record
constexpr std::int32_t kJVKOpenKeyFrame = 3;   // inside the first "ImageFrm" record

class JVKFile : public QPXFile {
    TZK_DECLARE_CLASS(JVKFile, QPXFile)
public:
    JVKFile() = default;
    ~JVKFile() override;

    // Opens the container on the file object (not owned) and reads to the level: null, or the
    // container's error or a message.
    TZKError Open(TZKFileObject* file, std::int32_t level);
    // The sequence table (null when absent) and its entry count.
    const JVKSequenceEntry* GetSequenceTable(std::uint32_t* count) const;

    std::uint32_t flags = 0;
    JVKFileHeader fileHeader{};
    JVKImageInfo previewInfo{};
    JVKImageInfo imageInfo{};
    JVKSoundInfo soundInfo{};
    std::uint8_t palette[kJVKPaletteSize]{};
    VWideString copyright;
    VWideString description;

private:
    // Reads the current record's data whole, as far as it fits in 32 bits: false when short.
    bool ReadRecordData(VHeapBlock<std::uint8_t>* data, std::uint32_t* length);
    void ReadText(VWideString* text);
    TZKError ReadHeaderRecords();

    VHeapBlock<JVKSequenceEntry> sequence_;
    std::uint32_t sequenceCount_ = 0;
};

// Messages of the reader.
extern const char* const kJVKMessageNoFileHeader;
extern const char* const kJVKMessageBadVersion;
extern const char* const kJVKMessageNoImageInfo;

// The tag of a record as the container keeps it (8 bytes, no terminator needed).
bool IsRecordTag(const QPXRecordFrame* record, const char* tag);
