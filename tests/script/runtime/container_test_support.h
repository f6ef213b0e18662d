// Fixtures of the Hash, Structure, Stack and Global tests: records spelled out byte by byte,
// saving into and loading from memory files, and every cut-short form of a record.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/vm/qs_context.h"

namespace container_test {

// A record written field by field, little-endian.
class Record {
public:
    Record& Byte(std::uint8_t value) {
        bytes_.push_back(static_cast<char>(value));
        return *this;
    }
    Record& Int32(std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
        return *this;
    }
    Record& Int64(std::int64_t value) {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    // The units alone.
    Record& Units(const std::u16string& text) {
        for (const char16_t unit : text) {
            Byte(static_cast<std::uint8_t>(unit));
            Byte(static_cast<std::uint8_t>(unit >> 8));
        }
        return *this;
    }
    // An int32 length and the units.
    Record& Text(const std::u16string& text) {
        return Int32(static_cast<std::int32_t>(text.size())).Units(text);
    }
    // A full-width Integer's value record.
    Record& Integer(std::int64_t value) { return Byte(4).Int64(value).Int64(-1); }
    Record& Nothing() { return Byte(255); }
    Record& Append(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The bytes of the object's own record.
inline std::string SaveRecord(VQSObject& object, VQSContext& context, TZKError* error = nullptr) {
    VMemoryFile file;
    file.Create(0);
    const TZKError result = object.Save(&file, &context);
    if (error != nullptr) *error = result;
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

// Loads the object's own record from the bytes; the position reached is given out.
inline TZKError LoadRecord(VQSObject& object, VQSContext& context, const std::string& bytes,
                           std::uint32_t* position = nullptr) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const TZKError error = object.Load(&file, &context);
    if (position != nullptr) *position = file.GetPosition();
    return error;
}

inline std::string Dump(VQSObject& object, std::int32_t depth = 0) {
    VStreamBuffer buffer;
    object.DumpObject(&buffer, depth, nullptr);
    std::string text(buffer.GetLength(), '\0');
    buffer.Read(text.data(), buffer.GetLength());
    return text;
}

inline std::u16string Text(const VWideString& text) {
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace container_test
