// The engine image object: ownership of the held buffer, loading whole images and loading to fit
// a size with previews, reduced decoding and rescaling.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/image/encoder.h"
#include "graphics/image/vzr_image.h"
#include "tests/codec/image_fixtures.h"
#include "tests/codec/jvk_fixtures.h"
#include "tests/codec/lossy_fixtures.h"

namespace {

// Failures are reported with EXPECT, since ASSERT would need a function returning void; the caller
// still gets whatever bytes were written.
std::vector<std::uint8_t> EncodeFrame(const JVKImageInfo& info, const ImageBufferInfo& image,
                                      std::uint32_t flags = 0) {
    JVKOPEncoder encoder;
    EXPECT_EQ(encoder.Initialize(&info), 0);
    return WriteCoded(
        [&](JVKOPEncodeContext& context) { EXPECT_EQ(encoder.EncodeImage(&image, &context, flags), 0); });
}

// A still-image file of the source, with an optional preview of the given information.
std::vector<std::uint8_t> ImageFile(const JVKImageInfo& info, const ImageBufferInfo& source,
                                    const std::vector<JVKFixtureRecord>& extraStream = {},
                                    const JVKImageInfo* previewInfo = nullptr, std::uint32_t flags = 0) {
    std::vector<JVKFixtureRecord> header = {{"FileHdr ", FileHeaderRecord()},
                                            {"ImageInf", ImageInfoRecord(info)}};
    // The header only announces the preview. Its coded frame has to come in through extraStream as
    // a "Preview " record.
    if (previewInfo != nullptr) header.push_back({"PrevwInf", ImageInfoRecord(*previewInfo)});
    std::vector<JVKFixtureRecord> stream = extraStream;
    stream.push_back({"ImageFrm", EncodeFrame(info, source, flags)});
    return BuildJVKFile(header, stream);
}

// Keeps the bytes beside the memory file opened on them, since Open is given only a pointer and a
// length. The file is declared after data, so it is destroyed before the bytes are.
struct MemoryInput {
    explicit MemoryInput(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {
        file.Open(data.data(), static_cast<std::uint32_t>(data.size()));
    }
    std::vector<std::uint8_t> data;
    VMemoryFile file;
};

// Logs the callback's calls as pairs of done and total. A cancelAt of 0 means no cancel, so the
// opening call, whose done count is 0, cannot be the one that cancels.
struct Progress {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    std::uint32_t cancelAt = 0;
};

// The address of a Progress travels as an integer and is cast back here, so that object must
// outlive the load. The call is logged before the cancel is decided, so the cancelling call is
// counted too.
std::int32_t RecordProgress(VZRImage*, std::uintptr_t parameter, std::uint32_t done, std::uint32_t total) {
    auto* progress = reinterpret_cast<Progress*>(parameter);
    progress->calls.push_back({done, total});
    return progress->cancelAt != 0 && done == progress->cancelAt ? 1 : 0;
}

TEST(VZRImage, LoadsAWholeImageBottomUpIntoA32BitBuffer) {
    // Neither 13 nor 9 is a multiple of the 4-pixel block side, so the last column and row of
    // blocks are only partly covered, by a single pixel each way.
    TestImage source(13, 9, 24);
    FillPhotoLike(source, 1);
    MemoryInput input(ImageFile(LosslessInfo(13, 9, 24, 1, kJVKHuffmanCode, 2), source.info));
    VZRImage image;
    Progress progress;
    ASSERT_EQ(image.LoadJVKImage(&input.file, RecordProgress, reinterpret_cast<std::uintptr_t>(&progress)),
              nullptr);
    ImageBuffer* buffer = image.GetImage();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(image.GetOwnership(), kVZRImageOwned);
    EXPECT_EQ(buffer->bitsPerPixel, 32u);
    EXPECT_LT(buffer->pitch, 0) << "rows bottom-up in memory";
    // The first coded row lies first in memory, which the top-down addressing shows last.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(0, std::memcmp(buffer->pixels + static_cast<std::intptr_t>(y) * buffer->pitch + 4 * x,
                                     source.Pixel(x, 8 - y), 3))
                << x << "," << y;
    // One call before decoding, then one per block: 4 x 3 blocks.
    ASSERT_EQ(progress.calls.size(), 13u);
    // The opening call has a total of 0 as well, so a callback that divides by total has to allow
    // for it.
    EXPECT_EQ(progress.calls.front(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    EXPECT_EQ(progress.calls[1], (std::pair<std::uint32_t, std::uint32_t>{1, 12}));
    EXPECT_EQ(progress.calls.back(), (std::pair<std::uint32_t, std::uint32_t>{12, 12}));
}

// The loaded buffer (rows bottom-up, addressed top-down) against the source's first coded row
// order, as PSNR over the colour bytes.
double LoadedPSNR(const ImageBuffer* buffer, TestImage& source) {
    TestImage loaded(source.info.width, source.info.height, 32);
    // The buffer must have the size of the source, as rows are copied whole at 4 bytes a pixel.
    // Buffer row y goes to row height - 1 - y; with 24 rows, row 0 goes to row 23.
    for (int y = 0; y < source.info.height; ++y)
        std::memcpy(loaded.Pixel(0, source.info.height - 1 - y),
                    buffer->pixels + static_cast<std::intptr_t>(y) * buffer->pitch, 4 * source.info.width);
    return PeakSignalToNoise(source, loaded, 3);
}

TEST(VZRImage, LoadsLossyImagesWholeAndToFit) {
    struct Case {
        const char* name;
        std::uint32_t transformation;
        std::int32_t width, height;
        bool withPreview;  // a lapped preview of 40 x 30
        bool toFit;
        std::uint32_t options;
        std::int32_t loadedWidth, loadedHeight;
        // Decibels the loaded image must exceed; 0 skips the comparison, which the scaled case
        // needs because its size no longer matches the source.
        double minimumPSNR;
        std::uint32_t progressCalls;  // 0: not looked at
    };
    // Progress counts are the opening call plus the block grid. At 40 x 24 the DCT form has 3 x 2
    // blocks, 40 / 16 and 24 / 16 rounded up; the lapped form has one more each way, 4 x 3, as has
    // the 40 x 30 preview. Scaling 160 x 120 into 100 x 100 keeps the proportions: 120 * 100 / 160
    // = 75.
    const Case cases[] = {
        {"whole DCT image", kJVKLossyDCT, 40, 24, false, false, 0, 40, 24, 36, 1 + 3 * 2},
        {"whole lapped image", kJVKLossyLapped, 40, 24, false, false, 0, 40, 24, 36, 1 + 4 * 3},
        {"fits: fast decoding", kJVKLossyDCT, 40, 24, false, true, 0, 40, 24, 24, 0},
        {"too large: the preview", kJVKLossyDCT, 160, 120, true, true, 0, 40, 30, 24, 1 + 4 * 3},
        {"too large: never reduced to blocks", kJVKLossyDCT, 160, 120, false, true, kFitAcceptFullImage, 160,
         120, 24, 0},
        {"too large: scaled down", kJVKLossyLapped, 160, 120, false, true,
         kFitAcceptFullImage | kFitScaleDown, 100, 75, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage source(c.width, c.height, 32), preview(40, 30, 32);
        FillSmooth(source);
        FillSmooth(preview);
        const JVKImageInfo info = LossyInfo(c.width, c.height, 24, 1, c.transformation);
        const JVKImageInfo previewInfo = LossyInfo(40, 30, 32, 1, kJVKLossyLapped);
        std::vector<JVKFixtureRecord> header = {{"FileHdr ", FileHeaderRecord()},
                                                {"ImageInf", ImageInfoRecord(info)}};
        std::vector<JVKFixtureRecord> stream;
        if (c.withPreview) {
            header.push_back({"PrevwInf", ImageInfoRecord(previewInfo)});
            stream.push_back({"Preview ", WriteLossyFrame(CodeKeyFrame(preview, 3, kJVKLossyLapped, 4))});
        }
        stream.push_back({"ImageFrm", WriteLossyFrame(CodeKeyFrame(source, 3, c.transformation, 4))});
        MemoryInput input(BuildJVKFile(header, stream));
        VZRImage image;
        Progress progress;
        const auto parameter = reinterpret_cast<std::uintptr_t>(&progress);
        ASSERT_EQ(c.toFit ? image.LoadJVKImageToFit(&input.file, 100, 100, c.options, nullptr, RecordProgress,
                                                    parameter)
                          : image.LoadJVKImage(&input.file, RecordProgress, parameter),
                  nullptr);
        const ImageBuffer* buffer = image.GetImage();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->width, c.loadedWidth);
        EXPECT_EQ(buffer->height, c.loadedHeight);
        EXPECT_EQ(buffer->bitsPerPixel, 32u);
        // When the file has a preview, that is the picture expected in the buffer, so it serves as
        // the reference instead of the large source.
        if (c.minimumPSNR > 0) {
            EXPECT_GT(LoadedPSNR(buffer, c.withPreview ? preview : source), c.minimumPSNR);
        }
        if (c.progressCalls != 0) {
            ASSERT_EQ(progress.calls.size(), c.progressCalls);
            EXPECT_EQ(progress.calls.back().first, progress.calls.back().second);
        }
    }
}

TEST(VZRImage, LoadFailuresGiveTheirMessages) {
    TestImage source(8, 8, 32);
    FillPhotoLike(source, 2);
    const JVKImageInfo good = LosslessInfo(8, 8, 32, 1, kJVKArithmeticCode, 2);
    const std::vector<std::uint8_t> frame = EncodeFrame(good, source.info);
    // Takes header and frame apart, so that a file can announce one layout and carry a frame coded
    // for another.
    auto withInfo = [&](const JVKImageInfo& info, const std::vector<std::uint8_t>& data) {
        return BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(info)}},
                            {{"ImageFrm", data}});
    };
    JVKImageInfo lossy = good;
    lossy.transformation = kJVKLossyDCT;
    // Fails on its width alone: 40000 by 8 is just 320,000 pixels, whereas 32767 by 32767 below
    // makes 1,073,676,289 and fails on the pixel count.
    JVKImageInfo huge = good;
    huge.width = 40000;
    JVKImageInfo tooManyPixels = good;
    tooManyPixels.width = 32767;
    tooManyPixels.height = -32767;
    std::vector<std::uint8_t> damaged = frame;
    damaged.resize(damaged.size() / 2);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message;
        // Tells how far the load got. The first four cases fail before a buffer is held; the last
        // two fail with one already in place, and it stays. A non-null GetImage therefore does not
        // mean that the load succeeded.
        bool bufferHeld;
    };
    const Case cases[] = {
        {"not an image file", std::vector<std::uint8_t>(200, 7), kVZRMessageCannotOpen, false},
        {"no key frame",
         BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(good)}}, {}),
         kVZRMessageCannotOpen, false},
        {"width beyond the maximum", withInfo(huge, frame), kVZRMessageNoBuffer, false},
        {"more pixels than the maximum", withInfo(tooManyPixels, frame), kVZRMessageNoBuffer, false},
        {"a layout this decoder does not read", withInfo(lossy, frame), kVZRMessageUnsupported, true},
        {"a damaged frame", withInfo(good, damaged), kVZRMessageDecodeFailed, true},
    };
    for (const Case& c : cases) {
        MemoryInput input(c.file);
        VZRImage image;
        EXPECT_EQ(image.LoadJVKImage(&input.file, nullptr, 0), c.message) << c.name;
        EXPECT_EQ(image.GetImage() != nullptr, c.bufferHeld) << c.name;
    }
    // A cancel from the callback fails the load and keeps the partly decoded buffer.
    MemoryInput input(withInfo(good, frame));
    VZRImage image;
    Progress progress;
    // The 8 x 8 image has four blocks of 4 x 4, so the cancel comes halfway. The log then holds
    // the done counts 0, 1 and 2, which makes three calls.
    progress.cancelAt = 2;
    EXPECT_EQ(image.LoadJVKImage(&input.file, RecordProgress, reinterpret_cast<std::uintptr_t>(&progress)),
              kVZRMessageDecodeFailed);
    EXPECT_EQ(progress.calls.size(), 3u);
    EXPECT_EQ(image.GetOwnership(), kVZRImageOwned);
}

