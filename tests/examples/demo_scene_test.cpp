// The demo of `make run` run in-process, on the headless window backend and on the real one (SDL,
// where a display exists: the suite starts a private Xvfb for it): once its steps are done (the
// tiles have flown in and hopped after the script pressed its own button, the evening has faded
// into the night and the sparks have died out) the window shows the same final scene on both,
// pinned by hash after a few of its pixels were checked by hand; a click on the button counts a
// second press, which in the end changes the counter alone (its sparks die out too); the window's
// close box then ends the demo at once, with main's result 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "foundation/file/raw_file.h"
#include "graphics/gamewindow/game_window.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "script/compiler/source_stream.h"
#include "script/runtime/image/execution_image.h"
#include "tests/sprite/window_picture.h"
#include "tests/support/script_harness.h"

namespace {

namespace fs = std::filesystem;

// The demo's steps take a few seconds; waiting for them is bounded so that a demo that stops
// short fails here instead of hanging the suite.
constexpr std::uint32_t kLongestWait = 60000;
constexpr std::uint32_t kPoll = 20;

constexpr char kCaption[] = "Qurello demo";
// FNV-1a of the final scene's colours (WindowPicture::Hash), pinned once the pixels below were
// checked by hand.
constexpr std::uint64_t kFinalScene = 0xccfbdf1cf7fbc639;

fs::path ExamplesDirectory() {
    // This file lies in tests/examples/; the demo in examples/.
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
}

// After a click on the button: the scene again, its counter saying "Presses: 2"; pinned once the
// comparison below showed that the counter alone had changed.
constexpr std::uint64_t kSecondPress = 0x7cf922ae90c3ebe2;
// The counter's place, the only part a press leaves changed once the tiles have hopped.
constexpr std::int32_t kCounterLeft = 250, kCounterTop = 180, kCounterRight = 549, kCounterBottom = 209;
// The middle of the button, which lies at x 328 to 471 and y 470 to 513.
constexpr std::int32_t kButtonX = 400, kButtonY = 492;

// Pixels of the final scene worked out from the drawing code of examples/demo.qs.
struct KnownPixel {
    const char* what;
    std::int32_t x, y;
    std::uint32_t colour;
};
constexpr KnownPixel kKnownPixels[] = {
    // The evening has faded away: the night sky's first band, Colour(5, 8, 30).
    {"night sky", 10, 10, 0x05081E},
    // The field's second band, rows 440-459: Colour(20 - 15 / 8, 45 - 30 / 8, 30 - 20 / 8).
    {"night field", 10, 445, 0x132A1C},
    // The moon where the sun was, its middle row x 600 to 680 at y 110: Colour(240, 236, 210), and
    // the middle of its first sea at 626, 98: Colour(212, 208, 186).
    {"moon", 640, 110, 0xF0ECD2},
    {"moon's sea", 626, 98, 0xD4D0BA},
    // The sixth star, two pixels wide at 300, 20: Colour(255, 255, 230).
    {"star", 301, 21, 0xFFFFE6},
    // The first tile rests at x 180, y 250: its frame Colour(30, 30, 40), its face Colour(200, 60, 60).
    {"tile frame", 181, 251, 0x1E1E28},
    {"tile face", 185, 255, 0xC83C3C},
    // The last tile, x 180 + 6 * 64: its face Colour(140, 70, 180).
    {"last tile face", 567, 255, 0x8C46B4},
    // The counter at x 250, y 180: Colour(20, 30, 60) around its text.
    {"counter", 251, 181, 0x141E3C},
    // The button at x 328, y 470, resting: its frame 0x142850, and at row 5 the blue ramp
    // (90 - 300 / 43, 160 - 400 / 43, 240 - 350 / 43).
    {"button frame", 328, 470, 0x142850},
    {"button face", 338, 475, 0x5497E8},
};

// Polls the window until it shows the picture of the hash or the time runs out; the last picture
// read stays in the picture.
bool WaitForPicture(platform::WindowHandle window, std::uint64_t hash, const std::function<bool()>& waiting,
                    WindowPicture* picture) {
    while (window != 0 && waiting()) {
        if (picture->Read(window) && picture->Hash() == hash) return true;
        platform::Sleep(kPoll);
    }
    return false;
}

// A click of the left button at the point, as the window receives it.
void Click(platform::WindowHandle window, std::int32_t x, std::int32_t y) {
    const auto point =
        static_cast<std::intptr_t>(static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x));
    platform::PostMessage(window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
    platform::PostMessage(window, platform::WM_LBUTTONUP, 0, point);
}

// The window backend by name: "headless" or "sdl".
class DemoScene : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (GetParam() == "sdl" && (display == nullptr || *display == '\0')) GTEST_SKIP() << "no display";
        if (!platform::UseWindowBackend(GetParam().c_str()))
            GTEST_SKIP() << "another window backend runs in this process";
    }
};

