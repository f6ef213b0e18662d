// Loading a Resource: images of every kind the media loader reads, sounds of both codings in the
// mode their size asks for, MIDI music, and files that are none of these; each described by
// GetInfo.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/media/media_loader.h"
#include "script/objects/visual/resource/sound_load_mode.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "sound/midi/midi_music.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"
#include "tests/sound/midi_test_support.h"

namespace {

using resource_test::FileWith;
using resource_test::IntegerMembers;
using resource_test::TypeName;

// Width and height differ, so swapping them would show. An odd width also makes rows need padding
// at depths such as 24 bits.
constexpr std::int32_t kWidth = 5;
constexpr std::int32_t kHeight = 3;

// The 5 × 3 picture written in one kind of file.
std::vector<std::uint8_t> ImageFile(const std::function<bool(VZRMediaLoader&, TZKFileObject*)>& write) {
    VZRMediaLoader picture;
    ImageBuffer* image = picture.CreateImage(1, kWidth, kHeight, 32, 0);
    EXPECT_NE(image, nullptr);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        // Rows are found through the pitch, because a row may take more bytes than its pixels
        // need.
        auto* row = reinterpret_cast<std::uint32_t*>(image->pixels + y * image->pitch);
        // The sum is at most 4 * 40 + 2 * 9 = 178, so it stays within the low byte and leaves the
        // full top byte alone. No two pixels get the same value.
        for (std::int32_t x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 40 + y * 9);
    }
    VMemoryFile out;
    out.Create(0);
    EXPECT_TRUE(write(picture, &out));
    std::vector<std::uint8_t> bytes(out.GetLength());
    // Writing leaves the position at the end of the data, so it goes back to the start before the
    // read.
    out.Seek(0, kSeekBegin);
    out.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

TEST(ResourceLoad, ImagesOfEveryKindAnswerTheirImageInfo) {
    // The writers report success in different ways, some with a null pointer and some with 0. Each
    // lambda turns its own convention into a bool for ImageFile.
    const struct {
        const char* kind;
        std::function<bool(VZRMediaLoader&, TZKFileObject*)> write;
    } kinds[] = {
        {"own",
         [](VZRMediaLoader& p, TZKFileObject* f) { return p.SaveJVKAnimation(f, 1, 0, nullptr) == nullptr; }},
        {"bmp", [](VZRMediaLoader& p, TZKFileObject* f) { return p.WriteBMP(f) == 0; }},
        {"psd", [](VZRMediaLoader& p, TZKFileObject* f) { return p.SavePSD(f) == nullptr; }},
        {"png",
         [](VZRMediaLoader& p, TZKFileObject* f) { return p.SaveForeignStream(f, u"image/png") == 0; }},
        {"jpeg",
         [](VZRMediaLoader& p, TZKFileObject* f) { return p.SaveForeignStream(f, u"image/jpeg") == 0; }},

    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        auto file = FileWith(ImageFile(kind.write));
        VQSResource resource;
        // The call is the same for every kind and is not told which one it gets; the loader has to
        // find that out from the bytes.
        ASSERT_EQ(resource.LoadImageFromFile(file.get()), 0);
        EXPECT_EQ(resource.GetKind(), VQSResource::kImage);
        // The caller owns the object that MakeInfo returns.
        std::unique_ptr<VQSObject> info(resource.MakeInfo());
        EXPECT_EQ(TypeName(info.get()), u"ImageInfo");
        auto members = IntegerMembers(info.get());
        // The size is checked before the lookups, because operator[] adds a missing name with the
        // value 0, which would pass the hot spot checks unnoticed.
        EXPECT_EQ(members.size(), 8u);
        EXPECT_EQ(members[u"nImageWidth"], kWidth);
        EXPECT_EQ(members[u"nImageHeight"], kHeight);
        EXPECT_EQ(members[u"nFrameCount"], 1);
        EXPECT_EQ(members[u"xHotSpot"], 0);
        EXPECT_EQ(members[u"yHotSpot"], 0);
        // One frame of at least whole rows of the reported depth.
        const std::int64_t stride = (kWidth * members[u"nBitsPerPixel"] + 31) / 32 * 4;
        // The depth is the loader's choice, so this is a lower bound. At 24 bits a row is (5 * 24
        // + 31) / 32 * 4 = 16 bytes and the picture 48; at 32 bits they are 20 and 60.
        EXPECT_GE(members[u"nResourceBytes"], stride * kHeight);
    }
}

TEST(ResourceLoad, AGifPictureAnswersItsImageInfo) {
    // The smallest GIF: one pixel of a two-colour table.
    const Bytes gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                       0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                       0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                       0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    auto file = FileWith(gif);
    VQSResource resource;
    ASSERT_EQ(resource.LoadImageFromFile(file.get()), 0);
    // The temporary owner lives until the end of the statement, so the info object still exists
    // while its members are read.
    auto members = IntegerMembers(std::unique_ptr<VQSObject>(resource.MakeInfo()).get());
    EXPECT_EQ(members[u"nImageWidth"], 1);
    EXPECT_EQ(members[u"nImageHeight"], 1);
    EXPECT_EQ(members[u"nFrameCount"], 1);
}

TEST(ResourceLoad, WaveSoundsAnswerTheirSoundInfo) {
    auto file = FileWith(resource_test::WaveBytes(1000, 2, 11025));
    VQSResource resource;
    ASSERT_EQ(resource.LoadSoundFromFile(file.get(), -1), 0);
    EXPECT_EQ(resource.GetKind(), VQSResource::kSound);
    // The -1 passed to the load is not kept as it is: the resource reports the default threshold
    // in its place.
    EXPECT_EQ(resource.GetStreamingThreshold(), kDefaultStreamingThreshold);
    std::unique_ptr<VQSObject> info(resource.MakeInfo());
    EXPECT_EQ(TypeName(info.get()), u"SoundInfo");
    // A sample here spans both channels: 1000 samples * 2 channels * 2 bytes = 4000 bytes. The
    // whole map is compared, so an extra member fails the test too.
    const std::map<std::u16string, std::int64_t> expected = {
        {u"nSamplesPerSec", 11025}, {u"nChannelCount", 2},   {u"nBitsPerSample", 16},
        {u"nResourceBytes", 4000},  {u"nSampleCount", 1000}, {u"nRewoundPosition", 0}};
    EXPECT_EQ(IntegerMembers(info.get()), expected);
}

TEST(ResourceLoad, CodedSoundsTakeTheModeTheirSizeAsksFor) {
    const Bytes coded = resource_test::CodedSoundBytes(1000, u"#rewind-point\r\n300\r\n");
    Bytes large = coded;
    // The added zero bytes change the length of the file but not the 1000 samples it declares, so
    // the last two cases below differ in file size alone.
    large.resize(kSmallSoundFileBytes);
    // The sound has 1000 samples. Below a threshold of 1001 it is decoded, and at 1000 it streams
    // from memory. With 250 it reaches four thresholds exactly, 4 * 250 = 1000, and then the file
    // size decides between memory and file. Threshold 0 streams from memory.
    const struct {
        const char* name;
        const Bytes* bytes;
        std::int32_t threshold;
        ZUBSoundStream::Mode mode;
    } cases[] = {
        {"shorter than the threshold", &coded, 1001, ZUBSoundStream::kNotStreaming},
        {"at the threshold", &coded, 1000, ZUBSoundStream::kStreamMemory},
        {"threshold 0", &coded, 0, ZUBSoundStream::kStreamMemory},
        {"long in a small file", &coded, 250, ZUBSoundStream::kStreamMemory},
        {"long in a file of 256 KiB", &large, 250, ZUBSoundStream::kStreamFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = FileWith(*c.bytes);
        VQSResource resource;
        ASSERT_EQ(resource.LoadSoundFromFile(file.get(), c.threshold), 0);
        // The cast gives null when the held object is of another class, so this also checks that
        // coded sounds are held as a stream in every mode.
        auto* stream = TZKDynamicCast<ZUBSoundStream>(resource.GetHeldObject(), "ZUBSoundStream");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetMode(), c.mode);
        // A streaming sound holds no data: its count comes from the file's sound information.
        auto members = IntegerMembers(std::unique_ptr<VQSObject>(resource.MakeInfo()).get());
        EXPECT_EQ(members[u"nSampleCount"], 1000);
        // The 300 comes from the "#rewind-point" text put into the file above, and must be found
        // in all three modes.
        EXPECT_EQ(members[u"nRewoundPosition"], 300);
        EXPECT_EQ(members[u"nSamplesPerSec"], 8000);
    }
}

TEST(ResourceLoad, NothingHeldAndMidiAnswerAnImageInfoOfZeros) {
    VQSResource empty;
    std::unique_ptr<VQSObject> info(empty.MakeInfo());
    EXPECT_EQ(TypeName(info.get()), u"ImageInfo");
    const auto members = IntegerMembers(info.get());
    // The count comes first, since the loop below would pass on an empty map without checking
    // anything.
    EXPECT_EQ(members.size(), 8u);
    for (const auto& [name, value] : members) EXPECT_EQ(value, 0) << std::string(name.begin(), name.end());

    // One track with a single note, switched on at 0 and off 96 ticks later.
    const MidiBytes midi =
        MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).End()});
    auto file = FileWith(midi);
    VQSResource music;
    ASSERT_EQ(music.LoadMidiFromFile(file.get()), 0);
    EXPECT_EQ(music.GetKind(), VQSResource::kMidi);
    std::unique_ptr<VQSObject> midiInfo(music.MakeInfo());
    EXPECT_EQ(TypeName(midiInfo.get()), u"ImageInfo");
    // The music is loaded and its kind is known, yet its info equals that of the empty resource,
    // member for member.
    EXPECT_EQ(IntegerMembers(midiInfo.get()), members);
}

