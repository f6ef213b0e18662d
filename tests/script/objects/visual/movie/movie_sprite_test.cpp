// The MovieSprite with movies written by the animation writer into a test directory, headless with
// the null sound output: its members from a script, the frames it shows as its image, its sound's
// volume in a group, and a saved game that reopens a movie playing at frame 120, shows that frame
// and plays on.
#include "script/objects/visual/movie/qs_movie_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "platform/clock.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/codec/animation_sound_fixtures.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

// Runs movie sprites through scripts and direct calls against three small movies that the fixture
// writes anew before each test. Opening, seeking and playing put frames into the sprite's image,
// and the tests read a marker byte there to learn which frame arrived. Playing goes on beside the
// test, so a test waits for the play to end, stops it, or accepts a narrow range of frames. The
// save tests write a sprite to a memory file, rewind it, then call Load and CommitAllReference on
// another sprite before checking its state. The frame count stays below 256 so that a marker fits
// its byte.
constexpr std::uint32_t kLongFrames = 130;

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Widens byte by byte, which gives the same path only while it is plain ASCII.
std::u16string Wide(const std::string& path) {
    return std::u16string(path.begin(), path.end());
}

// The marker each test frame carries: frame i has i in the first byte of pixel (3, 4), where the
// sprite's image shows it (its rows top first).
std::int32_t FrameMarker(const ImageBuffer* image) {
    // No image must differ from frame 0, whose marker is 0.
    if (image == nullptr) return -1;
    // Row 4 starts 4 pitches in, and pixel 3 lies 3 * 4 bytes further because the frames have 32
    // bits a pixel.
    return image->pixels[4 * static_cast<std::intptr_t>(image->pitch) + 3 * 4];
}

class MovieSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock stands still: frames are shown one by one, each waiting its own length.
        platform::UseVirtualClock(3000);
        std::vector<TestImage> frames = NearlyStillFrames(16, 16, 12);
        AnimationSettings settings{LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)};
        settings.keyFrameInterval = 4;
        // Twelve frames of 10 ms each; the script test expects this 120 from GetTotalTime.
        settings.totalTime = 12 * 10;
        directory.WriteFile("short.anm", AsText(WriteAnimation(frames, settings)));
        // Frames of a second each, so that a play is still on a frame when the test looks.
        std::vector<TestImage> many = NearlyStillFrames(16, 16, kLongFrames);
        // The settings are reused, so only what differs from the short movie is set again.
        settings.keyFrameInterval = 16;
        settings.totalTime = kLongFrames * 1000;
        directory.WriteFile("long.anm", AsText(WriteAnimation(many, settings)));
        directory.WriteFile("sound.anm", AsText(WriteAnimationWithSound(AnimationSoundSamples())));
    }
    void TearDown() override {
        // Group volumes live outside the fixture: the 0.5 that the volume test gives to group 2
        // would otherwise carry over into later tests.
        ResetGroupVolumes();
        platform::UseRealClock();
    }
    std::u16string PathOf(const char* name) const { return Wide(directory.Join(name)); }

    TempDirectory directory;
    VQSContext context;
};

}  // namespace

// In the script, 0 from a movie call means done and 1 means refused. The first play loops so that
// it cannot end by itself before the second PlayMovie and the playing checks. Each failed step
// returns its own text, which the final expectation prints.
TEST_F(MovieSpriteTest, AScriptOpensPlaysLoopsSeeksStopsAndClosesAsTheStatesAllow) {
    const std::u16string path = PathOf("short.anm");
    const script_harness::RunResult run = script_harness::RunSource(
        u"DeclareType MovieSprite\n"
        u"Function main(Array args)\n"
        u"  MovieSprite movie\n"
        u"  If movie.PlayMovie() != 1\n    Return \"closed: no play\"\n  EndIf\n"
        u"  If movie.OpenMovie(args[0] + \".missing\") != 1\n    Return \"a missing file gives 1\"\n  EndIf\n"
        u"  If movie.OpenMovie(args[0]) != 0\n    Return \"opens\"\n  EndIf\n"
        u"  If movie.GetTotalFrame() != 12 || movie.GetTotalTime() != 120\n    Return \"totals\"\n  EndIf\n"
        u"  If movie.PlayMovie(2) != 0\n    Return \"loops\"\n  EndIf\n"
        u"  If movie.PlayMovie() != 1\n    Return \"twice: 1\"\n  EndIf\n"
        u"  If movie.IsMoviePlaying() != -1 || movie.IsPlaying() != -1\n    Return \"playing\"\n  EndIf\n"
        u"  If movie.SeekFrame(10) != 0\n    Return \"seeks\"\n  EndIf\n"
        u"  If movie.IsMoviePlaying() != 0 || movie.GetCurrentFrame() != 10\n    Return \"a seek stops\"\n  "
        u"EndIf\n"
        u"  If movie.PlayMovie() != 0\n    Return \"plays from the seek\"\n  EndIf\n"
        u"  movie.StopMovie()\n"
        u"  If movie.IsMoviePlaying() != 0\n    Return \"stopped\"\n  EndIf\n"
        u"  If movie.CloseMovie() != 0 || movie.GetTotalFrame() != 0\n    Return \"closed\"\n  EndIf\n"
        u"  If movie.PlayMovie() != 1\n    Return \"closed again: no play\"\n  EndIf\n"
        u"  Return 0\n"
        u"EndFunc\n",
        {path.c_str()});
    EXPECT_TRUE(run.IsInteger(0)) << run.error << run.Describe();
}

