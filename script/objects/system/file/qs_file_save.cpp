// Save files through a File: an optional bitmap thumbnail, then a record container holding the
// heading value (uncompressed, so that a load screen reads it cheaply) and one value or the whole
// context, coded with the byte coder.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"
#include "codec/file/jvk_records.h"
#include "graphics/draw/draw_context.h"
#include "graphics/draw/image_transfer.h"
#include "script/objects/frame/shown_image.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/system/file/save_file_layout.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"

namespace {

constexpr const char* kOpenFailed = "セーブファイルを開けませんでした。";
constexpr const char* kTitleWriteFailed = "見出しデータの書き出しに失敗しました。";
constexpr const char* kNoTitleRecord = "セーブファイルに見出しレコードが見つかりませんでした。";
constexpr const char* kTitleReadFailed = "見出しの読み込みに失敗しました。";
constexpr const char* kNoObjectRecord = "セーブファイルにデータレコードが見つかりませんでした。";
constexpr const char* kNoContextRecord = "セーブファイルにコンテキストレコードが見つかりませんでした。";
constexpr const char* kExpandFailed = "ファイルの展開に失敗しました。";
constexpr const char* kObjectReadFailed = "オブジェクトの読み込みに失敗しました。";
constexpr const char* kContextReadFailed = "コンテキストの読み込みに失敗しました。";

const TZKError kRefused = MakeErrorCode(kErrorCodeGeneral);

// Opens the container at the file's position, or after a bitmap thumbnail that starts there.
// On failure the file is back at that position and the result is false.
bool OpenSaveRecordFile(QPXFile* container, TZKFileObject* file) {
    const std::uint32_t start = file->GetPosition();
    std::uint8_t head[14];
    std::uint64_t at = start;
    if (file->Read(head, sizeof head) == sizeof head && head[0] == 'B' && head[1] == 'M') {
        at += ReadLittleEndian32(head + 2);
    }
    if (at > file->GetLargeLength() || file->SeekLarge(static_cast<std::int64_t>(at), kSeekBegin) != at ||
        container->Open(file, nullptr) != 0) {
        file->Seek(static_cast<std::int32_t>(start), kSeekBegin);
        return false;
    }
    return true;
}

// Codes the payload into the open record as its length and the coder's output.
bool WritePayload(QPXFile* container, VMemoryFile* payload) {
    const std::uint32_t n = payload->GetLength();
    if (!WriteRecordInt32(container, static_cast<std::int32_t>(n))) return false;
    JVKOPEncodeContext coder(kSaveCodingBlock);
    coder.SetOutputFile(container);
    if (coder.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies) != 0) return false;
    if (coder.Encode(payload->GetBuffer(), n) != n) return false;
    coder.EncodeJVKOPCodeEnd();
    return coder.Finish() == 0;
}

// A decoded payload: its bytes and a read-only file over them.
struct DecodedPayload {
    std::unique_ptr<std::uint8_t[]> bytes;
    VMemoryFile file;
};

// Decodes the open record's payload straight into memory that doubles as the bytes decode, never
// sized from the claimed length alone.
TZKError ReadPayload(QPXFile* container, std::unique_ptr<DecodedPayload>* out) {
    std::int32_t claimed = 0;
    if (!ReadRecordInt32(container, &claimed)) return kExpandFailed;
    const auto n = static_cast<std::uint32_t>(claimed);
    if (n > kLargestSavePayload) return kExpandFailed;
    JVKOPDecodeContext coder(kSaveCodingBlock);
    coder.SetInputFile(container);
    if (coder.PrepareJVKOPCodeDecoding() != 0) return kExpandFailed;
    auto payload = std::make_unique<DecodedPayload>();
    std::uint32_t capacity = 0;
    std::uint32_t done = 0;
    while (done < n) {
        // The cap keeps twice the capacity within 32 bits.
        static_assert(kLargestSavePayload <= 0x80000000u);
        const std::uint32_t room = capacity == 0 ? kSaveCodingBlock : 2 * capacity;
        const std::uint32_t grown = room < n ? room : n;
        std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[grown]);
        if (larger == nullptr) return kExpandFailed;
        if (done != 0) std::memcpy(larger.get(), payload->bytes.get(), done);
        payload->bytes = std::move(larger);
        capacity = grown;
        const std::uint32_t want = capacity - done;
        if (coder.Decode(payload->bytes.get() + done, want) != want) return kExpandFailed;
        done = capacity;
    }
    if (payload->file.Open(payload->bytes.get(), n) != 0) return kExpandFailed;
    *out = std::move(payload);
    return nullptr;
}

