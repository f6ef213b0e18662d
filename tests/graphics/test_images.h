// Small images owned by a test: an image record over pixels in a vector, rows top-down or
// bottom-up, with an optional palette.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/image/image_buffer.h"

class TestImage {
public:
    // Rows are padded to 4 bytes: 6 pixels of 8 bits give (48 + 31)/32·4 = 8. For a bottom-up
    // image, pixels points at the last stored row and the pitch is negative, so Row(0) is the top
    // row either way.
    TestImage(std::int32_t width, std::int32_t height, std::uint32_t depth,
              std::uint32_t format = kImageFormatRGB, bool bottomUp = false)
        : pitch_((static_cast<std::int64_t>(width) * depth + 31) / 32 * 4),
          bytes_(static_cast<std::size_t>(pitch_ * height), 0) {
        info_.recordSize = kImageBufferInfoSize;
        info_.formatType = format;
        info_.width = width;
        info_.height = height;
        info_.bitsPerPixel = depth;
        info_.pitch = static_cast<std::int32_t>(bottomUp ? -pitch_ : pitch_);
        info_.pixels = bytes_.data() + (bottomUp ? pitch_ * (height - 1) : 0);
        info_.imageSize = static_cast<std::int32_t>(bytes_.size());
    }
    // The record points into this object's vectors; a copied record would still point at the
    // original's pixels.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    ImageBufferInfo* Info() { return &info_; }
    std::uint8_t* Row(std::int32_t y) { return info_.pixels + static_cast<std::int64_t>(y) * info_.pitch; }
    std::uint8_t& Byte(std::int32_t x, std::int32_t y, std::uint32_t k) {
        return Row(y)[x * info_.bitsPerPixel / 8 + k];
    }
    // Bytes above the depth read as 0. Below 8 bits per pixel nothing is copied and the result is
    // 0, so such images are checked through Row.
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
        std::uint32_t v = 0;
        std::memcpy(&v, Row(y) + x * info_.bitsPerPixel / 8, info_.bitsPerPixel / 8);
        return v;
    }
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t v) {
        std::memcpy(Row(y) + x * info_.bitsPerPixel / 8, &v, info_.bitsPerPixel / 8);
    }
    // Covers the row padding as well as the pixels.
    void FillBytes(std::uint8_t v) { std::memset(bytes_.data(), v, bytes_.size()); }
    void FillRandom(std::mt19937& random) {
        for (auto& b : bytes_) b = static_cast<std::uint8_t>(random());
    }
    void SetPalette(std::vector<std::uint32_t> palette) {
        palette_ = std::move(palette);
        info_.palette = palette_.data();
        info_.paletteCount = static_cast<std::uint32_t>(palette_.size());
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    // Must stay declared before bytes_, whose initialiser uses it.
    std::int64_t pitch_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> palette_;
    ImageBufferInfo info_{};
};