// A null return means the name was found and its number written; otherwise the return is the error
// text. The movie sprite's own members take 0 to 8 and the inherited ones follow from 9, so a new
// own member shifts every inherited number.
TEST_F(MovieSpriteTest, MembersComeBeforeTheSpritesAndUnknownNamesGetTheMovieSpritesText) {
    VQSMovieSprite movie;
    // Starts at -1 so that the 0 expected for OpenMovie can only come from the call.
    std::int32_t number = -1;
    ASSERT_EQ(movie.GetMemberFunctionIndex(&context, &number, u"OpenMovie"), nullptr);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(movie.GetMemberFunctionIndex(&context, &number, u"GetTotalTime"), nullptr);
    EXPECT_EQ(number, 8);
    // The Resource's first member comes right after the own ones.
    ASSERT_EQ(movie.GetMemberFunctionIndex(&context, &number, u"LoadImage"), nullptr);
    EXPECT_EQ(number, 9);
    // Names are case-sensitive: "OpenMovie" was found above, "openmovie" is not.
    EXPECT_STREQ(movie.GetMemberFunctionIndex(&context, &number, u"openmovie"),
                 "定義されていない MovieSprite 型のメンバ関数を呼び出しています。");
    EXPECT_EQ(movie.QueryType(u"MovieSprite"), &movie);
    EXPECT_EQ(movie.QueryType(u"Sprite"), &movie);
}

TEST_F(MovieSpriteTest, TheSpriteShowsTheFrameThePlayerReachedAsItsOwnImage) {
    VQSMovieSprite movie;
    ASSERT_EQ(movie.OpenMovie(PathOf("short.anm").c_str(), nullptr), 0);
    EXPECT_EQ(FrameMarker(movie.GetImage()), 0);
    ASSERT_EQ(movie.SeekFrame(7), 0);
    EXPECT_EQ(FrameMarker(movie.GetImage()), 7);
    // Without the loop flag the play runs from frame 7 to the end, so the wait below finishes and
    // the last of the 12 frames, 11, stays as the image.
    ASSERT_EQ(movie.PlayMovie(0, -1), 0);
    while (movie.IsMoviePlaying()) platform::Sleep(2);
    EXPECT_EQ(FrameMarker(movie.GetImage()), 11);
    EXPECT_EQ(std::u16string(movie.GetMovieName().GetText()), PathOf("short.anm"));
    movie.CloseMovie();
    EXPECT_EQ(movie.GetImage(), nullptr);
    EXPECT_TRUE(movie.GetMovieName().IsEmpty());
}