TEST(VZRImage, PaletteRecordReachesAPaletteBuffer) {
    TestImage source(4, 4, 8, 1);
    FillPhotoLike(source, 3);
    std::vector<std::uint8_t> palette(16);
    // The values run from 1 to 46 and are never zero, so copied bytes can be told from the zeroed
    // remainder. Sixteen bytes fill entries 0 to 3, and palette[4] is the first entry past the
    // record.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 3 + 1);
    const JVKImageInfo info = LosslessInfo(4, 4, 8, kImageFormatPalette | 1, kJVKGammaCode, 1);
    MemoryInput input(ImageFile(info, source.info, {{"Palette ", palette}}));
    VZRImage image;
    ASSERT_EQ(image.LoadJVKImage(&input.file, nullptr, 0), nullptr);
    ImageBuffer* buffer = image.GetImage();
    ASSERT_NE(buffer->palette, nullptr);
    EXPECT_EQ(0, std::memcmp(buffer->palette, palette.data(), palette.size()));
    EXPECT_EQ(buffer->palette[4], 0u) << "the rest of the palette is zero";
    // Palette indices come through unchanged. The top addressed row is the last source row, 3,
    // because of the bottom-up order.
    EXPECT_EQ(buffer->pixels[0], source.Pixel(0, 3)[0]);
}

