// Presentation, the cursor, clipboard, message boxes, display modes, monitors and joysticks
// through the headless backend.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "tests/platform/window_test_support.h"

using namespace platform;
using window_test::MakeWindow;
using window_test::Recorder;

namespace {

// Selects the headless backend before each test; if that fails, the fatal assertion in SetUp keeps
// the test body from running.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UseWindowBackend("headless")); }
};

// A picture whose pixel (x, y) is 0xFF000000 | y << 8 | x, top row first.
struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = Colour(x, y);
        }
    }
    // Each position gets its own colour, so a misplaced pixel shows up: (3, 2) gives 0xFF000203.
    // The alpha byte is never 0, which keeps every picture pixel distinct from the 0 that stands
    // for nothing shown.
    static std::uint32_t Colour(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x); }
    // The view borrows the pixel storage, so it is valid only while the picture lives and its
    // vector is not resized. The pitch is in bytes, 4 for each pixel.
    ImageView View() const {
        ImageView v;
        v.topRow = reinterpret_cast<const std::uint8_t*>(pixels.data());
        v.pitch = width * 4;
        v.width = width;
        v.height = height;
        return v;
    }
};

// Returns the client area row by row from the top, so callers find pixel (x, y) at y * client
// width + x.
std::vector<std::uint32_t> Shown(WindowHandle w) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(ReadWindowPixels(w, &pixels, &width, &height));
    return pixels;
}

}  // namespace

TEST_F(WindowServices, PresentationShowsTheSourceScaledToTheNearestPixel) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 8, 6);
    const Picture picture(4, 3);
    struct Case {
        Rect source, destination;
        // The expected colour of a window pixel: the picture pixel, or 0 where nothing was shown.
        std::uint32_t (*expected)(int x, int y);
    };
    // Rectangles exclude their right and bottom edges. Doubling maps window pixels 0 and 1 to
    // picture pixel 0, and 2 and 3 to picture pixel 1. In the shrunk case 4 columns go into 2, so
    // window x = 6 shows column 0 and x = 7 shows column 2.
    const Case cases[] = {
        {{0, 0, 4, 3},
         {0, 0, 4, 3},
         [](int x, int y) { return x < 4 && y < 3 ? Picture::Colour(x, y) : 0u; }},
        {{0, 0, 4, 3}, {0, 0, 8, 6}, [](int x, int y) { return Picture::Colour(x / 2, y / 2); }},
        {{1, 1, 3, 3},
         {2, 2, 4, 4},
         [](int x, int y) {
             // The part is shown at its own size but moved by one, so window pixel (2, 2) shows
             // picture pixel (1, 1).
             return x >= 2 && x < 4 && y >= 2 && y < 4 ? Picture::Colour(x - 1, y - 1) : 0u;
         }},
        // Shrunk: every second pixel; a destination past the client area is cut.
        {{0, 0, 4, 2},
         {6, 5, 8, 6},
         [](int x, int y) { return x >= 6 && y == 5 ? Picture::Colour((x - 6) * 2, 0) : 0u; }},
    };
    for (const Case& c : cases) {
        // Start from a black picture each time.
        std::vector<std::uint32_t> black(64 * 4, 0);
        // 256 pixels make 16 rows of 16, each 64 bytes long. Stretched over the whole 8 x 6 client
        // area, they wipe what the previous case left, which the expected zeros depend on.
        ImageView clear;
        clear.topRow = reinterpret_cast<const std::uint8_t*>(black.data());
        clear.pitch = 64;
        clear.width = 16;
        clear.height = 16;
        ASSERT_TRUE(Present(w, Presentation{clear, {0, 0, 16, 16}, {0, 0, 16, 16}, {0, 0, 8, 6}}));
        ASSERT_TRUE(Present(w, Presentation{picture.View(), {0, 0, 4, 3}, c.source, c.destination}));
        const auto shown = Shown(w);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(shown[static_cast<std::size_t>(y * 8 + x)], c.expected(x, y)) << x << "," << y;
            }
        }
    }
    DestroyWindow(w);
}

