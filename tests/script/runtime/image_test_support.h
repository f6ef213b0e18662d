// Fixtures of the executable-image tests: operand slots written and read in the code, the image
// file as bytes in memory, containers assembled from hand-made records, and a file that takes
// only so many bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream/file_object.h"
#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"
#include "script/runtime/image/execution_image.h"

namespace image_test {

// Appends a 4-byte little-endian slot holding the number; returns its position.
inline std::int32_t EmitSlot(VQSExecutionImage& image, std::int32_t number) {
    const auto position = static_cast<std::int32_t>(image.GetCodeLength());
    std::uint8_t bytes[4];
    WriteLittleEndian32(bytes, static_cast<std::uint32_t>(number));
    image.WriteBytes(bytes, sizeof bytes);
    return position;
}

// The slot at the position of the code view.
inline std::int32_t SlotAt(const VQSExecutionImage& image, std::int32_t position) {
    return static_cast<std::int32_t>(ReadLittleEndian32(image.GetCode() + position));
}

inline std::vector<std::uint8_t> CodeBytes(const VQSExecutionImage& image) {
    return {image.GetCode(), image.GetCode() + image.GetCodeSize()};
}

inline std::string FileBytes(VMemoryFile& file) {
    return {reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength()};
}

// The image written into a memory file; empty when Write fails.
inline std::string WriteImage(VQSExecutionImage& image) {
    VMemoryFile file;
    file.Create(0);
    if (image.Write(&file) != 0) return {};
    return FileBytes(file);
}

inline std::int32_t ReadImage(VQSExecutionImage& image, const std::string& bytes) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return image.Read(&file);
}

struct ContainerRecord {
    std::string tag;  // 8 bytes
    std::string data;
};

// A container with the image file's header holding the records in the order given.
inline std::string MakeContainer(const std::vector<ContainerRecord>& records) {
    VMemoryFile file;
    file.Create(0);
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kQPXFileIdDescribed, "Qurello Image file");
    QPXFile container;
    container.Open(&file, &header);
    for (const ContainerRecord& record : records) {
        container.DescendRecord(record.tag.c_str());
        container.Write(record.data.data(), static_cast<std::uint32_t>(record.data.size()));
        container.AscendRecord();
    }
    container.Close();
    return FileBytes(file);
}

// Where a top-level record of a container file lies.
struct RecordSpan {
    std::string tag;
    std::size_t start;  // its 16-byte header
    std::size_t dataStart;
    std::size_t end;
};

inline std::vector<RecordSpan> ListRecords(const std::string& file) {
    std::vector<RecordSpan> spans;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    for (std::size_t at = kQPXFileHeaderSize; at + kQPXRecordHeaderSize <= file.size();) {
        const std::size_t dataStart = at + kQPXRecordHeaderSize;
        const std::size_t end = dataStart + ReadLittleEndian64(bytes + at + kQPXTagSize);
        spans.push_back({file.substr(at, kQPXTagSize), at, dataStart, end});
        at = end;
    }
    return spans;
}

// The root record's length, kept in the last 8 bytes of the file header.
inline void SetRootLength(std::string& file, std::uint64_t length) {
    WriteLittleEndian64(reinterpret_cast<std::uint8_t*>(file.data()) + kQPXFileHeaderSize - 8, length);
}

// A file created for writing that holds at most `limit` bytes; seeks stay inside what it holds.
class CappedFile : public TZKFileObject {
public:
    explicit CappedFile(std::uint32_t limit) : limit_(limit) {
        attributes_ = kFileCreate | kFileRead | kFileWrite;
    }
    TZKFileObject* Duplicate() override { return nullptr; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, bytes_.size() - position_));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::uint32_t Write(const void* buffer, std::uint32_t count) override {
        const auto n = static_cast<std::uint32_t>(
            std::min<std::size_t>(count, limit_ - std::min<std::size_t>(limit_, position_)));
        if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
        std::memcpy(bytes_.data() + position_, buffer, n);
        position_ += n;
        return n;
    }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(bytes_.size()); }
    std::uint32_t Seek(std::int32_t offset, int method) override {
        std::int64_t target = 0;
        if (ComputeSeekTarget(offset, method, position_, bytes_.size(), &target)) {
            position_ = static_cast<std::size_t>(
                std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(bytes_.size())));
        }
        return static_cast<std::uint32_t>(position_);
    }
    std::uint32_t GetPosition() override { return static_cast<std::uint32_t>(position_); }

private:
    std::size_t limit_;
    std::string bytes_;
    std::size_t position_ = 0;
};

}  // namespace image_test
