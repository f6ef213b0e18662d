// The animation image object: frames, sequence, times and tags saved and loaded back; sequences
// from damaged files bounded; reference images confined to the animation's own directory; saving
// through a temporary file that leaves the old file whole when the save fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/animation/animation_writer.h"
#include "codec/file/difference_image.h"
#include "codec/tag/tag_list.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "graphics/animation/vzr_animation.h"
#include "tests/support/temp_directory.h"

namespace {

// Neighbouring seeds shift the whole pattern by 0x2F1B3, far more than the largest step inside one
// default image (19 * 7 + 11 * 13 = 276), so frames mixed up or shown in the wrong order compare
// as different.
ImageBuffer* PatternImage(std::uint32_t seed, std::int32_t width = 20, std::int32_t height = 12) {
    ImageBuffer* image = ImageCreateBuffer(1, width, height, 32, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            ImageSetPixel(image, x, y,
                          (seed * 0x2F1B3u + static_cast<std::uint32_t>(x * 7 + y * 13)) & 0xFFFFFF);
    return image;
}

// The top byte is masked off, so comparisons look at colour only and ignore whatever a save or
// load leaves in it.
std::vector<std::uint32_t> Pixels(const ImageBufferInfo* image) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < image->height; ++y)
        for (std::int32_t x = 0; x < image->width; ++x)
            pixels.push_back(ImageGetPixel(image, x, y) & 0xFFFFFF);
    return pixels;
}

std::vector<std::uint8_t> Bytes(VMemoryFile& file) {
    std::vector<std::uint8_t> bytes(file.GetLength());
    // Saving leaves the position behind the written data, so the read has to start again from the
    // beginning.
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// An animation of `count` pattern frames saved into memory.
std::vector<std::uint8_t> SavedAnimation(VZRAnimation& animation, std::uint32_t count) {
    // Frame 0 enters as the animation's image and the others are appended, so the pattern seed
    // equals the frame index. The animation stays filled, and callers can go on to save it again.
    animation.CopyImage(PatternImage(0), 0);
    for (std::uint32_t i = 1; i < count; ++i) animation.AddFrameImage(PatternImage(i));
    VMemoryFile file;
    file.Create(1u << 16);
    EXPECT_EQ(animation.SaveJVKAnimation(&file, 1, 0, nullptr), nullptr);
    return Bytes(file);
}

// An animation file written straight through the writer, with the sequence given.
std::vector<std::uint8_t> FileWithSequence(const std::vector<JVKSequenceEntry>& sequence,
                                           std::uint32_t frames, const std::u16string& description = u"") {
    // Going through the writer lets a test store sequences as raw entries, oversized ones
    // included. The order of calls is that of the file: image info, description and sequence
    // belong between BeginFileHeader and EndFileHeader, and frames between BeginStream and
    // EndStream.
    VMemoryFile file;
    file.Create(1u << 16);
    JVKAnimationWriter writer;
    writer.Open(&file, kJVKDescriptorAnimation);
    writer.BeginFileHeader(0, 0, 1);
    ImageBuffer* first = PatternImage(0);
    writer.WriteImageInfo(MakeSavedImageInfo(*first, 1, 0, false, 0));
    // The length is given in bytes, two for each UTF-16 unit.
    if (!description.empty())
        writer.WriteDescription(description.data(), static_cast<std::uint32_t>(description.size() * 2));
    if (!sequence.empty()) writer.WriteSequence(sequence.data(), static_cast<std::uint32_t>(sequence.size()));
    writer.EndFileHeader();
    writer.BeginStream();
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Frame 0 reuses the image that described the file in the header; it is released in this
        // loop like the others.
        ImageBuffer* frame = i == 0 ? first : PatternImage(i);
        EXPECT_EQ(WriteSavedFrame(&writer, frame, 0), nullptr);
        ImageRelease(frame);
    }
    writer.EndStream(900);
    writer.Close();
    return Bytes(file);
}

