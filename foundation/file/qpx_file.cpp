/*
 * Presents the innermost open record of a wrapped stream as a file of its own. Open checks or
 * writes the file header and pushes a root frame; DescendRecord pushes a frame for a nested record
 * and AscendRecord pops it, so the calls must be paired. Positions are the stream's single
 * position less the frame's dataStart, so moving the stream from outside moves this file too. A
 * record is started with length 0 and gets its real length when it is left, so the stream must be
 * able to seek back and must stay alive until Close.
 */
#include "foundation/file/qpx_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/core/error.h"
#include "foundation/object/global_record.h"
#include "foundation/core/little_endian.h"

namespace {

// Descriptions longer than this are cut in new headers.
constexpr std::uint32_t kDescriptionLimit = 41;
// A transfer that is still larger after clipping is refused whole, not cut.
constexpr std::uint32_t kLargestCount = 0x7FFFFFFF;

// "Vosku", 0x1A, 0, 0 read as one little-endian word, so that it can change atomically.
std::atomic<std::uint64_t> processSignature{0x00001A756B736F56};

const char* DefaultDescription(std::uint32_t fileId) {
    switch (fileId) {
        case kQPXFileIdArchive:
            return "JVKOP-Archive file";
        case kQPXFileIdImage:
            return "Vosku Rasterized Image format";
        case kQPXFileIdSurfaceAttributes:
            return "VZR-3D surface attribute file";
        case kQPXFileIdModel:
            return "VZR-3D model object file";
        default:
            return "undefined QPX file";
    }
}

}  // namespace

QPXFile* QPXFileCast(TZKObject* object) {
    return TZKDynamicCast<QPXFile>(object, "QPXFile");
}

void QPXFile::GetSignature(std::uint8_t* signature) {
    WriteLittleEndian64(signature, processSignature.load());
}

void QPXFile::SetSignature(const std::uint8_t* signature) {
    processSignature.store(ReadLittleEndian64(signature));
}

void QPXFile::SetFileHeader(QPXFileHeader* header, std::uint32_t fileId, const char* description) {
    GetSignature(header->signature);
    header->fileId = fileId;
    header->reserved = 0;
    if (description == nullptr) description = DefaultDescription(fileId);
    std::memset(header->description, 0, kQPXDescriptionSize);
    for (std::uint32_t i = 0; i < kDescriptionLimit && description[i] != '\0'; ++i) {
        header->description[i] = description[i];
    }
}

QPXFile::~QPXFile() {
    // A derived part is already gone here, so Close runs QPXFile's own AscendRecord and not an
    // override.
    Close();
}

int QPXFile::Close() {
    int result = 0;
    while (records_ != nullptr) {
        const QPXRecordFrame* enclosing = records_->next;
        if (AscendRecord() != 0) result = 1;
        if (records_ != enclosing) break;  // an override kept its record: give up on the rest
    }
    FreeRecords();
    delete ownedStream_;
    ownedStream_ = nullptr;
    underlyingFile_ = nullptr;
    return result;
}

// Drops the frames without touching the stream, so written lengths are not patched.
void QPXFile::FreeRecords() {
    while (records_ != nullptr) {
        QPXRecordFrame* frame = records_;
        records_ = frame->next;
        DeleteGlobalRecord(frame);
    }
}

// Links a new innermost frame; when memory fails, records_ is unchanged.
bool QPXFile::PushRecord(std::uint32_t writing, std::uint64_t dataStart, const std::uint8_t* tag,
                         std::uint64_t length) {
    auto* frame = NewGlobalRecord<QPXRecordFrame>(records_, writing, dataStart);
    if (frame == nullptr) return false;
    std::memcpy(frame->tag, tag, kQPXTagSize);
    frame->length = length;
    records_ = frame;
    return true;
}

// After a failure with a stream given, the stream stays attached without a root record, so
// transfers give 0 until the next successful Open.
int QPXFile::Open(TZKFileObject* stream, const QPXFileHeader* header) {
    if (underlyingFile_ != nullptr) Close();
    underlyingFile_ = stream;
    if (stream == nullptr) return 1;
    attributes_ = stream->GetAttributes();
    static constexpr std::uint8_t kRootTag[kQPXTagSize] = {};
    std::uint8_t bytes[kQPXFileHeaderSize];

    if ((attributes_ & kFileCreate) != 0 && header != nullptr) {
        EncodeQPXFileHeader(*header, bytes);
        if (stream->Write(bytes, kQPXFileHeaderSize) != kQPXFileHeaderSize) {
            TraceMessage("ファイルヘッダの書き出しに失敗しました。\n");
            return 1;
        }
        // The data starts right after the header, so leaving the root writes its tag and length
        // over the header's last 16 bytes.
        return PushRecord(1, stream->GetLargePosition(), kRootTag, 0) ? 0 : 1;
    }

    // From here on the container reads, even on a stream created for writing: DescendRecord
    // searches and Write stays inside the record.
    attributes_ &= ~kFileCreate;
    if (stream->Read(bytes, kQPXFileHeaderSize) != kQPXFileHeaderSize) {
        TraceMessage("ファイルヘッダの読み込みに失敗しました。\n");
        return 1;
    }
    DecodeQPXFileHeader(bytes, &header_);
    std::uint8_t signature[kQPXSignatureSize];
    GetSignature(signature);
    if (header_.reserved != 0 || std::memcmp(header_.signature, signature, kQPXSignatureSize) != 0) {
        TraceMessage("不正なファイルヘッダです。\n");
        return 1;
    }
    // The root length in the header is not trusted: the root reaches to the stream's end.
    const std::uint64_t dataStart = stream->GetLargePosition();
    const std::uint64_t end = stream->GetLargeLength();
    return PushRecord(0, dataStart, kRootTag, end > dataStart ? end - dataStart : 0) ? 0 : 1;
}