// Opens the container for writing at the file's position and writes the heading record. A file
// that was not created for writing holds no new container: the writer would overwrite the records
// of the one it found there in place.
TZKError OpenWithHeading(QPXFile* container, TZKFileObject* file, VQSObject* heading, VQSContext* context) {
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kSaveFileId, kSaveFileDescription);
    if (container->Open(file, &header) != 0 || container->GetCurrentRecord() == nullptr ||
        container->GetCurrentRecord()->writing == 0) {
        return kOpenFailed;
    }
    if (container->DescendRecord(kTitleRecordTag) != 0) return kTitleWriteFailed;
    if (heading != nullptr) heading->LinkElements();
    if (context->SaveObject(container, heading) != nullptr) return kTitleWriteFailed;
    return container->AscendRecord() == 0 ? nullptr : kTitleWriteFailed;
}

// The payload record: its tag, the payload's length and its coded bytes; then the container is
// closed, which completes every length.
TZKError WritePayloadRecord(QPXFile* container, const char* tag, VMemoryFile* payload) {
    if (container->DescendRecord(tag) != 0 || !WritePayload(container, payload) ||
        container->AscendRecord() != 0 || container->Close() != 0) {
        return kOpenFailed;
    }
    return nullptr;
}

// Reads one value from the open record and commits its references.
TZKError LoadCommitted(TZKFileObject* from, VQSContext* context, VQSObject** out, TZKError failure) {
    VQSObject* value = nullptr;
    if (context->LoadObject(from, &value) != nullptr) return failure;
    if (value != nullptr) {
        if (TZKError error = value->CommitAllReference(context)) {
            delete value;
            return error;
        }
    }
    *out = value;
    return nullptr;
}

bool OnScriptThread() {
    return VQurelloScript::GetCurrentContext() != nullptr;
}

}  // namespace

// The thumbnail is the sprite's own image drawn scaled into a 32-bit picture, written as a bitmap
// file at the current position.
TZKError VQSFile::WriteThumbnailImage(VQSObject* sprite, std::int32_t width, std::int32_t height) {
    auto* shown =
        sprite != nullptr ? static_cast<VQSShownImage*>(sprite->GetInterface(kShownImageInterface)) : nullptr;
    const ImageBuffer* image = shown != nullptr ? shown->GetShownImage() : nullptr;
    if (image == nullptr || image->width == 0 || image->height == 0 || !CanWrite()) return kRefused;
    float scale[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    if (width == 0 || height == 0) {
        width = image->width;
        height = std::abs(image->height);
    } else {
        scale[0] = (static_cast<float>(width) + 0.5f) / static_cast<float>(image->width);
        scale[3] = (static_cast<float>(height) + 0.5f) / static_cast<float>(std::abs(image->height));
    }
    // A size no image may have is refused before anything is allocated for it.
    if (!IsImageSizeAllowed(width, height) || GetThumbnailFileSize(width, height) == 0) return kRefused;
    ImageReference thumbnail(ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0));
    ImageDrawContextPointer draw(ImageCreateDrawContext());
    if (!thumbnail || !draw || ImageDrawSetTarget(draw.get(), thumbnail.get(), nullptr, nullptr) != 0)
        return kRefused;
    ImageTransferParam transfer{};
    transfer.flags = kDrawSmooth;
    transfer.source = image;
    transfer.matrix = scale;
    if (ImageDrawPrepareTransfer(draw.get(), &transfer) == kDrawDone) draw->operations.transfer(draw.get());
    // The rows top first, as the bitmap writer takes them.
    const std::size_t row = 4 * static_cast<std::size_t>(width);
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    thumbnail->pixels + static_cast<std::ptrdiff_t>(thumbnail->pitch) * y, row);
    return WriteThumbnailBitmap(current_, width, height, pixels.data()) ? nullptr : kRefused;
}

