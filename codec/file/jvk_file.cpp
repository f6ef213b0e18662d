/*
 * Opens the file as nested records and reads down to the depth the caller asks for. Open resets
 * the flags and the sequence table, opens the container, walks the children of "Header  " through
 * ReadHeaderRecords, then enters "Stream  " and stops inside the first "ImageFrm". Each
 * DescendRecord is paired with an AscendRecord, except where the reader is meant to stay inside a
 * record for the caller. The flags say which records were found, so check a flag before using the
 * matching field.
 */
#include "codec/file/jvk_file.h"

#include <cstring>

#include "foundation/core/little_endian.h"

const char* const kJVKMessageNoFileHeader = "JVK ファイルヘッダを読み込めませんでした。";
const char* const kJVKMessageBadVersion = "JVK ファイルバージョンが不正です。";
const char* const kJVKMessageNoImageInfo = "画像情報ヘッダが見つかりませんでした。";

namespace {

// Records longer than this are not held in memory whole (texts and sequence tables).
constexpr std::uint64_t kMaxHeldRecord = 1u << 30;

// Folds every nonzero container result into the general error code, so the particular result does
// not reach the caller.
TZKError FailureOf(int result) {
    return MakeErrorCode(result != 0 ? kErrorCodeGeneral : kErrorCodeSuccess);
}

}  // namespace

// Compares the full tag width, so shorter names must be padded with spaces, as in "Header  ". A
// null record matches nothing.
bool IsRecordTag(const QPXRecordFrame* record, const char* tag) {
    return record != nullptr && std::memcmp(record->tag, tag, kQPXTagSize) == 0;
}

JVKFile::~JVKFile() = default;

// The table stays owned by the reader and Open resets it, so do not keep the pointer across
// another Open.
const JVKSequenceEntry* JVKFile::GetSequenceTable(std::uint32_t* count) const {
    if (count != nullptr) *count = sequence_.Get() != nullptr ? sequenceCount_ : 0;
    return sequence_.Get();
}

// On a short read the length still tells how many bytes arrived, which lets ReadText use them
// although the result is false.
bool JVKFile::ReadRecordData(VHeapBlock<std::uint8_t>* data, std::uint32_t* length) {
    const std::uint64_t size = GetLargeLength();
    *length = 0;
    // Tested before the size is narrowed to 32 bits; the length is left at 0.
    if (size > kMaxHeldRecord) return false;
    const auto count = static_cast<std::uint32_t>(size);
    // An empty record succeeds without allocating, so callers must look at the length before the
    // data.
    if (count == 0) return true;
    if (!data->Reserve(count)) return false;
    *length = Read(data->Get(), count);
    return *length == count;
}

void JVKFile::ReadText(VWideString* text) {
    VHeapBlock<std::uint8_t> data;
    std::uint32_t length = 0;
    ReadRecordData(&data, &length);
    const std::uint8_t* bytes = data.Get();
    // The bytes FF FE mark little-endian 16-bit text; anything else is taken as narrow text. FF FE
    // 41 00 has length 4 and gives one unit, 0x0041; an odd last byte is dropped.
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        const std::uint32_t units = (length - 2) / 2;
        VHeapBlock<char16_t> wide;
        if (units > 0 && wide.Reserve(units)) {
            for (std::uint32_t i = 0; i < units; ++i)
                wide[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
            *text = VWideString::VWideStringWithLength(wide.Get(), static_cast<std::int32_t>(units));
        } else {
            *text = VWideString();
        }
    } else if (length > 0) {
        *text = VWideString::VWideStringFromNarrowText(reinterpret_cast<const char*>(bytes),
                                                       static_cast<std::int32_t>(length));
    } else {
        *text = VWideString();
    }
}