TEST(VZRImage, LoadToFitChoosesPreviewReductionOrFullImage) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool withPreview;
        std::uint32_t options;
        const char* message;
        std::int32_t loadedWidth, loadedHeight;
    };
    // The last argument of LosslessInfo is 3 here, which gives blocks of 8 pixels, and a reduced
    // load keeps one pixel per block: 400 / 8 = 50 and 2000 / 8 = 250. As 250 still exceeds the
    // limit of 100, kFitScaleDown is needed to get there. A preview is taken even without options,
    // but an image that already fits is preferred to its preview.
    const Case cases[] = {
        {"400 x 400 without preview is reduced to its blocks", 400, 400, false, kFitAcceptFullImage, nullptr,
         50, 50},
        {"2000 x 2000 reduced and then scaled", 2000, 2000, false, kFitAcceptFullImage | kFitScaleDown,
         nullptr, 100, 100},
        {"2000 x 2000 reduced without scaling", 2000, 2000, false, kFitAcceptFullImage, nullptr, 250, 250},
        {"no preview and no acceptance", 400, 400, false, 0, kVZRMessageNoPreview, 0, 0},
        {"no preview and no acceptance, larger", 2000, 2000, false, 0, kVZRMessageNoPreview, 0, 0},
        {"a smaller preview is chosen", 400, 400, true, 0, nullptr, 40, 30},
        {"an image that fits loads whole", 90, 60, true, 0, nullptr, 90, 60},
        {"never reduced", 400, 400, false, kFitAcceptFullImage | kFitNeverReduce, nullptr, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the sizes matter here: a plain black image keeps the frames small.
        TestImage source(c.width, c.height, 32);
        const JVKImageInfo info = LosslessInfo(c.width, c.height, 32, 1, kJVKGammaCode, 3);
        std::vector<JVKFixtureRecord> extra;
        const JVKImageInfo previewInfo = LosslessInfo(40, 30, 32, 1, kJVKGammaCode, 3);
        if (c.withPreview) {
            TestImage preview(40, 30, 32);
            FillPhotoLike(preview, 5);
            extra.push_back({"Preview ", EncodeFrame(previewInfo, preview.info)});
        }
        MemoryInput input(
            ImageFile(info, source.info, extra, c.withPreview ? &previewInfo : nullptr, kEncodeEffortNone));
        VZRImage image;
        // Starts at zero, so the checks below prove that the load filled it in. It receives the
        // size of the full image, not of the loaded one, even when the load is refused for want of
        // a preview.
        ImageSize size{};
        EXPECT_EQ(image.LoadJVKImageToFit(&input.file, 100, 100, c.options, &size, nullptr, 0), c.message);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        if (c.message != nullptr) {
            EXPECT_EQ(image.GetImage(), nullptr);
            continue;
        }
        ASSERT_NE(image.GetImage(), nullptr);
        EXPECT_EQ(image.GetImage()->width, c.loadedWidth);
        EXPECT_EQ(image.GetImage()->height, c.loadedHeight);
        EXPECT_LT(image.GetImage()->pitch, 0);
    }
}

