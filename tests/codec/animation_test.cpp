// Animations through the writer and the reader: a lossless animation comes back identical frame
// by frame and after seeks in both directions, from the synchronous and the prefetching reader;
// the writer's thread mode writes the same bytes as direct mode; lossy animations hold frames
// back and are shown in display order within a measured quality floor; damaged files fail
// cleanly.
#include <gtest/gtest.h>

#include <string>

#include "animation_fixtures.h"

namespace {

constexpr std::uint32_t kFrames = 30;

JVKImageInfo LosslessAnimationInfo(std::int32_t width, std::int32_t height) {
    return LosslessInfo(width, height, 32, 1, kJVKHuffmanCode, 3);
}

std::vector<std::uint8_t> SamplesOf(TestImage image) {
    return image.Samples(3);
}

class LosslessAnimation : public ::testing::TestWithParam<std::int32_t> {
protected:
    static void SetUpTestSuite() {
        frames_ = new std::vector<TestImage>(PanningFrames(40, 24, 32, kFrames));
        AnimationSettings settings{LosslessAnimationInfo(40, 24)};
        bytes_ = new std::vector<std::uint8_t>(WriteAnimation(*frames_, settings));
    }
    static void TearDownTestSuite() {
        delete frames_;
        delete bytes_;
    }
    static std::vector<TestImage>* frames_;
    static std::vector<std::uint8_t>* bytes_;
};
std::vector<TestImage>* LosslessAnimation::frames_ = nullptr;
std::vector<std::uint8_t>* LosslessAnimation::bytes_ = nullptr;

TEST_P(LosslessAnimation, EveryFrameAndEverySeekComesBackIdentical) {
    ASSERT_FALSE(bytes_->empty());
    VMemoryFile file;
    file.Open(bytes_->data(), static_cast<std::uint32_t>(bytes_->size()));
    JVKAnimation reader;
    ASSERT_EQ(reader.Open(&file, GetParam(), 0), nullptr);
    EXPECT_EQ(reader.IsPrefetching(), GetParam() > 0);
    EXPECT_EQ(reader.GetFrameCount(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(reader.GetCurrentFrameIndex(), i);
        ASSERT_EQ(SamplesOf(Shown(reader)), (*frames_)[i].Samples(3)) << "frame " << i;
        reader.SeekToNextFrame(0);
    }
    // Forward within a key-frame group, back to an earlier group, and forward into a later one.
    for (const std::uint32_t target : {3u, 7u, 3u, 12u, 29u, 0u, 21u, 20u}) {
        ASSERT_EQ(reader.SeekToFrame(target), 0);
        ASSERT_EQ(reader.GetCurrentFrameIndex(), target);
        ASSERT_EQ(SamplesOf(Shown(reader)), (*frames_)[target].Samples(3)) << "seek to " << target;
    }
    // Skipping frames lands on the frame as decoded in sequence.
    ASSERT_EQ(reader.SeekToFrame(1), 0);
    reader.SeekToNextFrame(12);
    EXPECT_EQ(reader.GetCurrentFrameIndex(), 14u);
    EXPECT_EQ(SamplesOf(Shown(reader)), (*frames_)[14].Samples(3));
}

INSTANTIATE_TEST_SUITE_P(SynchronousAndPrefetching, LosslessAnimation, ::testing::Values(0, -4, 4, 40));

TEST(AnimationWriter, ThreadModeWritesTheBytesOfDirectMode) {
    for (const bool lossy : {false, true}) {
        std::vector<TestImage> frames = PanningFrames(48, 32, 32, 12);
        AnimationSettings settings{lossy ? LossyInfo(48, 32, 32, 1, kJVKLossyLapped)
                                         : LosslessAnimationInfo(48, 32)};
        settings.keyFrameInterval = 0;
        settings.group = lossy ? 3 : 1;
        const std::vector<std::uint8_t> direct = WriteAnimation(frames, settings);
        ASSERT_FALSE(direct.empty());
        settings.threaded = true;
        EXPECT_EQ(WriteAnimation(frames, settings), direct) << (lossy ? "lossy" : "lossless");
    }
}

TEST(AnimationWriter, CountsFramesAndRefusesCallsOutOfOrder) {
    std::vector<TestImage> frames = NearlyStillFrames(16, 16, 5);
    VMemoryFile file;
    file.Create(1u << 16);
    JVKAnimationWriter writer;
    EXPECT_NE(writer.WriteImageFrame(&frames[0].info, 0), nullptr);
    ASSERT_EQ(writer.Open(&file, kJVKDescriptorAnimation), nullptr);
    EXPECT_NE(writer.EndFileHeader(), nullptr);
    EXPECT_NE(writer.WriteImageInfo(LosslessAnimationInfo(16, 16)), nullptr);
    EXPECT_NE(writer.WriteImageFrame(&frames[0].info, 0), nullptr);
    ASSERT_EQ(writer.BeginFileHeader(0, 0, 1), nullptr);
    ASSERT_EQ(writer.WriteImageInfo(LosslessAnimationInfo(16, 16)), nullptr);
    const JVKSequenceEntry sequence[] = {{0, 2}, {4, 1}, {2, 3}};
    ASSERT_EQ(writer.WriteSequence(sequence, 3), nullptr);
    ASSERT_EQ(writer.EndFileHeader(), nullptr);
    ASSERT_EQ(writer.BeginStream(), nullptr);
    for (TestImage& frame : frames) ASSERT_EQ(writer.WriteImageFrame(&frame.info, 0), nullptr);
    EXPECT_EQ(writer.GetFrameCount(), 5u);
    ASSERT_EQ(writer.EndStream(500), nullptr);
    ASSERT_EQ(writer.Close(), nullptr);

    const std::vector<std::uint8_t> bytes = MemoryFileBytes(file);
    VMemoryFile input;
    input.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKFile jvk;
    ASSERT_EQ(jvk.Open(&input, kJVKOpenKeyFrame), nullptr);
    // The sequence's entry count stands as the frame count; the total time is the one given.
    EXPECT_EQ(jvk.fileHeader.frameCount, 3u);
    EXPECT_EQ(jvk.fileHeader.totalTime, 500u);
    EXPECT_EQ(jvk.fileHeader.contentsFlags, kJVKContentsImage);
    std::uint32_t count = 0;
    ASSERT_NE(jvk.GetSequenceTable(&count), nullptr);
    EXPECT_EQ(count, 3u);
    // Interval 0: the first frame is a key frame, the nearly equal frames after it differences.
    const std::vector<std::string> tags = StreamTags(bytes);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0], "ImageFrm");
    for (std::size_t i = 1; i < tags.size(); ++i) EXPECT_EQ(tags[i], "DiffeFrm") << i;
}

