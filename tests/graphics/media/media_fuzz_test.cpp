// Damaged files of every format the loader reads: seeded byte changes and truncations of valid
// files must give a result and frames of allowed sizes, never a crash (run under the address and
// undefined-behaviour sanitizers too).
#include <gtest/gtest.h>

#include <random>

#include "graphics/media/media_loader.h"
#include "graphics/psd/psd_file.h"
#include "tests/graphics/media/media_fixtures.h"

namespace {

// Feeds damaged copies of seven valid files to the loader. Saved, LayeredDocument, AnimatedGif and
// Video make the files with the engine's writers or the fixtures; each round then changes a copy,
// may cut it short and gives it to three loads on one loader, with CheckFrames after each. The
// load results are ignored, since damaged data may either load or fail.
std::vector<std::uint8_t> Saved(std::uint32_t format, std::uint32_t bits, const char16_t* mime) {
    TestBuffer source(format, 9, 7, bits);
    // Below 32 bits only the low byte is kept: the index of a paletted image, or one colour
    // channel at 24 bits.
    FillPattern(source.image, 11, bits == 32 ? 0xFFFFFFFF : 0xFF);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryOutput out;
    if (mime != nullptr)
        EXPECT_EQ(loader.SaveForeignStream(&out.file, mime), 0);
    else
        EXPECT_EQ(loader.WriteBMP(&out.file), 0);
    loader.DeleteImage();
    return out.Data();
}

std::vector<std::uint8_t> LayeredDocument() {
    TestBuffer base(kImageFormatAlpha | kImageFormatRGB, 9, 7, 32);
    FillPattern(base.image, 3, 0xFFFFFFFF);
    MemoryOutput out;
    PSD::File writer;
    EXPECT_EQ(writer.BeginWrite(&out.file, base.image), nullptr);
    EXPECT_EQ(writer.AddLayer({base.image, "a", 1, 2, 30, 'n' << 24 | 'o' << 16 | 'r' << 8 | 'm'}), nullptr);
    EXPECT_EQ(writer.AddLayer({base.image, "b", -3, 0, 0, 's' << 24 | 'c' << 16 | 'r' << 8 | 'n'}), nullptr);
    EXPECT_EQ(writer.EndWrite(), nullptr);
    return out.Data();
}

std::vector<std::uint8_t> AnimatedGif() {
    std::vector<std::uint32_t> colours(128, 0x102030);
    std::vector<GifFrame> frames;
    // The frames use disposals 1, 2 and 3, and the second is wholly transparent: its pixels and
    // its transparent index are both 2.
    for (int i = 0; i < 3; ++i)
        frames.push_back({i, 1, 4, 3, {}, i == 1 ? 2 : -1, i + 1, std::vector<std::uint8_t>(12, i + 1)});
    return GifFile(8, 6, colours, frames);
}

std::vector<std::uint8_t> Video() {
    // A row of 3 pixels at 24 bits is 9 bytes, padded to 12.
    std::vector<std::uint8_t> frame(12 * 3, 0x40);
    return AviFile(DibHeader(3, 3, 24, {}), 2, {frame, frame});
}

void CheckFrames(const VZRMediaLoader& loader) {
    for (std::uint32_t i = 0; i < loader.GetFrameImageCount(); ++i) {
        const ImageBuffer* frame = loader.GetFrameImage(i);
        ASSERT_NE(frame, nullptr);
        // One factor is widened first, because a product such as 50000 * 50000 overflows 32 bits.
        EXPECT_LE(std::int64_t{frame->width} * frame->height, std::int64_t{1} << 28);
    }
}

TEST(MediaFuzz, DamagedFilesOfEveryFormatLoadOrFailCleanly) {
    const std::vector<std::uint8_t> files[] = {
        Saved(kImageFormatRGB, 24, nullptr),
        Saved(kImageFormatPalette | kImageFormatRGB, 8, nullptr),
        Saved(kImageFormatAlpha | kImageFormatRGB, 32, u"image/png"),
        Saved(kImageFormatRGB, 32, u"image/jpeg"),
        AnimatedGif(),
        LayeredDocument(),
        Video(),
    };
    // The fixed seed repeats the same damage in each run, but the rounds share one generator, so a
    // later round cannot be reproduced alone.
    std::mt19937 random(20261218);
    for (std::size_t f = 0; f < std::size(files); ++f) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = files[f];
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                    case 0:
                        bytes[at] = static_cast<std::uint8_t>(random());
                        break;
                    case 1:
                        bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                        break;
                    default:
                        // Extreme bytes drive length and count fields to their limits.
                        bytes[at] = random() % 2 ? 0xFF : 0x00;
                        break;
                }
            }
            // Every fifth round is cut to between 0 and size - 1 bytes, so an empty file is
            // possible.
            if (round % 5 == 0) bytes.resize(random() % bytes.size());
            SCOPED_TRACE(testing::Message() << "file " << f << " round " << round);
            MemoryInput input(bytes);
            VZRMediaLoader loader;
            loader.LoadMediaStream(&input.file, 0, 0);
            CheckFrames(loader);
            // Loads start at the current position, hence the rewind. The PSD and AVI readers are
            // called directly so that they meet data of other formats as well.
            input.file.Seek(0, kSeekBegin);
            loader.LoadPSD(&input.file, 0, 0, 4, 0);
            CheckFrames(loader);
            input.file.Seek(0, kSeekBegin);
            loader.LoadAVIStream(&input.file, 0, 0, 0, 0);
            CheckFrames(loader);
        }
    }
}

}  // namespace