TEST(VZRAnimation, SavedFramesSequenceTimeAndTagsComeBack) {
    VZRAnimation saved;
    saved.CopyImage(PatternImage(0), 0);
    for (std::uint32_t i = 1; i < 4; ++i) saved.AddFrameImage(PatternImage(i));
    // Eight steps over four images, with repeats and out of order, so a step number and an image
    // index cannot be confused unnoticed. With a total of 800 each step lasts 100.
    saved.SetFrameSequence({0, 0, 1, 3, 3, 3, 2, 0});
    saved.SetTotalTime(800);
    saved.SetHotSpot(5, -3);
    saved.SetResolution(96);
    VMemoryFile file;
    file.Create(1u << 16);
    ASSERT_EQ(saved.SaveJVKAnimation(&file, 1, 0, nullptr), nullptr);
    const std::vector<std::uint8_t> bytes = Bytes(file);

    VMemoryFile input;
    input.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VZRAnimation loaded;
    ASSERT_EQ(loaded.LoadJVKAnimation(&input, nullptr, 0), nullptr);
    ASSERT_EQ(loaded.GetFrameImageCount(), 4u);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Pixels(loaded.GetFrameImage(i)), Pixels(saved.GetFrameImage(i))) << "frame " << i;
    EXPECT_EQ(loaded.GetFrameSequence(), saved.GetFrameSequence());
    EXPECT_EQ(loaded.GetTotalTime(), 800u);
    EXPECT_EQ(loaded.GetHotSpotX(), 5);
    EXPECT_EQ(loaded.GetHotSpotY(), -3);
    EXPECT_EQ(loaded.GetResolution(), 96);
    // The current image is the frame itself and not a copy, which is why its ownership reads as
    // borrowed.
    EXPECT_EQ(loaded.GetImage(), loaded.GetFrameImage(0));
    EXPECT_EQ(loaded.GetOwnership(), kVZRImageBorrowed);

    // Steps wrap around the sequence; times scale with its length.
    EXPECT_EQ(loaded.GetFrameImageIndex(8), 0u);
    // Step 11 wraps to 11 - 8 = 3, which shows image 3. Time 400 of 800 falls on step 400 * 8 /
    // 800 = 4, and step 2 begins at 200.
    EXPECT_EQ(loaded.GetFrameImageIndex(11), 3u);
    EXPECT_EQ(loaded.GetFrameAtTime(400), 4u);
    EXPECT_EQ(loaded.GetTimeOfFrame(2), 200u);
    ASSERT_EQ(loaded.SetCurrentFrame(3), 0);
    EXPECT_EQ(loaded.GetImage(), loaded.GetFrameImage(3));
    // A total time of zero leaves nothing to divide by, so any time must map to step 0.
    loaded.SetTotalTime(0);
    EXPECT_EQ(loaded.GetFrameAtTime(400), 0u);
}

