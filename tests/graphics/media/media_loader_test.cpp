// The media loader: the choice of loader by extension and by trying each, the fallback for
// refused bitmaps, frame conversion, writers that replace their target only when complete, and
// the use count of the media services.
#include <gtest/gtest.h>

#include <thread>

#include "graphics/convert/format_convert.h"
#include "graphics/media/media_loader.h"
#include "graphics/media/media_services.h"
#include "tests/codec/image_fixtures.h"
#include "tests/codec/jvk_fixtures.h"
#include "tests/graphics/media/media_fixtures.h"
#include "tests/support/temp_directory.h"
#include "codec/image/encoder.h"

namespace {

// Tests the loader on files in a temporary directory and on memory streams. SmallBmp, SmallPng and
// OwnFormatImage make valid pictures of widths 2, 3 and 5, so the width alone tells which one was
// loaded; AsText turns their bytes into the string WriteFile takes, zero bytes included. Loading,
// thumbnails, conversion and saving come first, and the last test checks the use count of the
// media services, which is shared between threads.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> SmallBmp() {
    // Each row is 6 bytes of colour and 2 of padding.
    return BmpFile(2, 2, 24, false, {}, {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}});
}

std::vector<std::uint8_t> SmallPng() {
    TestBuffer source(kImageFormatRGB, 3, 3, 32);
    FillPattern(source.image, 2, 0xFFFFFF);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryOutput out;
    EXPECT_EQ(loader.SaveForeignStream(&out.file, u"image/png"), 0);
    loader.DeleteImage();
    return out.Data();
}

// A still image of the system's own format.
std::vector<std::uint8_t> OwnFormatImage() {
    TestImage source(5, 4, 24);
    FillPhotoLike(source, 3);
    // The same info sets up the encoder and goes into the ImageInf record, so header and coded
    // frame agree. The encoder is initialized before WriteCoded is given the callback that encodes
    // with it.
    const JVKImageInfo info = LosslessInfo(5, 4, 24, 1, kJVKHuffmanCode, 2);
    JVKOPEncoder encoder;
    EXPECT_EQ(encoder.Initialize(&info), 0);
    const std::vector<std::uint8_t> frame = WriteCoded(
        [&](JVKOPEncodeContext& context) { EXPECT_EQ(encoder.EncodeImage(&source.info, &context, 0), 0); });
    return BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(info)}},
                        {{"ImageFrm", frame}});
}

TEST(MediaLoader, ChoosesTheLoaderByExtensionWithoutRegardToCaseAndFallsBack) {
    TempDirectory directory;
    directory.WriteFile("upper.BMP", AsText(SmallBmp()));
    directory.WriteFile("png.bmp", AsText(SmallPng()));
    directory.WriteFile("own.bmp", AsText(OwnFormatImage()));
    directory.WriteFile("picture.dat", AsText(SmallPng()));
    std::vector<std::uint8_t> rle = SmallBmp();
    // Byte 30 is the low byte of the compression field, after 14 bytes of file header and 16 of
    // the information header. The value 1 stands for run-length coding, and the file is expected
    // to fail in the fallback too.
    rle[30] = 1;
    directory.WriteFile("rle.bmp", AsText(rle));
    struct Case {
        const char* name;
        std::int32_t width;
        bool loads;
    };
    // png.bmp and own.bmp hold other formats than their extension says, and .dat names no picture
    // format, so these load by their content.
    for (const Case& c :
         {Case{"upper.BMP", 2, true}, Case{"png.bmp", 3, true}, Case{"own.bmp", 5, true},
          Case{"picture.dat", 3, true}, Case{"rle.bmp", 0, false}, Case{"missing.bmp", 0, false}}) {
        SCOPED_TRACE(c.name);
        VZRMediaLoader loader;
        const TZKError result = loader.LoadMediaFile(directory.Join(c.name).c_str(), 0, 0, 0, 0);
        EXPECT_EQ(result == nullptr, c.loads);
        if (c.loads) {
            ASSERT_NE(loader.GetImage(), nullptr);
            EXPECT_EQ(loader.GetImage()->width, c.width);
        }
    }
}

