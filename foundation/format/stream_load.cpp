// Loading the text of a stream from a file object.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/stream/file_object.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/text/text_encoding.h"

namespace {

constexpr std::uint32_t kMaxTextBytes = 0x7FFFFFFF;

// The bytes from the file's position to its length; 0 when the position is at or past it.
std::uint32_t RestOfFile(TZKFileObject* file) {
    const std::uint32_t length = file->GetLength();
    const std::uint32_t position = file->GetPosition();
    return position < length ? length - position : 0;
}

// The rest of a file as bytes. With dropMark, a UTF-16 byte-order mark at the start is dropped and
// *markDropped tells whether there was one. A file that reports no length past its position (a
// stream) is read in blocks until a short block. False when memory cannot be obtained.
bool ReadRestOfFile(TZKFileObject* file, bool dropMark, VString* bytes, bool* markDropped) {
    const std::uint32_t rest = RestOfFile(file);
    if (rest > kMaxTextBytes) return false;
    std::uint8_t head[2];
    const std::uint32_t got = file->Read(head, 2);
    *markDropped = dropMark && got == 2 && head[0] == 0xFF && head[1] == 0xFE;
    const std::uint32_t kept = *markDropped ? 0 : got;
    if (rest != 0) {
        const std::uint32_t capacity = std::max<std::uint32_t>(rest, kept);
        auto* data = reinterpret_cast<std::uint8_t*>(bytes->ReserveBuffer(capacity));
        if (data == nullptr) return false;
        std::memcpy(data, head, kept);
        const std::uint32_t more = got == 2 && rest > 2 ? file->Read(data + kept, rest - 2) : 0;
        bytes->FixLength(static_cast<std::int32_t>(kept + std::min(more, capacity - kept)));
        return true;
    }
    VStreamBuffer queue;
    if (queue.Write(head, kept) != kept) return false;
    if (got == 2 && queue.AppendFromFile(file) != 0) return false;
    const VByteBlock all = queue.GetReadBuffer(0);
    if (all.length > kMaxTextBytes || (all.length != 0 && all.data == nullptr)) return false;
    if (all.length == 0) return bytes->AssignText("");
    *bytes = VString::VStringFromText(reinterpret_cast<const char*>(all.data),
                                      static_cast<std::int32_t>(all.length));
    return !bytes->IsEmpty();
}

}  // namespace

std::int32_t VStreamWideString::TakeText(VWideString& text) {
    static_cast<VWideString&>(*this) = std::move(text);
    position_ = 0;
    return 0;
}

std::int32_t VStreamWideString::LoadFromFile(TZKFileObject* file, const char* encodingName) {
    VString bytes;
    bool marked = false;
    if (file == nullptr || !ReadRestOfFile(file, encodingName == nullptr, &bytes, &marked)) return 1;
    if (marked) encodingName = "utf-16";
    // A name that is not an encoding's reads as Shift-JIS, as the name lookup answers for it.
    const int index = encodingName != nullptr ? FindTextEncoding(encodingName) : DetectTextEncoding(bytes);
    VWideString text;
    if (index < 0 || DecodeTextEncoding(text, bytes, index) != nullptr) {
        text = VWideString::VWideStringFromNarrowText(bytes.GetText(), bytes.GetLength());
        if (text.IsEmpty() && !bytes.IsEmpty()) return 1;
    }
    return TakeText(text);
}

std::int32_t VStreamWideString::LoadAnsiText(TZKFileObject* file) {
    if (file == nullptr) return 1;
    const std::uint32_t rest = RestOfFile(file);
    if (rest > kMaxTextBytes) return 1;
    VString bytes;
    char* data = bytes.ReserveBuffer(rest);
    if (data == nullptr || file->Read(data, rest) != rest) return 1;
    bytes.FixLength(static_cast<std::int32_t>(rest));
    VWideString text = VWideStringFromNarrowText(bytes.GetText(), bytes.GetLength());
    if (text.IsEmpty() && rest != 0) return 1;
    return TakeText(text);
}

std::int32_t VStreamWideString::LoadWideText(TZKFileObject* file) {
    if (file == nullptr) return 1;
    const std::uint32_t rest = RestOfFile(file);
    if (rest > kMaxTextBytes) return 1;
    const std::uint32_t units = rest / 2;
    VWideString text;
    char16_t* data = text.ReserveBuffer(units);
    if (data == nullptr || file->Read(data, units * 2) != units * 2) return 1;
    text.FixLength(static_cast<std::int32_t>(units));
    return TakeText(text);
}
