// Fixtures of the executable-image tests: operand slots written and read in the code, and the
// image file as bytes in memory.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/memory_file.h"
#include "script/runtime/execution_image.h"

namespace image_test {

// Appends a 4-byte little-endian slot holding the number; returns its position.
inline std::int32_t EmitSlot(VQSExecutionImage& image, std::int32_t number) {
    const auto position = static_cast<std::int32_t>(image.GetCodeLength());
    const auto bits = static_cast<std::uint32_t>(number);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16),
                                   static_cast<std::uint8_t>(bits >> 24)};
    image.WriteBytes(bytes, sizeof bytes);
    return position;
}

// The slot at the position of the code view.
inline std::int32_t SlotAt(const VQSExecutionImage& image, std::int32_t position) {
    const std::uint8_t* p = image.GetCode() + position;
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

inline std::vector<std::uint8_t> CodeBytes(const VQSExecutionImage& image) {
    return {image.GetCode(), image.GetCode() + image.GetCodeSize()};
}

// The image written into a memory file; empty when Write fails.
inline std::vector<std::uint8_t> WriteImage(VQSExecutionImage& image) {
    VMemoryFile file;
    file.Create(0);
    if (image.Write(&file) != 0) return {};
    return {file.GetBuffer(), file.GetBuffer() + file.GetLength()};
}

inline std::int32_t ReadImage(VQSExecutionImage& image, const std::vector<std::uint8_t>& bytes) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return image.Read(&file);
}

}  // namespace image_test