TEST_F(WindowServices, OnlyTheDirtyRectangleIsCopiedWhileTheSizeStays) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 4, 3);
    Picture picture(4, 3);
    const Rect whole{0, 0, 4, 3};
    ASSERT_TRUE(Present(w, Presentation{picture.View(), whole, whole, whole}));
    // Changed in the source only. The window has to go on showing the old colour here, which
    // proves that it keeps its own copy and refreshes just the dirty part.
    picture.pixels[0] = 0xFFFF0000u;  // outside the next dirty rectangle
    picture.pixels[5] = 0xFF00FF00u;  // (1, 1), inside it
    // The dirty rectangle {1, 1, 2, 2} holds the single pixel (1, 1), at index 1 * 4 + 1 = 5.
    ASSERT_TRUE(Present(w, Presentation{picture.View(), {1, 1, 2, 2}, whole, whole}));
    auto shown = Shown(w);
    EXPECT_EQ(shown[0], Picture::Colour(0, 0));
    EXPECT_EQ(shown[5], 0xFF00FF00u);
    // A picture of another size is copied whole whatever the dirty rectangle says.
    Picture wider(5, 3);
    // This pixel lies outside the dirty rectangle passed next, so it can reach the window only if
    // the whole picture is copied.
    wider.pixels[0] = 0xFF0000FFu;
    ASSERT_TRUE(Present(w, Presentation{wider.View(), {4, 2, 5, 3}, whole, whole}));
    shown = Shown(w);
    EXPECT_EQ(shown[0], 0xFF0000FFu);
    // The window is still 4 wide although the picture is 5 wide, so index 5 remains pixel (1, 1).
    EXPECT_EQ(shown[5], Picture::Colour(1, 1));
    DestroyWindow(w);
}

TEST_F(WindowServices, PicturesOfEveryRowOrderAndDepthShowTheSameColours) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 2, 2);
    const Rect whole{0, 0, 2, 2};
    const std::uint32_t palette[] = {0xFF112233u, 0xFF445566u, 0xFF778899u};
    // Top row red/green, bottom row blue/white.
    const std::uint32_t expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // Stored with the bottom row first: blue and white, then red and green.
    const std::uint32_t bottomUp32[] = {0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u};
    // Five bits for each colour with red on top, so 0x7C00 is full red and 0x001F full blue. Full
    // 5-bit values have to widen to 0xFF, not 0xF8.
    const std::uint16_t top555[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    // Bytes run blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and the other 2
    // only fill up the row.
    const std::uint8_t top24[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};  // rows of 8
    const std::uint8_t top8[] = {2, 0, 0, 0, 1, 0, 0, 0};                                       // rows of 4
    struct Case {
        const char* name;
        const void* bits;
        int bitsPerPixel;
        int pitch;
        bool bottomUp;
        std::vector<std::uint32_t> colours;
    };
    const Case cases[] = {
        {"32 bottom-up", bottomUp32, 32, 8, true, {expected, expected + 4}},
        {"16", top555, 16, 4, false, {expected, expected + 4}},
        {"24", top24, 24, 8, false, {expected, expected + 4}},
        {"8 with a palette", top8, 8, 4, false, {palette[2], palette[0], palette[1], palette[0]}},
    };
    for (const Case& c : cases) {
        ImageView view;
        const auto* bits = static_cast<const std::uint8_t*>(c.bits);
        // topRow has to point at the row shown on top. In a bottom-up picture of two rows that is
        // the second one in memory, and the negative pitch then steps back to the first.
        view.topRow = c.bottomUp ? bits + c.pitch : bits;
        view.pitch = c.bottomUp ? -c.pitch : c.pitch;
        view.width = 2;
        view.height = 2;
        view.bitsPerPixel = c.bitsPerPixel;
        view.palette = palette;
        view.paletteCount = 3;
        ASSERT_TRUE(Present(w, Presentation{view, whole, whole, whole})) << c.name;
        EXPECT_EQ(Shown(w), c.colours) << c.name;
    }
    ImageView bad;
    bad.topRow = top8;
    bad.pitch = 4;
    bad.width = 2;
    bad.height = 2;
    // Everything else about this view is usable, so the refusal comes from the depth alone.
    bad.bitsPerPixel = 12;
    EXPECT_FALSE(Present(w, Presentation{bad, whole, whole, whole}));
    Picture p(2, 2);
    EXPECT_FALSE(
        Present(w, Presentation{p.View(), whole, {5, 5, 9, 9}, whole}));  // source outside the picture
    EXPECT_FALSE(Present(0x7FFFFFF0, Presentation{p.View(), whole, whole, whole}));
    DestroyWindow(w);
}

