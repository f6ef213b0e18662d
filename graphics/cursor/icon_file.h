// Icon and cursor files: a directory of pictures of several sizes, each either a PNG file or a
// device-independent bitmap of double height (the colour rows, then a 1-bit mask whose set bits
// are transparent), both bottom line first. One picture is read: the one nearest 32 × 32, and of
// those the one with the most colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct IconPicture {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first
    std::int32_t width = 0, height = 0;
    bool cursor = false;
    std::int32_t hotX = 0, hotY = 0;  // cursors only
};

// Null for anything but a complete icon or cursor file; animated cursors are not read either.
std::unique_ptr<IconPicture> ReadIconFile(const std::uint8_t* data, std::size_t size);