TEST(VZRImage, ReducedLoadHoldsTheTopLeftPixelOfEveryBlock) {
    TestImage source(300, 260, 32);
    FillPhotoLike(source, 6);
    // Blocks have a side of 4 here, so the reduced size is 300 / 4 = 75 by 260 / 4 = 65. That is
    // within 100 x 100, so nothing is scaled afterwards and pixels can be compared exactly.
    MemoryInput input(ImageFile(LosslessInfo(300, 260, 32, 1, kJVKHuffmanCode, 2), source.info));
    VZRImage image;
    ASSERT_EQ(image.LoadJVKImageToFit(&input.file, 100, 100, kFitAcceptFullImage, nullptr, nullptr, 0),
              nullptr);
    const ImageBuffer* buffer = image.GetImage();
    ASSERT_EQ(buffer->width, 75);
    ASSERT_EQ(buffer->height, 65);
    // Block row by sits in addressed row 64 - by, as rows are bottom-up. The last block, (74, 64),
    // must hold source pixel (296, 256).
    for (int by = 0; by < 65; ++by)
        for (int bx = 0; bx < 75; ++bx)
            ASSERT_EQ(
                0, std::memcmp(buffer->pixels + static_cast<std::intptr_t>(64 - by) * buffer->pitch + 4 * bx,
                               source.Pixel(4 * bx, 4 * by), 3));
}

