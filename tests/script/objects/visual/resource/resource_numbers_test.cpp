// The numbers of a Resource that need no sound: the sound mode chosen by threshold and size, the
// volume curve of an envelope, and the loop point read from a file's "rewind-point" tag.
#include <gtest/gtest.h>

#include <string>

#include "script/objects/visual/resource/rewind_point.h"
#include "script/objects/visual/resource/sound_load_mode.h"
#include "script/objects/visual/resource/volume_envelope.h"

namespace {

struct ModeCase {
    const char* name;
    std::int32_t threshold;
    bool known;
    std::uint32_t samples;
    std::uint64_t fileLength;
    ZUBSoundStream::Mode mode;
};

TEST(SoundLoadMode, FollowsThresholdAndFileSizeAtTheBoundaries) {
    constexpr auto kDecode = ZUBSoundStream::kNotStreaming;
    constexpr auto kCopy = ZUBSoundStream::kStreamMemory;
    constexpr auto kStream = ZUBSoundStream::kStreamFile;
    const std::int32_t d = NormalizeStreamingThreshold(-1);
    const ModeCase cases[] = {
        {"just below the default threshold", d, true, 99999, 1u << 30, kDecode},
        {"at the default threshold", d, true, 100000, 1u << 30, kCopy},
        {"just below four thresholds", d, true, 399999, 1u << 30, kCopy},
        {"four thresholds in a large file", d, true, 400000, 0x40000, kStream},
        {"four thresholds in a file just below 256 KiB", d, true, 400000, 0x3FFFF, kCopy},
        {"threshold 0 copies a short sound", 0, true, 10, 100, kCopy},
        {"threshold 0 copies a long sound", 0, true, 4000000, 1u << 30, kCopy},
        {"no sound information copies", d, false, 0, 1u << 30, kCopy},
        {"a small threshold", 10, true, 9, 100, kDecode},
        {"four times a huge threshold does not wrap", 0x7FFFFFFF, true, 0xFFFFFFFF, 1u << 30, kCopy},
    };
    for (const ModeCase& c : cases) {
        EXPECT_EQ(ChooseSoundMode(c.threshold, c.known, c.samples, c.fileLength), c.mode) << c.name;
    }
    EXPECT_EQ(d, 100000);
    EXPECT_EQ(NormalizeStreamingThreshold(0), 0);
    EXPECT_EQ(NormalizeStreamingThreshold(5), 5);
}

// Seven points: two segments; two more points that no segment uses.
const VFloatPoint kSevenAndTwo[] = {{0.0f, 1.0f}, {0.1f, 0.9f}, {0.2f, 0.8f}, {0.5f, 0.25f}, {0.6f, 0.2f},
                                    {0.8f, 0.1f}, {1.0f, 0.0f}, {9.0f, 9.0f}, {7.0f, 7.0f}};

TEST(VolumeEnvelope, WalksItsSegmentsByProgress) {
    const VFloatPoint start = EvaluateVolumeEnvelope(kSevenAndTwo, 7, 0);
    EXPECT_EQ(start.x, 0.0f);
    EXPECT_EQ(start.y, 1.0f);
    // Half way the first segment ends at its last point, the middle one of the seven.
    const VFloatPoint middle = EvaluateVolumeEnvelope(kSevenAndTwo, 7, kEnvelopeFullProgress / 2);
    EXPECT_EQ(middle.x, 0.5f);
    EXPECT_EQ(middle.y, 0.25f);
    const VFloatPoint end = EvaluateVolumeEnvelope(kSevenAndTwo, 9, kEnvelopeFullProgress);
    EXPECT_EQ(end.x, 1.0f);
    EXPECT_EQ(end.y, 0.0f);
    // A quarter of the way is the first segment's own middle: (P0 + 3 P1 + 3 P2 + P3) / 8.
    const VFloatPoint quarter = EvaluateVolumeEnvelope(kSevenAndTwo, 7, kEnvelopeFullProgress / 4);
    EXPECT_FLOAT_EQ(quarter.x, (0.0f + 0.3f + 0.6f + 0.5f) / 8);
    EXPECT_FLOAT_EQ(quarter.y, (1.0f + 2.7f + 2.4f + 0.25f) / 8);
    // Three quarters lie in the second segment, whatever the unused points are.
    const VFloatPoint late7 = EvaluateVolumeEnvelope(kSevenAndTwo, 7, 3 * kEnvelopeFullProgress / 4);
    const VFloatPoint late9 = EvaluateVolumeEnvelope(kSevenAndTwo, 9, 3 * kEnvelopeFullProgress / 4);
    EXPECT_EQ(late7.x, late9.x);
    EXPECT_FLOAT_EQ(late7.x, (0.5f + 1.8f + 2.4f + 1.0f) / 8);
    EXPECT_EQ(CountEnvelopeSegments(3), 0);
    EXPECT_EQ(CountEnvelopeSegments(4), 1);
    EXPECT_EQ(CountEnvelopeSegments(9), 2);
    EXPECT_EQ(CountEnvelopeSegments(10), 3);
}

TEST(RewindPoint, ReadsTheTagTextAsTheFileMeansIt) {
    const struct {
        std::u16string text;
        std::int32_t point;
    } cases[] = {
        {u"4410", 4410},    {u"  +25\r\n", 25},       {u"-7", -7},           {u"1 2 3", 123},
        {u"12x9", 12},      {u"--3", kNoRewindPoint}, {u"", kNoRewindPoint}, {u"end", kNoRewindPoint},
        {u"4294967296", 0}, {u"+", kNoRewindPoint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRewindPoint(c.text.data(), static_cast<std::int32_t>(c.text.size())), c.point)
            << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
