// Images and coded frames made by the tests themselves: plain pixel blocks described by image
// records, and frames written bit by bit through an encode context.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/image/decoder.h"
#include "foundation/file/memory_file.h"
#include "foundation/image/image_buffer.h"

// Pixels in a vector with a record describing them top-down (or bottom-up with a negative pitch).
struct TestImage {
    TestImage(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel,
              std::uint32_t formatType = 1, bool bottomUp = false)
        : pitch(((width * static_cast<std::int32_t>(bitsPerPixel) / 8) + 3) & ~3),
          bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height)) {
        info = {};
        info.recordSize = kImageBufferInfoSize;
        info.formatType = formatType;
        info.width = width;
        info.height = height;
        info.bitsPerPixel = bitsPerPixel;
        info.pitch = bottomUp ? -pitch : pitch;
        info.pixels = bottomUp ? bytes.data() + static_cast<std::size_t>(pitch) * (height - 1) : bytes.data();
    }
    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) {
        return info.pixels + static_cast<std::intptr_t>(y) * info.pitch +
               x * static_cast<std::int32_t>(info.bitsPerPixel / 8);
    }
    // The first `channels` bytes of every pixel, row by row.
    std::vector<std::uint8_t> Samples(std::uint32_t channels) {
        std::vector<std::uint8_t> out;
        for (std::int32_t y = 0; y < info.height; ++y)
            for (std::int32_t x = 0; x < info.width; ++x)
                for (std::uint32_t c = 0; c < channels; ++c) out.push_back(Pixel(x, y)[c]);
        return out;
    }
    std::int32_t pitch;
    std::vector<std::uint8_t> bytes;
    ImageBufferInfo info;
};

// Photo-like content: smooth gradients with noise, so that predictions and transforms matter.
inline void FillPhotoLike(TestImage& image, unsigned seed, std::uint8_t fiveBitMask = 0xFF) {
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < image.info.height; ++y)
        for (std::int32_t x = 0; x < image.info.width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            const std::uint32_t noise = random() % 9;
            const std::uint8_t v[4] = {static_cast<std::uint8_t>(x * 3 + y + noise),
                                       static_cast<std::uint8_t>(x + y * 2 + noise / 2),
                                       static_cast<std::uint8_t>(x * y / 7 + noise),
                                       static_cast<std::uint8_t>(random())};
            if (image.info.bitsPerPixel == 16) {
                const std::uint32_t word = (v[0] & 31u) | ((v[1] & 31u) << 5) | ((v[2] & 31u) << 10);
                p[0] = static_cast<std::uint8_t>(word);
                p[1] = static_cast<std::uint8_t>(word >> 8);
                continue;
            }
            for (std::uint32_t c = 0; c < image.info.bitsPerPixel / 8; ++c) p[c] = v[c] & fiveBitMask;
        }
}

inline JVKImageInfo LosslessInfo(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel,
                                 std::uint32_t formatType, std::int32_t architecture, std::uint32_t degree,
                                 std::uint32_t version = kJVKFileVersion) {
    JVKImageInfo info{};
    info.version = version;
    info.transformation = kJVKLossless;
    info.architecture = architecture;
    info.formatType = formatType;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.blockingDegree = degree;
    return info;
}

// The bytes a writer produced through a fresh encode context on a memory file made with room for
// the expected size (the file grows in small steps beyond it).
inline std::vector<std::uint8_t> WriteCoded(const std::function<void(JVKOPEncodeContext&)>& write,
                                            std::uint32_t expectedSize = 1u << 16) {
    VMemoryFile file;
    file.Create(expectedSize);
    {
        JVKOPEncodeContext context(4096);
        context.SetOutputFile(&file);
        write(context);
    }
    const std::uint32_t length = file.GetLength();
    std::vector<std::uint8_t> bytes(length);
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), length);
    return bytes;
}

// Decodes one coded frame into the destination: the decoder's result.
inline std::int32_t Decode(JVKOPDecoder& decoder, const std::vector<std::uint8_t>& frame,
                           const ImageBufferInfo& destination, std::uint32_t flags = 0) {
    VMemoryFile file;
    file.Open(frame.data(), static_cast<std::uint32_t>(frame.size()));
    JVKOPDecodeContext context(4096);
    context.SetInputFile(&file);
    return decoder.DecodeImage(&destination, &context, flags);
}

// The same through a fresh decoder of the information; -100 when it refuses the information.
inline std::int32_t Decode(const JVKImageInfo& info, const std::vector<std::uint8_t>& frame,
                           const ImageBufferInfo& destination, std::uint32_t flags = 0) {
    JVKOPDecoder decoder;
    if (decoder.Initialize(&info) != 0) return -100;
    return Decode(decoder, frame, destination, flags);
}