TEST(VZRAnimation, SequencesFromFilesAreBounded) {
    struct Case {
        const char* name;
        std::vector<JVKSequenceEntry> entries;
        std::vector<std::uint32_t> expected;
    };
    // An entry is an image index and a repeat count, so {1, 2} expands to 1, 1. In the last case
    // the counts add up to 2^32 + 4, which a 32-bit sum would wrap to 4 and take for a short
    // sequence; image 9 also lies beyond the three frames and becomes 0.
    const Case cases[] = {
        {"an image beyond the frames shows frame 0", {{1, 2}, {7, 1}, {2, 1}}, {1, 1, 0, 2}},
        {"no sequence: every frame once", {}, {0, 1, 2}},
        {"as many steps as allowed", {{1, kMaxSequenceSteps - 1}, {2, 1}}, {}},
        {"more steps than allowed: each entry once", {{1, kMaxSequenceSteps}, {2, 1}}, {1, 2}},
        {"steps that overflow 32 bits: each entry once", {{1, 0xFFFFFFFF}, {2, 2}, {9, 3}}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FileWithSequence(c.entries, 3);
        VMemoryFile input;
        input.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        VZRAnimation loaded;
        ASSERT_EQ(loaded.LoadJVKAnimation(&input, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(loaded.GetFrameImageCount(), 3u) << c.name;
        // An empty expectation stands for a sequence of full permitted length, too long to list,
        // so only its size is checked.
        if (c.expected.empty()) {
            EXPECT_EQ(loaded.GetFrameSequence().size(), kMaxSequenceSteps) << c.name;
        } else {
            EXPECT_EQ(loaded.GetFrameSequence(), c.expected) << c.name;
        }
    }
}

// The same base image is saved both beside the animation in "sub" and one level above. A refused
// name such as "../base.jvk" therefore points at a file that exists, and following it would
// visibly change the frame.
TEST(VZRAnimation, ReferenceFilesStayInTheAnimationsDirectory) {
    TempDirectory directory;
    directory.MakeDirectory("sub");
    ImageBuffer* base = PatternImage(40);
    {
        VZRImage image;
        image.CopyImage(base, 0);
        ASSERT_EQ(image.SaveJVKImageFile(directory.Join("base.jvk").c_str(), 1, 0, nullptr), nullptr);
        ASSERT_EQ(image.SaveJVKImageFile(directory.Join("sub/base.jvk").c_str(), 1, 0, nullptr), nullptr);
    }
    struct Case {
        std::u16string name;
        bool applied;
    };
    // Characters are widened one by one, which keeps the path intact as long as it is ASCII.
    const std::u16string absolute =
        std::u16string(directory.Path().begin(), directory.Path().end()) + u"/base.jvk";
    // No directory "x" is created, so "./x/../base.jvk" can only succeed if the dots are resolved
    // in the name before the file is opened.
    const Case cases[] = {
        {u"base.jvk", true},          {u"./x/../base.jvk", true}, {u"../base.jvk", false},
        {u"x/../../base.jvk", false}, {absolute, false},          {u"C:\\base.jvk", false},
    };
    for (const Case& c : cases) {
        JVKTagList tags;
        tags.AddTag(kTagReferenceFile, c.name.c_str());
        // The reference travels as tag text inside the file's description, so the tag list is
        // formatted first and its text handed to the writer.
        VWideString text;
        tags.FormatText(&text);
        const std::vector<std::uint8_t> bytes = FileWithSequence(
            {}, 2, std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength())));
        const std::string path = directory.Join("sub/anim.jvk");
        directory.WriteFile("sub/anim.jvk", std::string(bytes.begin(), bytes.end()));
        // The load call receives no path, so the animation's directory can only come from the
        // opened file; a memory file would not do here.
        VRawFile file;
        ASSERT_EQ(file.Open(path.c_str(), kFileRead), 0);
        VZRAnimation loaded;
        // A refused reference does not fail the load: the frames still arrive, just without the
        // base added.
        ASSERT_EQ(loaded.LoadJVKAnimation(&file, nullptr, 0), nullptr);
        ImageBuffer* plain = PatternImage(1);
        std::vector<std::uint32_t> expected = Pixels(plain);
        if (c.applied) {
            // The addition changes the image in place, so the expected pixels are taken again
            // afterwards.
            AddDifferenceImage(plain, base);
            expected = Pixels(plain);
        }
        EXPECT_EQ(Pixels(loaded.GetFrameImage(1)), expected) << std::string(c.name.begin(), c.name.end());
        ImageRelease(plain);
    }
    ImageRelease(base);
}

TEST(VZRAnimation, AFailedSaveLeavesTheOldFileWhole) {
    TempDirectory directory;
    const std::string path = directory.Join("anim.jvk");
    VZRAnimation animation;
    // These bytes come from a save into memory with the same arguments, so they also show that
    // saving to a path writes identical content.
    const std::vector<std::uint8_t> first = SavedAnimation(animation, 3);
    ASSERT_EQ(animation.SaveJVKAnimationFile(path.c_str(), 1, 0, nullptr), nullptr);
    EXPECT_EQ(directory.ReadFile("anim.jvk"), std::string(first.begin(), first.end()));

    // A missing frame image stops the save after some frames were written.
    animation.InsertFrameImage(2, nullptr);
    // The frames are now 0, 1, none, 2, so the save fails partway. The old file must still match
    // byte for byte, and the temporary file beside it must be gone.
    EXPECT_NE(animation.SaveJVKAnimationFile(path.c_str(), 1, 0, nullptr), nullptr);
    EXPECT_EQ(directory.ReadFile("anim.jvk"), std::string(first.begin(), first.end()));
    EXPECT_FALSE(directory.Exists("anim.jvk.saving"));

    // A still image saved over it replaces it whole.
    VZRImage image;
    image.CopyImage(PatternImage(9), 0);
    ASSERT_EQ(image.SaveJVKImageFile(path.c_str(), 0, 0, nullptr), nullptr);
    VRawFile file;
    ASSERT_EQ(file.Open(path.c_str(), kFileRead), 0);
    VZRImage loaded;
    // Loading through the still image class shows that nothing of the animation is left in the way
    // of the new content.
    ASSERT_EQ(loaded.LoadJVKImage(&file, nullptr, 0), nullptr);
    EXPECT_EQ(Pixels(loaded.GetImage()), Pixels(image.GetImage()));
}

TEST(VZRImage, SavedHeightKeepsTheRowOrderAsked) {
    for (const std::uint32_t flags : {0u, 1u}) {
        VZRImage image;
        ImageBuffer* buffer = image.CopyImage(PatternImage(3), 0);
        const std::vector<std::uint32_t> before = Pixels(buffer);
        const std::int32_t pitch = buffer->pitch;
        VMemoryFile file;
        file.Create(1u << 14);
        ASSERT_EQ(image.SaveJVKImage(&file, 0, flags, nullptr), nullptr);
        // Choosing a row order must not disturb the caller's buffer: both its pixels and its pitch
        // have to be the same after the save.
        EXPECT_EQ(Pixels(buffer), before);
        EXPECT_EQ(buffer->pitch, pitch);
        const std::vector<std::uint8_t> bytes = Bytes(file);
        VMemoryFile input;
        input.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        JVKFile jvk;
        ASSERT_EQ(jvk.Open(&input, kJVKOpenHeader), nullptr);
        // The sign of the stored height carries the row order: flag 1 stores the 12 rows as -12,
        // flag 0 as 12.
        EXPECT_EQ(jvk.imageInfo.height, flags != 0 ? -12 : 12);
    }
}

}  // namespace