// The rows depend on their order: the second passes -1 and must still find group 2 from the first.
// Group 1 has no volume set here, so the last row comes through unscaled.
TEST_F(MovieSpriteTest, TheSoundsVolumeIsTheStoredVolumeTimesItsGroups) {
    SetGroupVolume(2, 0.5f);
    VQSMovieSprite movie;
    ASSERT_EQ(movie.OpenMovie(PathOf("sound.anm").c_str(), nullptr), 0);
    // GetMovie gives only const access, while the test needs the player itself to reach its sound
    // device and stream.
    VQSMoviePlayer& player = const_cast<VQSMovie&>(movie.GetMovie()).GetPlayer();
    ASSERT_NE(player.GetSoundDevice(), nullptr);
    float volumes[2] = {};
    struct Case {
        std::int32_t group;  // given to PlayMovie
        float left, right;
        std::int32_t keptGroup;
        float expectLeft, expectRight;
    };
    const Case cases[] = {
        {2, 1.0f, 0.5f, 2, 0.5f, 0.25f},
        {-1, 0.8f, 0.8f, 2, 0.4f, 0.4f},  // -1 keeps the group
        {1, 0.8f, 0.4f, 1, 0.8f, 0.4f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(movie.PlayMovie(0, c.group), 0);
        movie.SetChannelVolume(c.left, c.right);
        EXPECT_EQ(movie.GetSoundGroup(), c.keptGroup);
        // Reads what the device was really given: with group 2 at 0.5, the first row's 1.0 and 0.5
        // arrive as 0.5 and 0.25.
        player.GetSoundDevice()->GetStreamVolume(player.GetSoundStream(), volumes);
        EXPECT_FLOAT_EQ(volumes[0], c.expectLeft);
        EXPECT_FLOAT_EQ(volumes[1], c.expectRight);
        EXPECT_TRUE(movie.IsSoundPlaying());
        // PlayMovie refuses while a movie is playing, so without this stop the next row's ASSERT
        // would fail.
        movie.StopMovie();
        EXPECT_FALSE(movie.IsSoundPlaying());
    }
}

TEST_F(MovieSpriteTest, ASavedGameReopensAMoviePlayingAtFrame120ShowsThatFrameAndPlaysOn) {
    VMemoryFile record;
    record.Create(0);
    {
        VQSMovieSprite movie;
        ASSERT_EQ(movie.OpenMovie(PathOf("long.anm").c_str(), nullptr), 0);
        // A play shows its first frame at once and waits on the next: from 119 it rests on 120.
        ASSERT_EQ(movie.SeekFrame(119), 0);
        ASSERT_EQ(movie.PlayMovie(0, -1), 0);
        while (movie.GetMovie().GetCurrentFrame() != 120u) platform::Sleep(1);
        ASSERT_TRUE(movie.IsMoviePlaying());
        // Saved while the player is still running, so that the record holds a playing movie; the
        // sprite is then destroyed before the record is loaded.
        ASSERT_EQ(movie.Save(&record, &context), nullptr);
    }
    // Saving left the position at the end of the record, and Load reads from the current one.
    record.Seek(0, kSeekBegin);
    VQSMovieSprite loaded;
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    EXPECT_TRUE(loaded.IsMoviePlaying());
    // The play shows frame 120 and goes on at once to 121, which waits its second.
    EXPECT_GE(loaded.GetMovie().GetCurrentFrame(), 120u);
    EXPECT_LE(loaded.GetMovie().GetCurrentFrame(), 121u);
    // Ends the play before the image is read, so that the marker can no longer change between the
    // two checks below.
    loaded.StopMovie();
    EXPECT_GE(FrameMarker(loaded.GetImage()), 120);
    EXPECT_LE(FrameMarker(loaded.GetImage()), 122);
    EXPECT_EQ(loaded.GetMovie().GetState(), VQSMovie::kOpen);

    // A stopped movie comes back stopped on its frame; a closed one stays closed.
    VMemoryFile stopped;
    stopped.Create(0);
    // 37 is not a multiple of the key frame interval of 16, so coming back to it takes more than
    // landing on a regular key frame.
    ASSERT_EQ(loaded.SeekFrame(37), 0);
    ASSERT_EQ(loaded.Save(&stopped, &context), nullptr);
    stopped.Seek(0, kSeekBegin);
    VQSMovieSprite again;
    ASSERT_EQ(again.Load(&stopped, &context), nullptr);
    ASSERT_EQ(again.CommitAllReference(&context), nullptr);
    EXPECT_FALSE(again.IsMoviePlaying());
    EXPECT_EQ(FrameMarker(again.GetImage()), 37);

    VMemoryFile closed;
    closed.Create(0);
    VQSMovieSprite none;
    ASSERT_EQ(none.Save(&closed, &context), nullptr);
    closed.Seek(0, kSeekBegin);
    // The target still has the long movie open at frame 37, so loading the closed record must also
    // close what was there.
    ASSERT_EQ(again.Load(&closed, &context), nullptr);
    ASSERT_EQ(again.CommitAllReference(&context), nullptr);
    EXPECT_EQ(again.GetMovie().GetState(), VQSMovie::kClosed);
}

TEST_F(MovieSpriteTest, ARecordCutShortIsRefusedAndAMovieThatNoLongerOpensLeavesNone) {
    VQSMovieSprite movie;
    ASSERT_EQ(movie.OpenMovie(PathOf("short.anm").c_str(), nullptr), 0);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(movie.Save(&record, &context), nullptr);
    // The record is copied out so that the same bytes can be opened twice, once cut short and once
    // whole.
    std::vector<std::uint8_t> bytes(record.GetLength());
    record.Seek(0, kSeekBegin);
    record.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VMemoryFile cut;
    // Two bytes short is enough: Load must report an error instead of accepting a partial record.
    cut.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 2));
    VQSMovieSprite loaded;
    EXPECT_NE(loaded.Load(&cut, &context), nullptr);

    movie.CloseMovie();
    // The record still names this path, but the file there no longer holds a movie. Later tests
    // are not affected, since SetUp writes it again.
    directory.WriteFile("short.anm", "not a movie");
    VMemoryFile whole;
    whole.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The sprite that refused the cut record is used again, so a failed Load must leave it able to
    // load a whole one.
    ASSERT_EQ(loaded.Load(&whole, &context), nullptr);
    // A movie that cannot be reopened is not an error for the saved game: both calls return null
    // and the sprite just ends up closed.
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    EXPECT_EQ(loaded.GetMovie().GetState(), VQSMovie::kClosed);
}