TZKFileObject* QPXFile::Duplicate() {
    if (underlyingFile_ == nullptr) return nullptr;
    auto* copy = new QPXFile;
    if (copy == nullptr) return nullptr;
    copy->ownedStream_ = underlyingFile_->Duplicate();
    copy->underlyingFile_ = copy->ownedStream_;
    copy->attributes_ = attributes_.load();
    copy->header_ = header_;
    // Frames hold absolute stream positions, so they fit the duplicate once it stands at the same
    // place.
    bool complete = copy->ownedStream_ != nullptr && copy->SeekStream(underlyingFile_->GetLargePosition());
    QPXRecordFrame** tail = &copy->records_;
    for (const QPXRecordFrame* frame = records_; complete && frame != nullptr; frame = frame->next) {
        *tail = NewGlobalRecord<QPXRecordFrame>(*frame);
        complete = *tail != nullptr;
        // The copied next still points into the source's list and is cut at once; otherwise
        // FreeRecords on a failed copy would free the source's frames.
        if (complete) {
            (*tail)->next = nullptr;
            tail = &(*tail)->next;
        }
    }
    if (!complete) {
        copy->FreeRecords();  // never patch records of a copy that is not whole
        delete copy;
        return nullptr;
    }
    return copy;
}

// Callers check records_ first; an open record also means an attached stream.
std::int64_t QPXFile::GetRecordPosition() const {
    return static_cast<std::int64_t>(underlyingFile_->GetLargePosition() - records_->dataStart);
}

std::uint32_t QPXFile::ClipToRecord(std::uint32_t count) const {
    if (records_ == nullptr) return 0;
    const std::int64_t position = GetRecordPosition();
    if (position < 0 || static_cast<std::uint64_t>(position) >= records_->length) return 0;
    // With length 100 and position 90, a count of 20 becomes 10.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, records_->length - static_cast<std::uint64_t>(position)));
}

bool QPXFile::SeekStream(std::uint64_t position) {
    return underlyingFile_->SeekLarge(static_cast<std::int64_t>(position), kSeekBegin) == position;
}

std::uint32_t QPXFile::Read(void* buffer, std::uint32_t count) {
    count = ClipToRecord(count);
    if (count == 0 || count > kLargestCount) return 0;
    return underlyingFile_->Read(buffer, count);
}

std::uint32_t QPXFile::Write(const void* buffer, std::uint32_t count) {
    if (records_ == nullptr) return 0;
    // Without the create attribute a write may replace data but not lengthen the record.
    if ((attributes_ & kFileCreate) == 0) count = ClipToRecord(count);
    if (count == 0 || count > kLargestCount) return 0;
    return underlyingFile_->Write(buffer, count);
}

std::uint32_t QPXFile::GetLength() {
    return static_cast<std::uint32_t>(GetLargeLength());
}

std::uint64_t QPXFile::GetLargeLength() {
    return records_ != nullptr ? records_->length : 0;
}

std::uint32_t QPXFile::Seek(std::int32_t offset, int method) {
    return static_cast<std::uint32_t>(SeekLarge(offset, method));
}

std::uint32_t QPXFile::GetPosition() {
    return static_cast<std::uint32_t>(GetLargePosition());
}

std::uint64_t QPXFile::GetLargePosition() {
    return records_ != nullptr ? static_cast<std::uint64_t>(GetRecordPosition()) : 0;
}