TEST(AnimationWriter, SoundCannotBeWrittenWithoutTheSoundEncoder) {
    VMemoryFile file;
    file.Create(1u << 12);
    JVKAnimationWriter writer;
    ASSERT_EQ(writer.Open(&file, kJVKDescriptorSound), nullptr);
    ASSERT_EQ(writer.BeginFileHeader(0, 1, 1), nullptr);
    EXPECT_STREQ(writer.WriteSoundInfo(JVKSoundInfo{}), kJVKMessageSoundEncoderFailed);
}

TEST(AnimationReader, TimesAndSkipsOfAnAnimationWithoutTime) {
    std::vector<TestImage> frames = PanningFrames(16, 16, 32, 4);
    AnimationSettings settings{LosslessAnimationInfo(16, 16)};
    settings.totalTime = 0;
    const std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
    ASSERT_FALSE(bytes.empty());
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    ASSERT_EQ(reader.Open(&file, 0, 0), nullptr);
    EXPECT_EQ(reader.GetSkipFrameCount(5000), 0u);
    EXPECT_EQ(reader.TimeToFrameIndex(5000), 0u);
    EXPECT_EQ(reader.FrameIndexToTime(3), 0u);
}

TEST(AnimationReader, SkipCountCatchesUpWithTheClock) {
    // Only the forced key frames are key frames.
    std::vector<TestImage> frames = NearlyStillFrames(16, 16, 20);
    AnimationSettings settings{LosslessAnimationInfo(16, 16)};
    settings.keyFrameInterval = 5;
    settings.totalTime = 2000;  // 100 ms a frame
    const std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
    ASSERT_FALSE(bytes.empty());
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    ASSERT_EQ(reader.Open(&file, 0, 0), nullptr);
    struct Case {
        std::uint32_t time, skip;
    };
    // Not behind: nothing; behind past key frame 5 or 10: the frames before the last due one.
    for (const Case c : {Case{0, 0}, Case{99, 0}, Case{300, 0}, Case{650, 4}, Case{1250, 9}}) {
        EXPECT_EQ(reader.GetSkipFrameCount(c.time), c.skip) << c.time;
    }
    reader.SeekToNextFrame(reader.GetSkipFrameCount(1250));
    EXPECT_EQ(reader.GetCurrentFrameIndex(), 10u);
    EXPECT_TRUE(reader.IsKeyFrameIndex(reader.GetCurrentFrameIndex()));
}

TEST(AnimationReader, DamagedFilesFailWithoutHarm) {
    std::vector<TestImage> frames = PanningFrames(24, 16, 32, 6);
    AnimationSettings settings{LosslessAnimationInfo(24, 16)};
    const std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
    ASSERT_FALSE(bytes.empty());
    // Cut anywhere: the reader opens to what is there or refuses; nothing reads out of bounds.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 37) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        VMemoryFile file;
        file.Open(part.data(), static_cast<std::uint32_t>(part.size()));
        JVKAnimation reader;
        if (reader.Open(&file, cut % 2 == 0 ? 0 : 3, 0) == nullptr)
            for (std::uint32_t i = 0; i < 8; ++i) reader.SeekToNextFrame(0);
    }
    std::vector<std::uint8_t> flipped = bytes;
    for (std::size_t i = 200; i < flipped.size(); i += 13) flipped[i] ^= 0x5A;
    VMemoryFile file;
    file.Open(flipped.data(), static_cast<std::uint32_t>(flipped.size()));
    JVKAnimation reader;
    if (reader.Open(&file, 0, 0) == nullptr) reader.SeekToFrame(5);
    VMemoryFile empty;
    EXPECT_STREQ(reader.Open(&empty, 0, 0), kJVKMessageNoStream);
}