TZKError JVKFile::ReadHeaderRecords() {
    if (DescendRecord("Header  ") != 0 || DescendRecord("FileHdr ") != 0)
        return MakeErrorCode(kErrorCodeGeneral);
    // One buffer serves all three header records, so it has the size of the largest, the image
    // information.
    std::uint8_t bytes[kJVKImageInfoSize];
    if (Read(bytes, kJVKFileHeaderSize) < kJVKFileHeaderSize) return kJVKMessageNoFileHeader;
    DecodeJVKFileHeader(bytes, &fileHeader);
    AscendRecord();
    flags |= kJVKHasFileHeader;
    if (fileHeader.version > kJVKFileVersion) return kJVKMessageBadVersion;

    // The walk ends at the first descent that fails. Records with other tags are entered and left
    // unread.
    while (DescendRecord(nullptr) == 0) {
        const QPXRecordFrame* record = GetCurrentRecord();
        if (IsRecordTag(record, "PrevwInf") || IsRecordTag(record, "ImageInf")) {
            const bool preview = IsRecordTag(record, "PrevwInf");
            // A record that is too short sets no flag and leaves its structure as it was.
            if (Read(bytes, kJVKImageInfoSize) == kJVKImageInfoSize) {
                DecodeJVKImageInfo(bytes, preview ? &previewInfo : &imageInfo);
                flags |= preview ? kJVKHasPreviewInfo : kJVKHasImageInfo;
            }
        } else if (IsRecordTag(record, "SoundInf")) {
            if (Read(bytes, kJVKSoundInfoSize) == kJVKSoundInfoSize) {
                DecodeJVKSoundInfo(bytes, &soundInfo);
                flags |= kJVKHasSoundInfo;
            }
        } else if (IsRecordTag(record, "Sequence")) {
            VHeapBlock<std::uint8_t> data;
            std::uint32_t length = 0;
            const bool whole = ReadRecordData(&data, &length);
            // Only whole entries count: 20 bytes give 2 entries and the last 4 bytes are ignored.
            sequenceCount_ = length / kJVKSequenceEntrySize;
            if (whole && sequenceCount_ > 0 && sequence_.Reserve(sequenceCount_)) {
                for (std::uint32_t i = 0; i < sequenceCount_; ++i) {
                    sequence_[i].frameIndex = ReadLittleEndian32(data.Get() + 8 * i);
                    sequence_[i].repetitionCount = ReadLittleEndian32(data.Get() + 8 * i + 4);
                }
                flags |= kJVKHasSequence;
            } else {
                sequenceCount_ = 0;
            }
        } else if (IsRecordTag(record, "cpyright")) {
            // The flag records that the tag was present, even if the text turns out empty.
            flags |= kJVKHasCopyright;
            ReadText(&copyright);
        } else if (IsRecordTag(record, "descript")) {
            flags |= kJVKHasDescription;
            ReadText(&description);
        }
        AscendRecord();
    }
    // Leaves "Header  ", so that Open can look for "Stream  " beside it.
    AscendRecord();
    // Image or sound information is enough, but a preview alone is not.
    if ((flags & (kJVKHasImageInfo | kJVKHasSoundInfo)) == 0) return kJVKMessageNoImageInfo;
    return nullptr;
}

TZKError JVKFile::Open(TZKFileObject* file, std::int32_t level) {
    flags = 0;
    sequenceCount_ = 0;
    sequence_.Reserve(0);
    const int opened = QPXFile::Open(file, nullptr);
    if (opened != 0) return FailureOf(opened);
    if (level <= kJVKOpenContainer) return nullptr;
    if (const TZKError error = ReadHeaderRecords(); error != nullptr) return error;
    if (level == kJVKOpenHeader) return nullptr;
    if (const int entered = DescendRecord("Stream  "); entered != 0) return FailureOf(entered);
    if (level == kJVKOpenStream) return nullptr;
    for (;;) {
        // Running out of records before an "ImageFrm" is a failure, so a file with sound only
        // cannot be opened to this level.
        if (const int next = DescendRecord(nullptr); next != 0) return FailureOf(next);
        const QPXRecordFrame* record = GetCurrentRecord();
        // Returns without ascending: the caller's next reads get this frame's data.
        if (IsRecordTag(record, "ImageFrm")) return nullptr;
        if (IsRecordTag(record, "Palette ")) {
            // Cleared first, so a short palette record leaves zeros in the remaining entries.
            std::memset(palette, 0, sizeof palette);
            Read(palette, kJVKPaletteSize);
            flags |= kJVKHasPalette;
        }
        AscendRecord();
    }
}
