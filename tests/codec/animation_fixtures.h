// Animations made by the tests: frames cut from a smooth random field at a moving shift, written
// through the animation writer into memory, and the frames a reader shows compared with them.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/animation/animation_reader.h"
#include "codec/animation/animation_writer.h"
#include "lossy_fixtures.h"

// Frame i of a picture panning right and down.
inline TestImage PanningFrame(std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint32_t i) {
    TestImage image(width, height, bits);
    FillField(image, 11, static_cast<std::int32_t>(2 * i), static_cast<std::int32_t>(i));
    return image;
}

inline std::vector<TestImage> PanningFrames(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                            std::uint32_t count) {
    std::vector<TestImage> frames;
    for (std::uint32_t i = 0; i < count; ++i) frames.push_back(PanningFrame(width, height, bits, i));
    return frames;
}

// A still picture in which one pixel changes from frame to frame: every difference frame is far
// smaller than its key frame.
inline std::vector<TestImage> NearlyStillFrames(std::int32_t width, std::int32_t height,
                                                std::uint32_t count) {
    std::vector<TestImage> frames;
    for (std::uint32_t i = 0; i < count; ++i) {
        frames.push_back(PanningFrame(width, height, 32, 0));
        frames.back().Pixel(3, 4)[0] = static_cast<std::uint8_t>(i);
    }
    return frames;
}

// 32-bit frames whose upper half is `top` and lower half `bottom` (0xRRGGBB): a frame shown
// upside down differs at every pixel.
inline std::vector<TestImage> TopAndBottomFrames(std::int32_t width, std::int32_t height, std::uint32_t count,
                                                 std::uint32_t top, std::uint32_t bottom) {
    std::vector<TestImage> frames;
    for (std::uint32_t i = 0; i < count; ++i) {
        frames.emplace_back(width, height, 32);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t colour = y < height / 2 ? top : bottom;
                std::memcpy(frames.back().Pixel(x, y), &colour, 4);
            }
    }
    return frames;
}

struct AnimationSettings {
    JVKImageInfo info;
    std::uint32_t keyFrameInterval = 10;
    std::uint32_t group = 1;
    bool threaded = false;
    std::uint32_t frameFlags = 0;
    std::uint32_t totalTime = 1000;
};

inline std::vector<std::uint8_t> MemoryFileBytes(VMemoryFile& file) {
    std::vector<std::uint8_t> bytes(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// The file's bytes, or none when any call of the writer failed.
inline std::vector<std::uint8_t> WriteAnimation(std::vector<TestImage>& frames, const AnimationSettings& s) {
    VMemoryFile file;
    file.Create(1u << 20);
    JVKAnimationWriter writer;
    bool written = writer.Open(&file, kJVKDescriptorAnimation) == nullptr &&
                   writer.BeginFileHeader(s.keyFrameInterval, 0, s.group) == nullptr &&
                   writer.WriteImageInfo(s.info) == nullptr && writer.EndFileHeader() == nullptr &&
                   writer.SetThreadMode(s.threaded) == nullptr && writer.BeginStream() == nullptr;
    for (TestImage& frame : frames)
        written = written && writer.WriteImageFrame(&frame.info, s.frameFlags) == nullptr;
    written = written && writer.EndStream(s.totalTime) == nullptr && writer.Close() == nullptr;
    return written ? MemoryFileBytes(file) : std::vector<std::uint8_t>();
}

// The reader's current image as a test image (its first three bytes per pixel compared).
inline TestImage Shown(const JVKAnimation& reader) {
    const ImageBufferInfo* image = reader.GetCurrentFrameImage();
    TestImage copy(image != nullptr ? image->width : 1, image != nullptr ? image->height : 1, 32);
    if (image == nullptr) return copy;
    for (std::int32_t y = 0; y < image->height; ++y)
        for (std::int32_t x = 0; x < image->width; ++x)
            for (std::uint32_t c = 0; c < 3; ++c)
                copy.Pixel(x, y)[c] =
                    image->pixels[static_cast<std::intptr_t>(y) * image->pitch +
                                  x * static_cast<std::int32_t>(image->bitsPerPixel / 8) + c];
    return copy;
}

// The record tags of the file's stream, in order.
inline std::vector<std::string> StreamTags(const std::vector<std::uint8_t>& bytes) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKFile jvk;
    std::vector<std::string> tags;
    if (jvk.Open(&file, kJVKOpenStream) != nullptr) return tags;
    while (jvk.DescendRecord(nullptr) == 0) {
        tags.emplace_back(reinterpret_cast<const char*>(jvk.GetCurrentRecord()->tag), 8);
        jvk.AscendRecord();
    }
    return tags;
}