TEST(MediaLoader, AThumbnailIsOnePictureFittedToTheSizeEnlargedWhenSmaller) {
    TempDirectory directory;
    directory.WriteFile("small.png", AsText(SmallPng()));
    directory.WriteFile("own.jvk", AsText(OwnFormatImage()));
    struct Case {
        const char* name;
        std::uint32_t maxWidth, maxHeight;
        std::int32_t width, height, fullWidth, fullHeight;
    };
    // The smaller ratio decides: 3 by 3 doubles to 6 by 6 within 6 by 12 and shrinks to 2 by 2
    // within 2 by 9. own.jvk stays 5 by 4 although 20 by 20 has room for four times that. size
    // receives the dimensions before scaling.
    for (const Case& c : {Case{"small.png", 6, 12, 6, 6, 3, 3}, Case{"small.png", 2, 9, 2, 2, 3, 3},
                          // The system's own files fit without being enlarged.
                          Case{"own.jvk", 20, 20, 5, 4, 5, 4}}) {
        SCOPED_TRACE(c.name);
        VZRMediaLoader loader;
        ImageSize size{};
        ASSERT_EQ(loader.LoadThumbnailFile(directory.Join(c.name).c_str(), c.maxWidth, c.maxHeight,
                                           kFitAcceptFullImage, &size, nullptr, 0),
                  nullptr);
        ASSERT_NE(loader.GetImage(), nullptr);
        EXPECT_EQ(loader.GetImage()->width, c.width);
        EXPECT_EQ(loader.GetImage()->height, c.height);
        EXPECT_EQ(size.width, c.fullWidth);
        EXPECT_EQ(size.height, c.fullHeight);
        EXPECT_EQ(loader.GetFrameImageCount(), 1u);
    }
    struct Calls {
        std::vector<std::uint32_t> seen;
        std::int32_t answer = 1;
    } calls;
    // The lambda captures nothing, so its state travels as an address in the parameter. Each call
    // adds a pair to seen, and the answer 1 stops the load.
    const VZRProgressCallback stop = [](VZRImage*, std::uintptr_t parameter, std::uint32_t done,
                                        std::uint32_t total) {
        auto* c = reinterpret_cast<Calls*>(parameter);
        c->seen.insert(c->seen.end(), {done, total});
        return c->answer;
    };
    VZRMediaLoader loader;
    EXPECT_NE(loader.LoadThumbnailFile(directory.Join("small.png").c_str(), 6, 6, 0, nullptr, stop,
                                       reinterpret_cast<std::uintptr_t>(&calls)),
              nullptr);
    // Stopped at the first call, with 0 of 1 done, the load fails and leaves no image.
    EXPECT_EQ(calls.seen, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(loader.GetImage(), nullptr);
    EXPECT_NE(loader.LoadThumbnailFile(directory.Join("missing.png").c_str(), 6, 6, 0, nullptr, nullptr, 0),
              nullptr);
}

TEST(MediaLoader, TriesEachLoaderFromTheStreamsPosition) {
    VZRMediaLoader loader;
    for (const auto& bytes : {SmallBmp(), SmallPng(), OwnFormatImage()}) {
        // Seven foreign bytes come first, so going back to 0 instead of 7 between tries would miss
        // the picture.
        std::vector<std::uint8_t> prefixed(7, 0xEE);
        prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
        MemoryInput input(prefixed);
        input.file.Seek(7, kSeekBegin);
        EXPECT_EQ(loader.LoadMediaStream(&input.file, 0, 0), nullptr);
        EXPECT_EQ(loader.GetFrameImageCount(), 1u);
    }
    // The loader still holds the last picture here; a failed load has to drop it.
    MemoryInput nothing(std::vector<std::uint8_t>(100, 0));
    EXPECT_NE(loader.LoadMediaStream(&nothing.file, 0, 0), nullptr);
    EXPECT_EQ(loader.GetImage(), nullptr);
}

TEST(MediaLoader, ConvertsFramesOrOnlyMarksThemAsHavingAlpha) {
    RegisterImageFormatConverter();
    MemoryInput input(SmallPng());
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    const ImageBuffer* before = loader.GetImage();
    // Kept by value, since the conversion to 24 bits may replace the buffer that before points to.
    const std::uint32_t pixel = ImageGetPixel(before, 1, 1);
    // Marking keeps the same buffer and its pixel values and changes the format alone, so before
    // sees the new type.
    EXPECT_EQ(loader.ConvertFrames(kMarkAlphaFormat, 0), 0);
    EXPECT_EQ(loader.GetImage(), before);
    EXPECT_EQ(before->formatType, kImageFormatAlpha | kImageFormatRGB);
    EXPECT_EQ(ImageGetPixel(before, 1, 1), pixel);
    EXPECT_EQ(loader.ConvertFrames(kImageFormatRGB, 24), 0);
    const ImageBuffer* after = loader.GetImage();
    // The current image and frame 0 have to stay the same buffer after the conversion.
    EXPECT_EQ(after, loader.GetFrameImage(0));
    EXPECT_EQ(after->bitsPerPixel, 24u);
    EXPECT_EQ(after->formatType, kImageFormatRGB);
    EXPECT_LT(after->pitch, 0);
    EXPECT_EQ(ImageGetPixel(after, 1, 1), pixel & 0xFFFFFF);
}

TEST(MediaLoader, WritersReplaceTheirTargetOnlyWhenTheWriteSucceeds) {
    TempDirectory directory;
    directory.WriteFile("keep.png", "old");
    directory.WriteFile("image.bmp", "old");
    TestBuffer source(kImageFormatRGB, 4, 3, 32);
    FillPattern(source.image, 6, 0xFFFFFF);
    VZRMediaLoader loader;
    EXPECT_EQ(loader.WriteBMPFile(directory.Join("image.bmp").c_str()), 1) << "no image held";
    loader.AttachImage(source.image);
    EXPECT_EQ(loader.SaveForeignFile(directory.Join("keep.png").c_str(), u"image/x-unknown"), 1);
    EXPECT_EQ(directory.ReadFile("keep.png"), "old");
    // A write that fails once begun: a palette image has no JPEG form.
    TestBuffer palette(kImageFormatPalette | kImageFormatRGB, 2, 2, 8);
    VZRMediaLoader failing;
    failing.AttachImage(palette.image);
    EXPECT_EQ(failing.SaveForeignFile(directory.Join("keep.png").c_str(), u"image/jpeg"), 1);
    EXPECT_EQ(directory.ReadFile("keep.png"), "old");
    // No .saving file may be left beside the target, neither after this failure nor after the
    // successful bitmap write below.
    EXPECT_FALSE(directory.Exists("keep.png.saving"));

    ASSERT_EQ(loader.WriteBMPFile(directory.Join("image.bmp").c_str()), 0);
    ASSERT_EQ(loader.SaveForeignFile(directory.Join("keep.png").c_str(), u"image/png"), 0);
    ASSERT_EQ(loader.SavePSDFile(directory.Join("image.psd").c_str()), nullptr);
    EXPECT_FALSE(directory.Exists("image.bmp.saving"));
    for (const char* name : {"image.bmp", "keep.png", "image.psd"}) {
        SCOPED_TRACE(name);
        VZRMediaLoader back;
        ASSERT_EQ(back.LoadMediaFile(directory.Join(name).c_str(), 0, 0, 0, 0), nullptr);
        // The mask leaves out the top byte, which the RGB source does not use.
        EXPECT_TRUE(SamePixels(back.GetImage(), source.image, 0xFFFFFF));
    }
    loader.DeleteImage();
}

TEST(MediaServices, CountsPairedStartsAndStopsAndNeverGoesBelowZero) {
    // The services may already be in use when the test begins, so the first checks are relative to
    // base.
    const std::int32_t base = GetMediaServicesUseCount();
    StartupMediaServices();
    StartupMediaServices();
    EXPECT_EQ(GetMediaServicesUseCount(), base + 2);
    ShutdownMediaServices();
    ShutdownMediaServices();
    EXPECT_EQ(GetMediaServicesUseCount(), base);
    // Three stops more than base have to leave 0, not -3, and the threads below begin from there.
    for (int i = 0; i < base + 3; ++i) ShutdownMediaServices();
    EXPECT_EQ(GetMediaServicesUseCount(), 0);

    std::vector<std::thread> threads;
    // Each pass has one start and two stops. From any moment on, a thread has at least as many
    // stops left as starts, so the count has to end at 0 in any interleaving, provided the check
    // for zero and the decrement are one atomic step.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                StartupMediaServices();
                ShutdownMediaServices();
                ShutdownMediaServices();
            }
        });
    // Joined before the count is read; destroying a thread that is still joinable would end the
    // program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(GetMediaServicesUseCount(), 0);
}

}  // namespace
