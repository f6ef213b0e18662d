// The animation reader's sound: an animation written with sound hands its samples back exactly
// through the reader's output, whole and after seeks either way, with and without the prefetch
// thread; without an output that accepts it the frames read as before; damaged blocks are dropped
// without harm to the frames or to the sound before them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation_sound_fixtures.h"

namespace {

class AnimationSound : public ::testing::TestWithParam<std::int32_t> {
protected:
    void SetUp() override {
        samples_ = AnimationSoundSamples();
        bytes_ = WriteAnimationWithSound(samples_);
        ASSERT_FALSE(bytes_.empty());
        file_.Open(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    // The samples from the start of the frame to the end.
    std::vector<std::int16_t> SoundFrom(std::uint32_t frame) const {
        return {samples_.begin() + 2 * kSamplesPerSoundFrame * frame, samples_.end()};
    }
    static void PlayToEnd(JVKAnimation& reader) {
        for (std::uint32_t i = 0; i < 2 * kSoundFrames && !reader.IsAtEnd(); ++i) reader.SeekToNextFrame(0);
    }

    std::vector<std::int16_t> samples_;
    std::vector<std::uint8_t> bytes_;
    VMemoryFile file_;
};

TEST_P(AnimationSound, ReadsBackSampleForSampleWholeAndAfterSeeks) {
    // Forward within a key-frame group, forward across groups, and backward.
    const std::uint32_t seeks[] = {0, 1, 7, 2, 10, 4, 11, 0};
    SoundCollectingReader reader;
    ASSERT_EQ(reader.Open(&file_, GetParam(), 0), nullptr);
    ASSERT_TRUE(reader.IsSoundOpened());
    for (const std::uint32_t frame : seeks) {
        ASSERT_EQ(reader.SeekToFrame(frame), 0);
        ASSERT_EQ(reader.GetCurrentFrameIndex(), frame);
        reader.SeekSoundToCurrentFrame();
        PlayToEnd(reader);
        EXPECT_EQ(reader.Collected(), SoundFrom(frame)) << "from frame " << frame;
    }
}

TEST_P(AnimationSound, NoSoundIsHandedOverUntilAsked) {
    SoundCollectingReader reader;
    ASSERT_EQ(reader.Open(&file_, GetParam(), 0), nullptr);
    PlayToEnd(reader);
    EXPECT_TRUE(reader.Collected().empty());
    EXPECT_EQ(reader.GetCurrentFrameIndex(), kSoundFrames - 1);
}

INSTANTIATE_TEST_SUITE_P(Prefetch, AnimationSound, ::testing::Values(0, -2, 3));

TEST(AnimationSoundOutput, RefusedSoundLeavesTheFramesAsTheyWere) {
    const std::vector<std::uint8_t> bytes = WriteAnimationWithSound(AnimationSoundSamples());
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimation reader;
    ASSERT_EQ(reader.Open(&file, 0, 0), nullptr);
    EXPECT_FALSE(reader.IsSoundOpened());
    reader.SeekSoundToCurrentFrame();
    ASSERT_EQ(reader.SeekToFrame(kSoundFrames - 1), 0);
    EXPECT_EQ(reader.GetCurrentFrameIndex(), kSoundFrames - 1);
}

// The offsets of the block headers of the file's sound records, in order.
std::vector<std::size_t> SoundBlockOffsets(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> offsets;
    const char tag[] = "SoundStm";
    for (std::size_t i = 0; i + 16 + kZUBBlockHeaderSize <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, tag, 8) == 0) offsets.push_back(i + 16);
    return offsets;
}

TEST(AnimationSoundDamage, DamagedBlocksAreDroppedAndTheRestIsUnharmed) {
    const std::vector<std::int16_t> samples = AnimationSoundSamples();
    const std::vector<std::uint8_t> good = WriteAnimationWithSound(samples);
    ASSERT_EQ(SoundBlockOffsets(good).size(), kSoundFrames);
    // Block 4 (within the group of key frame 3) damaged in each way.
    struct Case {
        const char* name;
        void (*damage)(std::uint8_t* header, std::size_t room);
    };
    const Case cases[] = {
        {"a sample count beyond any block", [](std::uint8_t* header, std::size_t) { header[7] = 0x7F; }},
        {"a count that overflows the position",
         [](std::uint8_t* header, std::size_t) { std::memset(header + 4, 0xFF, 4); }},
        {"coded bytes destroyed",
         [](std::uint8_t* header, std::size_t room) { std::memset(header + 8, 0xFF, room); }},
    };
    std::vector<TestImage> frames = NearlyStillFrames(16, 16, kSoundFrames);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        const std::vector<std::size_t> offsets = SoundBlockOffsets(bytes);
        c.damage(bytes.data() + offsets[4], 64);
        for (const std::int32_t prefetch : {0, 3}) {
            VMemoryFile file;
            file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            SoundCollectingReader reader;
            ASSERT_EQ(reader.Open(&file, prefetch, 0), nullptr) << c.name;
            reader.SeekSoundToCurrentFrame();
            for (std::uint32_t i = 0; i < kSoundFrames; ++i) {
                ASSERT_EQ(reader.GetCurrentFrameIndex(), i) << c.name;
                EXPECT_EQ(Shown(reader).Samples(3), frames[i].Samples(3)) << c.name << " frame " << i;
                reader.SeekToNextFrame(0);
            }
            // The blocks before the damaged one come whole.
            const std::vector<std::int16_t> collected = reader.Collected();
            const std::size_t before = 2 * kSamplesPerSoundFrame * 4;
            ASSERT_GE(collected.size(), before) << c.name;
            EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + before, collected.begin())) << c.name;
        }
    }
}

}  // namespace