std::uint64_t QPXFile::SeekLarge(std::int64_t offset, int method) {
    QPXRecordFrame* frame = records_;
    if (frame == nullptr) return 0;
    const std::int64_t position = GetRecordPosition();
    // Write leaves the length alone, so it is brought up to date before the move: after writing
    // 100 bytes into a new record, kSeekEnd with offset 0 gives 100, not 0.
    if (frame->writing != 0 && position > 0) {
        frame->length = std::max(frame->length, static_cast<std::uint64_t>(position));
    }
    std::int64_t base = 0;
    if (method == kSeekCurrent) base = position;
    if (method == kSeekEnd) base = static_cast<std::int64_t>(frame->length);
    std::int64_t target;
    // An overflowing sum takes the limit on the offset's side, and a negative target then becomes
    // 0.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
    std::uint64_t inside = static_cast<std::uint64_t>(std::max<std::int64_t>(target, 0));
    if (frame->writing == 0) {
        inside = std::min(inside, frame->length);
    } else {
        // Keeps dataStart plus inside within the signed range that the stream's SeekLarge takes.
        inside = std::min<std::uint64_t>(inside, INT64_MAX - frame->dataStart);
    }

    const std::uint64_t wanted = frame->dataStart + inside;
    std::uint64_t reached = underlyingFile_->SeekLarge(static_cast<std::int64_t>(wanted), kSeekBegin);
    if (reached != wanted) reached = underlyingFile_->GetLargePosition();
    // A written record grows only as far as the stream really went.
    if (frame->writing != 0 && reached > frame->dataStart) {
        frame->length = std::max(frame->length, reached - frame->dataStart);
    }
    return reached - frame->dataStart;
}

int QPXFile::SetEndOfFile() {
    if (records_ == nullptr) return 1;
    const std::int64_t position = GetRecordPosition();
    if (position < 0) return 1;
    // Assigned outright, since seeks and AscendRecord can only raise a written length.
    records_->length = static_cast<std::uint64_t>(position);
    return underlyingFile_->SetEndOfFile();
}

int QPXFile::DescendRecord(const char* tag) {
    if (records_ == nullptr) return 1;
    std::uint8_t header[kQPXRecordHeaderSize];

    if ((attributes_ & kFileCreate) != 0) {
        if (tag == nullptr) return 1;
        std::memcpy(header, tag, kQPXTagSize);
        WriteLittleEndian64(header + kQPXTagSize, 0);
        const std::uint64_t start = underlyingFile_->GetLargePosition();
        // Pushed before the header is written, so a failed allocation leaves the stream as it was.
        // With start 64 the data begins at 80.
        if (!PushRecord(1, start + kQPXRecordHeaderSize, header, 0)) return 1;
        if (underlyingFile_->Write(header, kQPXRecordHeaderSize) != kQPXRecordHeaderSize) {
            // Take back a partial header so that the enclosing record does not count it.
            SeekStream(start);
            QPXRecordFrame* frame = records_;
            records_ = frame->next;
            DeleteGlobalRecord(frame);
            return 1;
        }
        return 0;
    }

    for (;;) {
        // The read is clipped to the enclosing record, so fewer than 16 bytes left ends the
        // search. The qualified call passes by an override.
        if (QPXFile::Read(header, kQPXRecordHeaderSize) != kQPXRecordHeaderSize) return 1;
        // Whatever a header claims, its record ends with the enclosing one.
        const std::uint64_t position = static_cast<std::uint64_t>(GetRecordPosition());
        // In a record of 100 bytes, a first header claiming 500 is cut to 100 - 16 = 84. The full
        // header was read inside the record, so the subtraction cannot wrap.
        const std::uint64_t length =
            std::min(ReadLittleEndian64(header + kQPXTagSize), records_->length - position);
        if (tag == nullptr || std::memcmp(header, tag, kQPXTagSize) == 0) {
            return PushRecord(0, records_->dataStart + position, header, length) ? 0 : 1;
        }
        // A header at 0 with length 20 puts the next one at 36; no padding is expected.
        if (!SeekStream(records_->dataStart + position + length)) return 1;
    }
}

int QPXFile::AscendRecord() {
    QPXRecordFrame* frame = records_;
    if (frame == nullptr) return 0;
    int result = 0;
    if (frame->writing != 0) {
        const std::int64_t position = GetRecordPosition();
        // Writes since the last seek, nested records included, have not raised the length yet.
        if (position > 0) frame->length = std::max(frame->length, static_cast<std::uint64_t>(position));
        // Rewrites the record header (for the root, bytes 48..63 of the file header).
        std::uint8_t header[kQPXRecordHeaderSize];
        std::memcpy(header, frame->tag, kQPXTagSize);
        WriteLittleEndian64(header + kQPXTagSize, frame->length);
        if (!SeekStream(frame->dataStart - kQPXRecordHeaderSize) ||
            underlyingFile_->Write(header, kQPXRecordHeaderSize) != kQPXRecordHeaderSize) {
            result = 1;
        }
    }
    // Done while the frame is still innermost, so the length is relative to it; the enclosing
    // record then goes on right behind this one. With data at 80 and length 20 the stream ends at
    // 100.
    if (QPXFile::SeekLarge(static_cast<std::int64_t>(frame->length), kSeekBegin) != frame->length) result = 1;
    // The frame goes even after a failure, which lets Close reach the outer records.
    records_ = frame->next;
    DeleteGlobalRecord(frame);
    return result;
}