TEST(VZRImage, LoadToFitFailures) {
    TestImage source(8, 8, 32);
    const JVKImageInfo info = LosslessInfo(8, 8, 32, 1, kJVKGammaCode, 3);
    const std::vector<std::uint8_t> sound(kJVKSoundInfoSize, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message;
    };
    // A load to fit gives separate messages where LoadJVKImage answers kVZRMessageCannotOpen both
    // for bytes that are no image file and for a file without a key frame.
    const Case cases[] = {
        {"no container", std::vector<std::uint8_t>(64, 1), kVZRMessageNoHeader},
        {"sound only", BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"SoundInf", sound}}, {}),
         kVZRMessageNoImageData},
        {"no frame record",
         BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(info)}},
                      {{"SoundStm", {1}}}),
         kVZRMessageImageNotFound},
    };
    for (const Case& c : cases) {
        MemoryInput input(c.file);
        VZRImage image;
        EXPECT_EQ(image.LoadJVKImageToFit(&input.file, 100, 100, kFitAcceptFullImage, nullptr, nullptr, 0),
                  c.message)
            << c.name;
    }
}

TEST(VZRImage, DamagedFilesLoadOrFailWithAMessage) {
    // At 37 x 21 the image exceeds the 20 x 20 limit used below while its 9 x 5 preview fits, so
    // the loads to fit have both to choose from. The three palette bytes do not fill even one
    // 4-byte entry.
    TestImage source(37, 21, 32, kAlphaImageFormatType);
    FillPhotoLike(source, 9);
    const JVKImageInfo previewInfo = LosslessInfo(9, 5, 32, kAlphaImageFormatType, kJVKHuffmanCode, 1);
    TestImage preview(9, 5, 32, kAlphaImageFormatType);
    FillPhotoLike(preview, 10);
    const std::vector<std::uint8_t> file = ImageFile(
        LosslessInfo(37, 21, 32, kAlphaImageFormatType, kJVKArithmeticCode, 2), source.info,
        {{"Palette ", {1, 2, 3}}, {"Preview ", EncodeFrame(previewInfo, preview.info)}}, &previewInfo);
    std::mt19937 random(99);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<std::uint8_t> damaged = file;
        if (trial % 4 == 0) {
            // Cuts off at least one byte, since the remainder is below the size, and may leave
            // nothing at all. The other trials overwrite one to six bytes.
            damaged.resize(random() % damaged.size());
        } else {
            for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        }
        MemoryInput whole(damaged);
        VZRImage image;
        const TZKError loaded = image.LoadJVKImage(&whole.file, nullptr, 0);
        // Success is allowed, as the damage may hit bytes that do not matter. A failure has to
        // come as a message and not as a bare error code.
        EXPECT_TRUE(loaded == nullptr || !IsErrorCode(loaded));
        if (loaded == nullptr) {
            ASSERT_NE(image.GetImage(), nullptr);
        }
        // A second input starts at the beginning of the bytes again, whereas the image object is
        // reused, so this load also meets a buffer left by the first. The options run through 0 to
        // 7.
        MemoryInput fit(damaged);
        const TZKError fitted = image.LoadJVKImageToFit(&fit.file, 20, 20, trial % 8, nullptr, nullptr, 0);
        EXPECT_TRUE(fitted == nullptr || !IsErrorCode(fitted));
    }
}