TEST_F(WindowServices, FullScreenCoversTheDisplayAndGoesBack) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 10, 10, 64, 48);
    // Empties the queue of messages from creating the window, so a WM_SIZE found later comes from
    // the switch to full screen.
    r.Pump();
    ASSERT_TRUE(SetWindowFullScreen(w, true));
    EXPECT_TRUE(headless::IsFullScreen(w));
    Rect rect;
    GetWindowRect(w, &rect);
    const DisplayMode mode = GetDisplayMode();
    EXPECT_EQ(rect, (Rect{0, 0, mode.width, mode.height}));
    bool sized = false;
    for (const Message& m : r.Pump()) sized = sized || m.code == WM_SIZE;
    EXPECT_TRUE(sized);
    ASSERT_TRUE(SetWindowFullScreen(w, false));
    GetWindowRect(w, &rect);
    // The old place comes back as well as the size: 10 + 64 = 74 and 10 + 48 = 58.
    EXPECT_EQ(rect, (Rect{10, 10, 74, 58}));
    DestroyWindow(w);
}

TEST_F(WindowServices, TheCursorCountsShowsAndStaysInsideItsClip) {
    struct Step {
        bool show;
        int count;
        bool visible;
    };
    // ShowCursor returns the new count, and the cursor is visible while that count is 0 or more.
    // After two hides, a single show gives -1 and is not enough.
    const Step steps[] = {
        {false, -1, false}, {false, -2, false}, {true, -1, false}, {true, 0, true}, {true, 1, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(ShowCursor(s.show), s.count);
        EXPECT_EQ(headless::IsCursorVisible(), s.visible);
    }
    // The steps end at a count of 1; this brings it back to 0, where it started.
    ShowCursor(false);
    const Rect clip{10, 20, 30, 40};
    ClipCursor(&clip);
    struct Move {
        int x, y;
        Point expected;
    };
    // Positions are pulled to the nearest point inside the clip. Its right and bottom edges are
    // excluded, so (100, 100) ends at (29, 39) and not at (30, 40).
    const Move moves[] = {{15, 25, {15, 25}}, {0, 0, {10, 20}}, {100, 100, {29, 39}}};
    for (const Move& m : moves) {
        SetCursorPos(m.x, m.y);
        Point p;
        GetCursorPos(&p);
        EXPECT_EQ(p, m.expected);
    }
    // Without a clip the cursor can reach (0, 0) again, which the clip had turned into (10, 20).
    ClipCursor(nullptr);
    SetCursorPos(0, 0);
    Point p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (Point{0, 0}));
    SetSystemCursor(SystemCursor::kIBeam);
    EXPECT_EQ(GetSystemCursor(), SystemCursor::kIBeam);
    SetSystemCursor(SystemCursor::kArrow);
}

TEST_F(WindowServices, ClipboardHoldsText) {
    std::u16string text;
    ASSERT_TRUE(SetClipboardText(u"コピー"));
    ASSERT_TRUE(GetClipboardText(&text));
    EXPECT_EQ(text, u"コピー");
    ASSERT_TRUE(SetClipboardText(u""));
    ASSERT_TRUE(GetClipboardText(&text));
    EXPECT_EQ(text, u"");
}