TEST(ResourceLoad, FilesOfNoKnownKindLeaveTheResourceEmpty) {
    Bytes junk = {'n', 'o', 't', ' ', 'm', 'e', 'd', 'i', 'a', 0, 1, 2, 3};
    Bytes truncatedWave = resource_test::WaveBytes(100);
    // In the usual layout of a wave file, 30 bytes end inside the format chunk, so the file starts
    // like a sound but has neither a whole format nor any samples.
    truncatedWave.resize(30);
    for (const Bytes* bytes : {&junk, &truncatedWave}) {
        auto file = FileWith(*bytes);
        VQSResource resource;
        EXPECT_EQ(resource.LoadImageFromFile(file.get()), 1);
        // A refused load may have moved the position. Going back to the start makes each loader
        // judge the content and not the end of the file.
        file->Seek(0, kSeekBegin);
        EXPECT_EQ(resource.LoadSoundFromFile(file.get(), -1), 1);
        file->Seek(0, kSeekBegin);
        EXPECT_EQ(resource.LoadMidiFromFile(file.get()), 1);
        // The same resource went through three refusals, so none of them may leave a kind or an
        // object behind.
        EXPECT_EQ(resource.GetKind(), VQSResource::kNothingOwned);
        EXPECT_EQ(resource.GetHeldObject(), nullptr);
    }
    // A path that does not open is refused, and the path is not kept.
    VQSResource resource;
    EXPECT_EQ(resource.LoadImageFile(u"/nonexistent/picture.bmp", nullptr), 1);
    EXPECT_TRUE(resource.GetFileName().IsEmpty());
}

}  // namespace