TEST(VZRImage, OwnershipOfHeldBuffers) {
    ImageBuffer* borrowed = ImageCreateBuffer(1, 6, 4, 32, 0);
    ASSERT_NE(borrowed, nullptr);
    ImageFill(borrowed, 0x11223344);
    {
        VZRImage image;
        image.AttachImage(borrowed);
        EXPECT_EQ(image.GetOwnership(), kVZRImageBorrowed);
        EXPECT_EQ(image.DeleteImage(), 0);
        // Attached again so that the destructor, too, meets a borrowed buffer.
        image.AttachImage(borrowed);
    }
    // Neither DeleteImage nor the destructor released the borrowed buffer.
    EXPECT_EQ(ImageGetPixel(borrowed, 5, 3), 0x11223344u);
    {
        VZRImage image;
        // The rectangle is x, y, width, height: one row down and one 4-byte pixel to the right,
        // hence the offset of pitch + 4 below. The view shares the borrowed pixels, so that buffer
        // must outlive it.
        const ImageRect rect{1, 1, 3, 2};
        image.CreateClipImage(borrowed, &rect);
        ASSERT_NE(image.GetImage(), nullptr);
        EXPECT_EQ(image.GetOwnership(), kVZRImageView);
        EXPECT_EQ(image.GetImage()->width, 3);
        EXPECT_EQ(image.GetImage()->pixels, borrowed->pixels + borrowed->pitch + 4);
        // Copies the whole borrowed buffer, not the 3 x 2 view, so pixel (2, 2) exists in it. The
        // copy replaces the view as the held buffer.
        ImageBuffer* copy = image.CopyImage(borrowed, 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(image.GetOwnership(), kVZRImageOwned);
        EXPECT_NE(copy->pixels, borrowed->pixels);
        EXPECT_EQ(ImageGetPixel(copy, 2, 2), 0x11223344u);
        EXPECT_NE(image.CreateImage(1, 3, 3, 24, 0), nullptr);
        EXPECT_EQ(image.GetImage()->bitsPerPixel, 24u);
        image.CreateClipImage(nullptr, nullptr);
        EXPECT_EQ(image.GetImage(), nullptr);
    }
    // The test owns this buffer and releases it only after the image that viewed it is gone.
    EXPECT_EQ(ImageRelease(borrowed), 0);
}

}  // namespace