// The frames a reader shows one after another, from the start.
std::vector<std::vector<std::uint8_t>> ShownFrames(const std::vector<std::uint8_t>& bytes,
                                                   std::int32_t prefetch,
                                                   std::vector<std::uint32_t>* indices) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    std::vector<std::vector<std::uint8_t>> shown;
    EXPECT_EQ(reader.Open(&file, prefetch, 0), nullptr);
    for (;;) {
        indices->push_back(reader.GetCurrentFrameIndex());
        shown.push_back(Shown(reader).Samples(3));
        reader.SeekToNextFrame(0);
        if (reader.IsAtEnd()) {
            indices->push_back(reader.GetCurrentFrameIndex());
            shown.push_back(Shown(reader).Samples(3));
            break;
        }
    }
    return shown;
}

// A lossy reference is the average of the decoded frame and its source, not what the reader
// decodes, so the reader drifts from the writer's references until the next key frame. These are
// the PSNR figures measured per frame (64 x 48, lapped transform, groups of 3, key frames at 0
// and 15); each frame must stay within 0.5 dB of its figure.
const double kLossyFloors[kFrames] = {
    37.60, 33.34, 32.53, 33.32, 32.33, 31.73, 32.38, 30.76, 30.62, 31.16,  // key frame 0 ...
    29.57, 29.59, 29.42, 30.50, 31.50, 37.04, 33.48, 32.97, 32.64, 31.79,  // key frame 15 ...
    31.70, 32.17, 30.62, 30.58, 31.27, 29.63, 29.42, 30.00, 31.46, 36.73,  // the closing key frame
};

TEST(LossyAnimation, HeldFramesAreShownInDisplayOrderAboveTheirMeasuredFloor) {
    std::vector<TestImage> frames = PanningFrames(64, 48, 32, kFrames);
    AnimationSettings settings{LossyInfo(64, 48, 32, 1, kJVKLossyLapped)};
    settings.keyFrameInterval = 15;
    settings.group = 3;
    const std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
    ASSERT_FALSE(bytes.empty());

    // Frames 1 and 2 wait for frame 3 and stand before it; the last frame closes as a key frame.
    const std::vector<std::string> tags = StreamTags(bytes);
    ASSERT_EQ(tags.size(), kFrames);
    EXPECT_EQ(tags[0], "ImageFrm");
    EXPECT_EQ(tags[15], "ImageFrm");
    EXPECT_EQ(tags[29], "ImageFrm");

    std::vector<std::uint32_t> indices;
    const std::vector<std::vector<std::uint8_t>> shown = ShownFrames(bytes, 0, &indices);
    ASSERT_EQ(shown.size(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(indices[i], i);
        TestImage decoded(64, 48, 32);
        for (std::size_t p = 0; p < shown[i].size(); ++p) decoded.bytes[p / 3 * 4 + p % 3] = shown[i][p];
        const double psnr = PeakSignalToNoise(decoded, frames[i], 3);
        EXPECT_GE(psnr, kLossyFloors[i] - 0.5) << "frame " << i;
    }

    // After seeks in both directions the frame shown is the one asked for: nearer its own source
    // than its neighbours' (frames decoded while skipping are decoded the fast way).
    for (const std::int32_t prefetch : {0, 6}) {
        VMemoryFile file;
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        JVKAnimation reader;
        ASSERT_EQ(reader.Open(&file, prefetch, 0), nullptr);
        for (const std::uint32_t target : {4u, 2u, 13u, 20u, 7u, 29u, 16u, 1u}) {
            ASSERT_EQ(reader.SeekToFrame(target), 0);
            ASSERT_EQ(reader.GetCurrentFrameIndex(), target);
            TestImage decoded = Shown(reader);
            const double own = PeakSignalToNoise(decoded, frames[target], 3);
            if (target > 0) {
                EXPECT_GT(own, PeakSignalToNoise(decoded, frames[target - 1], 3)) << target;
            }
            if (target + 1 < kFrames) {
                EXPECT_GT(own, PeakSignalToNoise(decoded, frames[target + 1], 3)) << target;
            }
        }
    }

    // The prefetching reader shows the very same pixels.
    std::vector<std::uint32_t> prefetched;
    EXPECT_EQ(ShownFrames(bytes, 6, &prefetched), shown);
    EXPECT_EQ(prefetched, indices);
}

}  // namespace
