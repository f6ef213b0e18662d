// The header records of the image, animation and sound file, with their little-endian layouts.
#pragma once
#include <cstdint>

constexpr std::uint32_t kJVKFileVersion = 0x00020100;
constexpr std::uint32_t kJVKImageVersionOpCodes = 0x00020200;  // lossless images with op-code models

// Contents flags of the file header.
constexpr std::uint32_t kJVKContentsImage = 0x00000001;
constexpr std::uint32_t kJVKContentsPalette = 0x00000010;
constexpr std::uint32_t kJVKContentsSound = 0x00000100;

// Transformations and architectures of the image information.
constexpr std::uint32_t kJVKLossless = 0x03020000;
constexpr std::uint32_t kJVKLossyDCT = 1;
constexpr std::uint32_t kJVKLossyLapped = 5;
constexpr std::int32_t kJVKGammaCode = -1;
constexpr std::int32_t kJVKHuffmanCode = -4;
constexpr std::int32_t kJVKArithmeticCode = -16;

// The largest image the engine reads from a file: at most this many pixels each way, and at most
// kMaxImagePixels in all.
constexpr std::int32_t kMaxImageSide = 32767;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;
// True when the size can be allocated as an image (width and |height| from 1 to the maxima).
bool IsImageSizeAllowed(std::int64_t width, std::int64_t height);

constexpr std::uint32_t kJVKFileHeaderSize = 20;
constexpr std::uint32_t kJVKImageInfoSize = 68;
constexpr std::uint32_t kJVKSoundInfoSize = 40;
constexpr std::uint32_t kJVKSequenceEntrySize = 8;

struct JVKFileHeader {
    std::uint32_t version;
    std::uint32_t contentsFlags;
    std::uint32_t keyFrameInterval;  // 0: only the first frame is a key frame
    std::uint32_t frameCount;
    std::uint32_t totalTime;  // milliseconds of all frames
};

struct JVKImageInfo {
    std::uint32_t version;
    std::uint32_t transformation;
    std::int32_t architecture;
    std::uint32_t formatType;  // low 24 bits 1 colour, 2 grey; 0x04000000 alpha
    std::int32_t width;
    std::int32_t height;  // negative: the rows are coded in the reverse order
    std::uint32_t bitsPerPixel;
    std::uint32_t imageFlags;
    std::uint32_t samplingFlags;
    std::uint32_t reserved1[4];
    std::uint32_t blockingDegree;
    std::uint32_t reserved2[3];
};

struct JVKSoundInfo {
    std::uint32_t version;
    std::uint32_t transformation;
    std::int32_t architecture;
    std::uint32_t channelCount;
    std::uint32_t samplesPerSecond;
    std::uint32_t blockCount;
    std::uint32_t subbandDegree;
    std::uint32_t sampleCount;
    std::uint32_t lappedDegree;
    std::uint32_t bitsPerSample;
};

struct JVKSequenceEntry {
    std::uint32_t frameIndex;
    std::uint32_t repetitionCount;
};

void EncodeJVKFileHeader(const JVKFileHeader& header, std::uint8_t* bytes);
void DecodeJVKFileHeader(const std::uint8_t* bytes, JVKFileHeader* header);
void EncodeJVKImageInfo(const JVKImageInfo& info, std::uint8_t* bytes);
void DecodeJVKImageInfo(const std::uint8_t* bytes, JVKImageInfo* info);
void EncodeJVKSoundInfo(const JVKSoundInfo& info, std::uint8_t* bytes);
void DecodeJVKSoundInfo(const std::uint8_t* bytes, JVKSoundInfo* info);