TEST_P(DemoScene, ShowsItsFinalSceneCountsAClickAndEndsWhenTheWindowCloses) {
    const fs::path path = ExamplesDirectory() / "demo.qs";
    VRawFile file;
    ASSERT_EQ(file.Open(path.c_str(), kFileRead | kFileShareRead), 0) << path;
    VQSSourceStream source;
    ASSERT_EQ(source.LoadFromFile(&file, nullptr), 0);
    file.Close();
    VQSExecutionImage image;
    const std::string directory = ExamplesDirectory().string();
    const script_harness::Compilation compiled =
        script_harness::Compile(&image, &source, "demo.qs", directory.c_str());
    ASSERT_EQ(compiled.error, "");
    EXPECT_TRUE(compiled.warnings.empty());

    script_harness::RunResult run;
    std::thread demo([&] { run = script_harness::Run(&image); });

    const std::uint32_t start = platform::GetTickCount();
    const auto waiting = [start] { return platform::GetTickCount() - start < kLongestWait; };
    platform::WindowHandle window = 0;
    while (window == 0 && waiting()) {
        window = platform::FindWindow(VGameWindow::GetWindowClassName().c_str(), kCaption);
        platform::Sleep(kPoll);
    }
    EXPECT_NE(window, 0u) << "the demo opens its window";
    WindowPicture scene;
    EXPECT_TRUE(WaitForPicture(window, kFinalScene, waiting, &scene))
        << "last picture's hash " << scene.Hash();
    const bool whole = scene.width == 800 && scene.height == 600;
    if (whole) {
        for (const KnownPixel& known : kKnownPixels)
            EXPECT_EQ(scene.At(known.x, known.y), known.colour) << known.what;
    }

    // The button answers a click: its command reaches the script as the one it queued itself did.
    if (window != 0) Click(window, kButtonX, kButtonY);
    WindowPicture pressed;
    EXPECT_TRUE(WaitForPicture(window, kSecondPress, waiting, &pressed))
        << "last picture's hash " << pressed.Hash();
    if (whole && pressed.width == 800 && pressed.height == 600) {
        std::int32_t changed = 0, outside = 0;
        for (std::int32_t y = 0; y < 600; ++y) {
            for (std::int32_t x = 0; x < 800; ++x) {
                if (scene.At(x, y) == pressed.At(x, y)) continue;
                ++changed;
                if (x < kCounterLeft || x > kCounterRight || y < kCounterTop || y > kCounterBottom) ++outside;
            }
        }
        EXPECT_GT(changed, 0) << "the counter shows the second press";
        EXPECT_EQ(outside, 0) << "the rest of the scene is as before";
    }
    // What the window's close box sends.
    if (window != 0) platform::PostMessage(window, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
    demo.join();
    EXPECT_EQ(run.error, "");
    EXPECT_TRUE(run.IsInteger(0)) << run.Describe();
}

std::string BackendName(const testing::TestParamInfo<std::string>& backend) {
    return backend.param;
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoScene, testing::Values("headless", "sdl"), BackendName);

}  // namespace
