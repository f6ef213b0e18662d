// The MovieSprite in a headless window's tree: frames played into the sprite show in the window
// through the tree, and frames played straight into the window land at the sprite's place
// without becoming its image; both ways show the picture the right way up.
#include <gtest/gtest.h>

#include <string>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window_messages.h"
#include "script/objects/visual/movie/qs_movie_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/codec/animation_fixtures.h"
#include "tests/sprite/window_picture.h"
#include "tests/support/temp_directory.h"

namespace {

constexpr std::int32_t kSide = 32;
constexpr ImagePoint kPlace{4, 6};
// Frame i carries i in the blue of its pixel (3, 4).
constexpr ImagePoint kMarker{kPlace.x + 3, kPlace.y + 4};
// The colours of the upper and lower halves of the frames of "updown.anm".
constexpr std::uint32_t kTop = 0xC02010, kBottom = 0x1030E0;

class MovieWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
        std::vector<TestImage> frames = NearlyStillFrames(16, 16, 12);
        AnimationSettings settings{LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)};
        settings.totalTime = 120;
        const std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
        directory.WriteFile("movie.anm", std::string(bytes.begin(), bytes.end()));
        const std::string narrow = directory.Join("movie.anm");
        path.assign(narrow.begin(), narrow.end());
        frames = TopAndBottomFrames(16, 16, 3, kTop, kBottom);
        settings.totalTime = 30;
        const std::vector<std::uint8_t> updown = WriteAnimation(frames, settings);
        directory.WriteFile("updown.anm", std::string(updown.begin(), updown.end()));
        const std::string narrowUpDown = directory.Join("updown.anm");
        upDownPath.assign(narrowUpDown.begin(), narrowUpDown.end());
        tree.CreateImage(kImageFormatRGB, kSide, kSide, 32, 0);
        tree.SetBackColor(0xFF000000, true);
        tree.SetVisible(true);
        movie = new VQSMovieSprite;
        VSpriteParam param;
        movie->GetParameter(&param);
        param.ptDstPos = kPlace;
        movie->SetParameter(param);
        movie->SetVisible(true);
        tree.AddSprite(0, movie);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("movie", 0, 0, 0, 0, kSide, kSide), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    void TearDown() override {
        movie->CloseMovie();
        tree.DetachSprite(movie);
        delete movie;
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    void PlayToTheEnd(std::uint32_t flags) {
        ASSERT_EQ(movie->PlayMovie(flags, -1), 0);
        while (movie->IsMoviePlaying()) platform::Sleep(2);
    }
    WindowPicture Painted() {
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        PumpMessages();
        WindowPicture picture;
        EXPECT_TRUE(picture.Read(window.GetHandle()));
        return picture;
    }

    TempDirectory directory;
    std::u16string path;
    std::u16string upDownPath;
    VWindowSpriteInterface tree;
    VWindow window;
    VQSMovieSprite* movie = nullptr;
};

}  // namespace

TEST_F(MovieWindow, FramesPlayedIntoTheSpriteShowThroughTheTree) {
    ASSERT_EQ(movie->OpenMovie(path.c_str(), nullptr), 0);
    WindowPicture picture = Painted();
    EXPECT_EQ(picture.At(kMarker.x, kMarker.y) & 0xFF, 0u);
    EXPECT_EQ(picture.At(kPlace.x - 1, kPlace.y), 0u);  // outside the sprite: the background
    PlayToTheEnd(0);
    picture = Painted();

    EXPECT_EQ(picture.At(kMarker.x, kMarker.y) & 0xFF, 11u);
}

TEST_F(MovieWindow, FramesPlayedStraightIntoTheWindowLandAtTheSpritesPlace) {
    ASSERT_EQ(movie->OpenMovie(path.c_str(), nullptr), 0);
    Painted();
    PlayToTheEnd(VQSMoviePlayer::kPlayIntoWindow);
    WindowPicture picture;
    ASSERT_TRUE(picture.Read(window.GetHandle()));
    // The last frame's marker lies inside the sprite's 16 x 16 place, and nothing is drawn outside
    // it.
    int markers = 0;
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x) {
            const bool inside = x >= kPlace.x && y >= kPlace.y && x < kPlace.x + 16 && y < kPlace.y + 16;
            if (!inside) {
                EXPECT_EQ(picture.At(x, y), 0u) << x << ", " << y;
            }
            if (inside && (picture.At(x, y) & 0xFF) == 11) ++markers;
        }
    EXPECT_EQ(markers, 1);
    // The sprite's own image stayed on the frame shown when the movie opened.
    const ImageBuffer* image = movie->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[4 * static_cast<std::intptr_t>(image->pitch) + 3 * 4], 0);
}

TEST_F(MovieWindow, BothWaysShowTheFrameTheRightWayUp) {
    for (const std::uint32_t flags : {0u, VQSMoviePlayer::kPlayIntoWindow}) {
        ASSERT_EQ(movie->OpenMovie(upDownPath.c_str(), nullptr), 0);
        // Straight into the window: the sprite itself is hidden, so only the player draws there.
        movie->SetVisible(flags == 0);
        WindowPicture picture = Painted();
        PlayToTheEnd(flags);
        if (flags == 0) {
            picture = Painted();
        } else {
            ASSERT_TRUE(picture.Read(window.GetHandle()));
        }
        for (std::int32_t x = kPlace.x; x < kPlace.x + 16; ++x) {
            EXPECT_EQ(picture.At(x, kPlace.y), kTop) << flags << " at " << x;
            EXPECT_EQ(picture.At(x, kPlace.y + 7), kTop) << flags << " at " << x;
            EXPECT_EQ(picture.At(x, kPlace.y + 8), kBottom) << flags << " at " << x;
            EXPECT_EQ(picture.At(x, kPlace.y + 15), kBottom) << flags << " at " << x;
        }
        EXPECT_EQ(picture.At(kPlace.x, kPlace.y + 16), 0u) << flags;  // below the sprite: the background
    }
}
