// Lossless frames are stored files: over a table of images, codes and block sizes the encoder must
// write exactly the pinned bytes and the decoder must give back the pixels, and damaged copies of
// those frames must end with the pinned result and leave the pinned pixels behind. A faster decoder
// or tree that changes a single bit or a single failure fails here, in the plain and the vector
// forms of the restoration alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "foundation/system/processor.h"
#include "image_fixtures.h"
#include "tests/support/fnv1a.h"

namespace {

// Large areas of a few colours with hard edges: long zero runs after prediction.
void FillFlat(TestImage& image) {
    for (std::int32_t y = 0; y < image.info.height; ++y)
        for (std::int32_t x = 0; x < image.info.width; ++x) {
            const std::uint32_t region = static_cast<std::uint32_t>(x / 13 + 5 * (y / 11));
            std::uint8_t* p = image.Pixel(x, y);
            for (std::uint32_t c = 0; c < image.info.bitsPerPixel / 8; ++c)
                p[c] = static_cast<std::uint8_t>(region * (29 + 24 * c));
        }
}

struct PinnedFrame {
    const char* name;
    std::int32_t width, height;
    std::uint32_t bitsPerPixel, formatType;
    std::int32_t architecture;
    std::uint32_t degree;
    bool flat;
    std::uint64_t coded;    // digest of the frame's bytes
    std::uint64_t damaged;  // digest of the results and pixels of the damaged copies
};

const PinnedFrame kFrames[] = {
    {"photo 24 huffman d3", 61, 47, 24, 1, kJVKHuffmanCode, 3, false, 0x7cf30bc4bb32a5b2u,
     0xb31fb2c62f54949eu},
    {"photo 32 huffman d2", 45, 38, 32, 1, kJVKHuffmanCode, 2, false, 0x4e06dec9f35f8f9du,
     0x83ecba8f256d0a3au},
    {"photo alpha huffman d4", 70, 33, 32, kAlphaImageFormatType, kJVKHuffmanCode, 4, false,
     0x1a9024e3af48ae1eu, 0xc8178616c2f77320u},
    {"photo alpha huffman d1", 19, 23, 32, kAlphaImageFormatType, kJVKHuffmanCode, 1, false,
     0x56327510e50e9c0bu, 0xc1640a6d8442cb66u},
    {"grey huffman d3", 50, 41, 8, 2, kJVKHuffmanCode, 3, false, 0x95da31e1112fa751u, 0x505c8ad6cfe44410u},
    {"flat 32 huffman d3", 90, 64, 32, 1, kJVKHuffmanCode, 3, true, 0x478b6d324c455b1au, 0x334f6bea52afdbc5u},
    {"photo 32 arithmetic d3", 61, 47, 32, 1, kJVKArithmeticCode, 3, false, 0x681eb568cb9a23cbu,
     0xc899de1483075b22u},
    {"flat alpha arithmetic d3", 64, 40, 32, kAlphaImageFormatType, kJVKArithmeticCode, 3, true,
     0x3c93c485d9a0c722u, 0x50879fdab5548fe0u},
    {"photo 24 gamma d3", 61, 47, 24, 1, kJVKGammaCode, 3, false, 0x2f1bcabae1371d5du, 0x6365b2993e43f146u},
    {"flat 32 gamma d2", 48, 30, 32, 1, kJVKGammaCode, 2, true, 0xdd54dd819f361d07u, 0x458191c3cce73cbau},
    // Large enough for the busiest byte trees to be rebuilt and read through their lookup tables.
    {"photo 32 huffman d3 large", 320, 200, 32, 1, kJVKHuffmanCode, 3, false, 0x4f2a1bbefb9cb633u,
     0xfa722518b871e49cu},
};

// Runs with the flags of the plain forms or with everything the processor has; restores the
// latter.
class ScopedForms {
public:
    explicit ScopedForms(bool vector) {
        DetectProcessorType(0);
        if (!vector) MaskProcessorType(kProcessorSSE | kProcessorSSE2 | kProcessorSSE3);
    }
    ~ScopedForms() { DetectProcessorType(0); }
    ScopedForms(const ScopedForms&) = delete;
    ScopedForms& operator=(const ScopedForms&) = delete;
};

TEST(LosslessPinned, FramesKeepTheirBytesPixelsAndFailures) {
    for (const bool vector : {false, true}) {
        const ScopedForms forms(vector);
        SCOPED_TRACE(vector ? "vector forms" : "plain forms");
        unsigned seed = 40;
        for (const PinnedFrame& pinned : kFrames) {
            SCOPED_TRACE(pinned.name);
            TestImage source(pinned.width, pinned.height, pinned.bitsPerPixel, pinned.formatType);
            if (pinned.flat)
                FillFlat(source);
            else
                FillPhotoLike(source, ++seed);
            const JVKImageInfo info = LosslessInfo(pinned.width, pinned.height, pinned.bitsPerPixel,
                                                   pinned.formatType, pinned.architecture, pinned.degree);
            JVKOPEncoder encoder;
            ASSERT_EQ(encoder.Initialize(&info), 0);
            const std::vector<std::uint8_t> frame = WriteCoded([&](JVKOPEncodeContext& context) {
                ASSERT_EQ(encoder.EncodeImage(&source.info, &context, 0), 0);
            });
            EXPECT_EQ(Fnv1a(frame.data(), frame.size()), pinned.coded)
                << std::hex << "0x" << Fnv1a(frame.data(), frame.size()) << "u";

            const std::uint32_t channels = pinned.bitsPerPixel == 8 ? 1 : pinned.formatType == 1 ? 3 : 4;
            TestImage decoded(pinned.width, pinned.height, pinned.bitsPerPixel, pinned.formatType);
            ASSERT_EQ(Decode(info, frame, decoded.info), 0);
            ASSERT_EQ(decoded.Samples(channels), source.Samples(channels));

            // Cut and altered copies: what each returns and what it leaves in a destination.
            std::mt19937 random(seed);
            std::uint64_t digest = 0xCBF29CE484222325u;
            for (int trial = 0; trial < 60; ++trial) {
                std::vector<std::uint8_t> damaged = frame;
                if (trial % 4 == 0) {
                    damaged.resize(random() % damaged.size());
                } else {
                    for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
                        damaged[4 + random() % (damaged.size() - 4)] ^=
                            static_cast<std::uint8_t>(1u << (random() % 8));
                }
                TestImage out(pinned.width, pinned.height, pinned.bitsPerPixel, pinned.formatType);
                std::memset(out.bytes.data(), 0x5A, out.bytes.size());
                const std::int32_t result = Decode(info, damaged, out.info);
                const std::uint8_t resultByte = static_cast<std::uint8_t>(result);
                digest = Fnv1a(&resultByte, 1, digest);
                digest = Fnv1a(out.bytes.data(), out.bytes.size(), digest);
            }
            EXPECT_EQ(digest, pinned.damaged) << std::hex << "0x" << digest << "u";
        }
    }
}

}  // namespace