TEST_F(WindowServices, MessageBoxesAreRecordedAndAnswered) {
    // Discards boxes recorded earlier, so that the count of 2 below covers only this test.
    headless::TakeMessageBoxes();
    headless::SetMessageBoxAnswer(kIdYes);
    EXPECT_EQ(ShowMessageBox("題", "本文", kMessageBoxYesNo), kIdYes);
    // With 0 no answer is prepared, and a box with a cancel button then reports kIdCancel.
    headless::SetMessageBoxAnswer(0);
    // Keeps what the unanswered box may write to stderr out of the test output; the captured text
    // is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("c", "t", kMessageBoxYesNoCancel), kIdCancel);
    testing::internal::GetCapturedStderr();
    const auto boxes = headless::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "題");
    EXPECT_EQ(boxes[0].text, "本文");
    EXPECT_EQ(boxes[0].buttons, kMessageBoxYesNo);
    EXPECT_EQ(boxes[1].buttons, kMessageBoxYesNoCancel);
    // Taking the boxes also clears the record, so a second call finds none.
    EXPECT_TRUE(headless::TakeMessageBoxes().empty());
}

TEST_F(WindowServices, DisplayModesChangeOnlyToListedModesAndWindowsHearOfIt) {
    const DisplayMode start{1920, 1080, 32, 60};
    headless::SetDisplay({{640, 480, 32, 60}, {800, 600, 16, 60}, start}, start,
                         {{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true},
                          {Rect{1920, 0, 3200, 1024}, Rect{1920, 0, 3200, 1024}, false}});
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    struct Case {
        const DisplayMode* mode;
        int result;
        DisplayMode after;
    };
    // 800 x 600 is listed with 16 bits only, so asking for it with 32 is refused: a matching size
    // is not enough.
    const DisplayMode small{640, 480, 32, 60}, wrongDepth{800, 600, 32, 60};
    const Case cases[] = {
        {&small, DISP_CHANGE_SUCCESSFUL, small},
        {&wrongDepth, DISP_CHANGE_BADMODE, small},
        {nullptr, DISP_CHANGE_SUCCESSFUL, start},  // back to the first mode
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeDisplayMode(c.mode), c.result);
        EXPECT_EQ(GetDisplayMode(), c.after);
        // The queue is emptied in every round, so each case sees only the messages of its own
        // change, and a refused change has to leave it empty.
        const auto messages = r.Pump();
        if (c.result == DISP_CHANGE_SUCCESSFUL) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].code, WM_DISPLAYCHANGE);
            // The message carries the new depth in wParam and the new width in the low half of
            // lParam.
            EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(c.after.bitsPerPixel));
            EXPECT_EQ(GetXLParam(messages[0].lParam), c.after.width);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    struct Place {
        Rect rect;
        bool primary;
    };
    // The second rectangle has 20 columns on the first monitor, 1900 to 1920, and 180 on the
    // second, so the larger share decides, not the left edge.
    const Place places[] = {
        {{100, 100, 200, 200}, true},
        {{1900, 0, 2100, 100}, false},     // mostly on the second monitor
        {{5000, 5000, 5100, 5100}, true},  // on none: the primary one
    };
    for (const Place& p : places) EXPECT_EQ(MonitorFromRect(p.rect).primary, p.primary);
    EXPECT_EQ(GetMonitors().size(), 2u);
    DestroyWindow(w);
}

