// The tone-filter file: a record file whose top-level records "blue", "green", "red" and "alpha"
// hold tables and "info" the flags. Records may come in any order and unknown ones are skipped;
// a table record shorter than a table fills only its beginning.
#include <cstring>
#include <memory>

#include "foundation/core/little_endian.h"
#include "foundation/file/qpx_file.h"
#include "script/objects/frame/object_source.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/vm/qs_context.h"

namespace {

constexpr char kTableTags[kToneChannels][kQPXTagSize + 1] = {"blue    ", "green   ", "red     ", "alpha   "};
constexpr char kInfoTag[kQPXTagSize + 1] = "info    ";

// The header of the next record, left unread: its tag and the length it claims. False at the end
// of the file, and for a header cut short.
bool PeekRecordHeader(QPXFile* records, std::uint8_t header[kQPXRecordHeaderSize], bool* cut) {
    const std::uint32_t got = records->Read(header, kQPXRecordHeaderSize);
    *cut = got != 0 && got != kQPXRecordHeaderSize;
    if (got != kQPXRecordHeaderSize) return false;
    records->SeekLarge(-static_cast<std::int64_t>(kQPXRecordHeaderSize), kSeekCurrent);
    return true;
}

}  // namespace

TZKFileObject* VQSToneFilter::OpenFilterSource(const char16_t* path, VQSContext* context) {
    return OpenObjectSource(path, context);
}

std::int32_t VQSToneFilter::ReadFilterFile(const char16_t* path, VQSContext* context) {
    const std::unique_ptr<TZKFileObject> file(OpenFilterSource(path, context));
    if (file == nullptr) return 1;
    QPXFile records;
    if (records.Open(file.get(), nullptr) != 0) return 1;

    // Read into a copy, so that a file cut short changes nothing.
    std::uint32_t flags = 0;
    std::uint8_t tables[kToneChannels][256];
    std::memcpy(tables, tables_, sizeof tables);
    std::uint8_t header[kQPXRecordHeaderSize];
    bool cut = false;
    while (PeekRecordHeader(&records, header, &cut)) {
        if (records.DescendRecord(nullptr) != 0) return 1;
        // The container ends a record with the file: a shorter record than claimed was cut.
        if (records.GetLargeLength() < ReadLittleEndian64(header + kQPXTagSize)) return 1;
        for (std::int32_t k = 0; k < kToneChannels; ++k)
            if (std::memcmp(header, kTableTags[k], kQPXTagSize) == 0) records.Read(tables[k], 256);
        if (std::memcmp(header, kInfoTag, kQPXTagSize) == 0) {
            std::uint8_t word[4] = {};
            records.Read(word, sizeof word);
            flags = ReadLittleEndian32(word);
        }
        records.AscendRecord();
    }
    if (cut) return 1;
    flags_ = flags;
    std::memcpy(tables_, tables, sizeof tables_);
    return 0;
}