TZKError VQSFile::WriteSavedObject(VQSObject* value, VQSObject* heading, VQSContext* context) {
    if (!CanWrite() || context == nullptr) return kRefused;
    QPXFile container;
    if (TZKError error = OpenWithHeading(&container, current_, heading, context)) return error;
    VMemoryFile payload;
    payload.Create(kSaveCodingBlock);
    if (TZKError error = context->SaveObject(&payload, value)) return error;
    return WritePayloadRecord(&container, kObjectRecordTag, &payload);
}

TZKError VQSFile::WriteSavedContext(VQSObject* heading, VQSContext* context) {
    if (!CanWrite() || context == nullptr || OnScriptThread()) return kRefused;
    QPXFile container;
    if (TZKError error = OpenWithHeading(&container, current_, heading, context)) return error;
    // Saved inside the context, this File loads closed instead of reopening the save file.
    path_.GetText().FreeBuffer();
    VMemoryFile payload;
    payload.Create(kSaveCodingBlock);
    if (TZKError error = context->SaveContext(&payload)) return error;
    return WritePayloadRecord(&container, kContextRecordTag, &payload);
}

TZKError VQSFile::ReadContextTitle(VQSObject** out, VQSContext* context) {
    *out = nullptr;
    if (!CanRead() || context == nullptr) return kRefused;
    const std::uint32_t start = current_->GetPosition();
    QPXFile container;
    if (!OpenSaveRecordFile(&container, current_)) return kRefused;
    if (container.DescendRecord(kTitleRecordTag) != 0) return kNoTitleRecord;
    if (TZKError error = LoadCommitted(&container, context, out, kTitleReadFailed)) return error;
    container.Close();
    current_->Seek(static_cast<std::int32_t>(start), kSeekBegin);
    return nullptr;
}

TZKError VQSFile::ReadSavedObject(VQSObject** out, VQSContext* context) {
    *out = nullptr;
    if (!CanRead() || context == nullptr) return kRefused;
    const std::uint32_t start = current_->GetPosition();
    QPXFile container;
    if (!OpenSaveRecordFile(&container, current_)) return kRefused;
    if (container.DescendRecord(kObjectRecordTag) != 0) return kNoObjectRecord;
    std::unique_ptr<DecodedPayload> payload;
    if (TZKError error = ReadPayload(&container, &payload)) return error;
    if (TZKError error = LoadCommitted(&payload->file, context, out, kObjectReadFailed)) return error;
    container.Close();
    current_->Seek(static_cast<std::int32_t>(start), kSeekBegin);
    return nullptr;
}

TZKError VQSFile::CloseAndLoadContext(VQSContext* context) {
    if (!CanRead()) return kRefused;
    // Loading replaces the script's whole state, this File included: it stays closed.
    const std::unique_ptr<TZKFileObject> file(current_->Duplicate());
    CloseFile();
    if (file == nullptr || context == nullptr || OnScriptThread()) return kRefused;
    const std::uint32_t start = file->GetPosition();
    QPXFile container;
    if (!OpenSaveRecordFile(&container, file.get())) return kRefused;
    if (container.DescendRecord(kContextRecordTag) != 0) return kNoContextRecord;
    std::unique_ptr<DecodedPayload> payload;
    if (TZKError error = ReadPayload(&container, &payload)) return error;
    if (context->LoadContext(&payload->file) != nullptr) return kContextReadFailed;
    container.Close();
    file->Seek(static_cast<std::int32_t>(start), kSeekBegin);
    return nullptr;
}