TEST_F(WindowServices, JoysticksReportTheirState) {
    JoystickState moved;
    moved.x = 0;
    moved.buttons = 0x5;
    moved.pov = 9000;
    headless::SetJoysticks({JoystickState{}, moved});
    EXPECT_EQ(GetJoystickCount(), 2);
    JoystickState state;
    ASSERT_TRUE(GetJoystickState(1, &state));
    EXPECT_EQ(state, moved);
    // With two joysticks the valid indexes are 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(GetJoystickState(2, &state));
    EXPECT_FALSE(GetJoystickState(-1, &state));
    headless::SetJoysticks({});
    EXPECT_EQ(GetJoystickCount(), 0);
}

TEST_F(WindowServices, ACapturedJoystickTellsItsWindowOfMovesBeyondTheThresholdAndOfButtons) {
    // Two windows are needed to show that a joystick has one captor at a time and that only the
    // captor gets its messages.
    Recorder r, other;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    const WindowHandle v = MakeWindow(&other, 0, 0, 10, 10);
    JoystickCaps threeAxes;
    threeAxes.axes = 3;
    headless::SetJoysticks({JoystickState{}, JoystickState{}}, {JoystickCaps{}, threeAxes});
    JoystickCaps caps;
    ASSERT_TRUE(GetJoystickCaps(1, &caps));
    EXPECT_EQ(caps, threeAxes);
    EXPECT_FALSE(GetJoystickCaps(2, &caps));
    EXPECT_FALSE(CaptureJoystick(w, 2));  // only joysticks 0 and 1
    ASSERT_TRUE(CaptureJoystick(w, 1));
    EXPECT_FALSE(CaptureJoystick(v, 1));  // held by another window
    ASSERT_TRUE(SetJoystickThreshold(1, 100));
    EXPECT_FALSE(SetJoystickThreshold(0, 100));  // not captured
    // Both queues are emptied here, so what the steps find comes from the joystick alone.
    r.Pump();
    other.Pump();
    // Lives outside the loop, so fields that a step does not set keep their values and cannot
    // cause a message.
    JoystickState s;
    struct Step {
        std::uint32_t x, z, buttons;
        std::vector<std::uint32_t> codes;
    };
    // The threshold is 100 and a move has to exceed it. After the move told at +101, +150 is only
    // 49 further and stays silent. Buttons 0x5 sets two bits and gives two down messages; going to
    // 0x4 clears one bit and gives one up message. The codes are the JOY2 ones because index 1 is
    // the second joystick.
    const Step steps[] = {
        {32767 + 100, 32767, 0, {}},  // at the threshold: nothing
        {32767 + 101, 32767, 0, {MM_JOY2MOVE}},
        {32767 + 150, 32767, 0, {}},  // measured from the last move told
        {32767 + 150, 32767 + 500, 0, {MM_JOY2MOVE}},
        {32767 + 150, 32767 + 500, 0x5, {MM_JOY2BUTTONDOWN, MM_JOY2BUTTONDOWN}},
        {32767 + 150, 32767 + 500, 0x4, {MM_JOY2BUTTONUP}},
    };
    for (const Step& step : steps) {
        s.x = step.x;
        s.z = step.z;
        s.buttons = step.buttons;
        headless::SetJoysticks({JoystickState{}, s}, {JoystickCaps{}, threeAxes});
        EXPECT_EQ(window_test::Codes(r.Pump()), step.codes) << step.x << " " << step.buttons;
    }
    // The second window was refused the capture, so none of the steps may have reached it.
    EXPECT_TRUE(other.Pump().empty());
    // A destroyed captor lets go; so does a release.
    DestroyWindow(w);
    // This same call failed while w held the joystick; it succeeds now because destroying w ended
    // that capture.
    EXPECT_TRUE(CaptureJoystick(v, 1));
    EXPECT_TRUE(ReleaseJoystick(1));
    // The last step left button 0x4 down, so this is a real change. It has to go unreported
    // because the capture was released just before.
    s.buttons = 0;
    headless::SetJoysticks({JoystickState{}, s});
    EXPECT_TRUE(other.Pump().empty());
    DestroyWindow(v);
    // Leaves no joysticks behind in the backend's shared state for later tests.
    headless::SetJoysticks({});
}
