// The game window through the headless backend: windowed and full-screen creation, letterboxed
// and scaled views with their mapping, activation, the cooperation level, options from another
// thread, the system commands that the options allow, resizing and closing.
#include "graphics/gamewindow/game_window.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/window/window_interface.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "tests/graphics/window/message_recording.h"
#include "tests/support/message_pump.h"

using platform::DisplayMode;
using platform::Point;
using platform::Rect;

namespace {

// Counts its activation hooks.
class CountingGameWindow : public VGameWindow {
public:
    using VGameWindow::VGameWindow;
    void OnActivate() override { ++activated; }
    void OnDeactivate() override { ++deactivated; }
    // The totals run from construction and are not reset, so they also count hooks called during
    // creation.
    int activated = 0, deactivated = 0;
};

// All modes have the desktop's depth and frequency, so a request without either matches by size
// alone. Tests that need a near match or no match put in their own list.
const std::vector<DisplayMode> kDesktopModes = {
    {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1920, 1080, 32, 60}};
const DisplayMode kDesktop{1920, 1080, 32, 60};

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend has to be chosen before a window exists. A fatal failure here makes the
        // framework skip the test body.
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        UseModes(kDesktopModes);
    }
    void TearDown() override {
        // Messages left over are handled first, while the test's display is still in place. Mode,
        // mode list and cursor clip belong to the whole process, so each is put back for the next
        // test, even after a failed check.
        PumpMessages();
        platform::ChangeDisplayMode(nullptr);
        UseModes(kDesktopModes);
        platform::ClipCursor(nullptr);
    }
    static void UseModes(const std::vector<DisplayMode>& modes) {
        // There is one primary monitor, and its second rectangle is 40 rows shorter than the
        // first, so a position computed from the wrong one shows in the results.
        platform::headless::SetDisplay(modes, kDesktop,
                                       {{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true}});
    }
    static Rect WindowRect(const VWindow& w) {
        Rect r;
        // A function that returns a value cannot use the ASSERT macros, so a failure is only
        // recorded and the default rectangle is returned.
        EXPECT_TRUE(w.GetWindowRect(&r));
        return r;
    }
};

}  // namespace

TEST_F(GameWindow, AWindowedDisplayGetsAClientAreaOfItsSizeCentredOnTheScreen) {
    VGameWindow window;
    // The window's calls report success as a null pointer and failure as a message text, so a
    // failed comparison with nullptr also prints the reason.
    EXPECT_STREQ(window.CloseGameWindow(), "ゲームウィンドウは作成されていません。");
    EXPECT_STREQ(window.ResizeGameWindow(10, 10, 0, 0), "ゲームウィンドウは作成されていません。");
    ASSERT_EQ(window.CreateGameWindow("game", 0, 640, 480, 0, 0, nullptr), nullptr);
    EXPECT_STREQ(window.CreateGameWindow("game", 0, 640, 480, 0, 0, nullptr),
                 "既にウィンドウは作成されています。");
    // Centring uses the full 1920 by 1080: (1920 − 640) / 2 = 640 and (1080 − 480) / 2 = 300. With
    // the shorter 1040 rows the top would be 280. The window has no frame, so its rectangle is the
    // client area.
    EXPECT_EQ(WindowRect(window), (Rect{640, 300, 1280, 780}));
    EXPECT_EQ(window.GetDisplaySize(), (DisplaySize{640, 480}));
    EXPECT_EQ(window.GetViewSize(), (DisplaySize{640, 480}));
    EXPECT_EQ(window.GetScreenSize(), (DisplaySize{640, 480}));
    EXPECT_EQ(window.GetBitsPerPixel(), 32);
    EXPECT_TRUE(window.IsWindowActive());
    EXPECT_TRUE(window.GetStyle() & platform::WS_VISIBLE);
    EXPECT_FALSE(window.GetStyle() & platform::WS_SYSMENU);  // no close box by default
    EXPECT_EQ(window.GetOptionalFuncFlag(), kGameWindowBlackBackground);
    // The user sizes the window: the client area goes back to the display's size.
    platform::headless::MoveWindowByUser(window.GetHandle(), Rect{10, 20, 500, 400});
    // The size is corrected only when the messages are handled. The user's corner (10, 20) stays,
    // and 640 by 480 is added to it again: 650 and 500.
    PumpMessages();
    EXPECT_EQ(WindowRect(window), (Rect{10, 20, 650, 500}));
    // A display point maps to the screen unscaled, and back.
    Point p{5, 6};
    ASSERT_TRUE(window.DisplayToScreen(&p));
    EXPECT_EQ(p, (Point{15, 26}));
    ASSERT_TRUE(window.ScreenToDisplay(&p));
    EXPECT_EQ(p, (Point{5, 6}));
    // Resizing keeps the window's corner.
    ASSERT_EQ(window.ResizeGameWindow(320, 200, 0, 0), nullptr);
    EXPECT_EQ(WindowRect(window), (Rect{10, 20, 330, 220}));
    EXPECT_EQ(window.GetViewSize(), (DisplaySize{320, 200}));
    // Read before closing, so that the platform can still be asked about this window afterwards.
    const platform::WindowHandle handle = window.GetHandle();
    EXPECT_EQ(window.CloseGameWindow(), nullptr);
    EXPECT_FALSE(platform::IsWindow(handle));
}

TEST_F(GameWindow, FullScreenTakesTheNearestModeLetterboxedAndGivesItBackOnClosing) {
    // The list has no 640 by 480, so the search must settle for 800 by 600, the smallest mode that
    // holds the display.
    UseModes({{800, 600, 32, 60}, {1024, 768, 32, 60}, {1920, 1080, 32, 60}});
    {
        // The inner scope ends the window's life before the last check, which looks at what its
        // destructor did to the display mode.
        VGameWindow window;
        ASSERT_EQ(window.CreateGameWindow("game", kGameWindowFullScreen, 640, 480, 0, 0, nullptr), nullptr);
        EXPECT_EQ(window.GetCooperationLevel(), kGameWindowFullScreen);
        EXPECT_EQ(platform::GetDisplayMode(), (DisplayMode{800, 600, 32, 60}));
        EXPECT_TRUE(window.IsLetterbox());
        EXPECT_EQ(window.GetScreenSize(), (DisplaySize{800, 600}));
        EXPECT_EQ(window.GetViewSize(), (DisplaySize{640, 480}));
        // The picture is not scaled here, only centred, with borders of (800 − 640) / 2 = 80 and
        // (600 − 480) / 2 = 60.
        EXPECT_EQ(window.GetViewOrigin(), (Point{80, 60}));
        EXPECT_EQ(WindowRect(window), (Rect{0, 0, 800, 600}));
        EXPECT_TRUE(platform::headless::IsFullScreen(window.GetHandle()));
        EXPECT_TRUE(window.GetStyle() & platform::WS_POPUP);
        Point p{0, 0};
        window.DisplayToScreen(&p);
        EXPECT_EQ(p, (Point{80, 60}));
        EXPECT_EQ(window.CloseGameWindow(), nullptr);
        EXPECT_EQ(platform::GetDisplayMode(), kDesktop);
        // The destructor restores a window that is still open.
        ASSERT_EQ(window.CreateGameWindow("game", kGameWindowFullScreen, 800, 600, 0, 0, nullptr), nullptr);
        // This size matches a mode exactly, so no borders are needed. The same object could be
        // created again because it had been closed first.
        EXPECT_FALSE(window.IsLetterbox());
        EXPECT_EQ(platform::GetDisplayMode(), (DisplayMode{800, 600, 32, 60}));
    }
    EXPECT_EQ(platform::GetDisplayMode(), kDesktop);
}

TEST_F(GameWindow, FullScreenWithoutAFittingModeFallsBackToAWindow) {
    // Neither mode holds 800 by 600: the first is too small both ways, and the second is wide
    // enough but only 400 high.
    UseModes({{640, 480, 32, 60}, {1920, 400, 32, 60}});
    VGameWindow window;
    ASSERT_EQ(window.CreateGameWindow("game", kGameWindowFullScreen | kGameWindowExclusive, 800, 600, 0, 0,
                                      nullptr),
              nullptr);
    // Creation still succeeds, but both requested bits are dropped, so the window is not topmost
    // either. A caller learns of the fallback from the level, not from the return value.
    EXPECT_EQ(window.GetCooperationLevel(), 0);
    EXPECT_FALSE(window.GetExStyle() & platform::WS_EX_TOPMOST);
    EXPECT_EQ(window.GetScreenSize(), (DisplaySize{800, 600}));
    EXPECT_FALSE(platform::headless::IsFullScreen(window.GetHandle()));
    // Asked directly, the search returns the error text that creation did not pass on.
    EXPECT_STREQ(window.FindDisplayMode(800, 600, 0, 0),
                 "適合するディスプレイモードが見つかりませんでした。");
}

TEST_F(GameWindow, ScalingKeepsTheDesktopModeAndMapsThroughTheView) {
    VGameWindow window;
    // Set before creation, because that is when the display mode would be changed.
    window.SetChangeDisplayModeFlag(false);
    ASSERT_EQ(window.CreateGameWindow("game", kGameWindowFullScreen, 640, 480, 0, 0, nullptr), nullptr);
    EXPECT_EQ(platform::GetDisplayMode(), kDesktop);
    EXPECT_EQ(window.GetScreenSize(), (DisplaySize{1920, 1080}));
    // The height limits the scale: 1080 / 480 = 2.25, and 640 × 2.25 = 1440. The rest of the width
    // is split into two borders of (1920 − 1440) / 2 = 240.
    EXPECT_EQ(window.GetViewSize(), (DisplaySize{1440, 1080}));
    EXPECT_EQ(window.GetViewOrigin(), (Point{240, 0}));
    EXPECT_EQ(window.GetDisplayFrequency(), 60);
    EXPECT_EQ(WindowRect(window), (Rect{0, 0, 1920, 1080}));
    struct Case {
        Point display, screen;
    };
    // Points are scaled by 2.25, rounded down and then moved by the view's origin. The last column
    // gives 639 × 2.25 = 1437.75, so 1437 + 240 = 1677; the last row gives 479 × 2.25 = 1077.75,
    // so 1077.
    for (const Case& c :
         {Case{{0, 0}, {240, 0}}, Case{{320, 240}, {960, 540}}, Case{{639, 479}, {1677, 1077}}}) {
        Point p = c.display;
        ASSERT_TRUE(window.DisplayToScreen(&p));
        EXPECT_EQ(p, c.screen);
    }
    // The way back takes the origin off before dividing: (960 − 240) / 2.25 = 320 and 540 / 2.25 =
    // 240.
    Point back{960, 540};
    ASSERT_TRUE(window.ScreenToDisplay(&back));
    EXPECT_EQ(back, (Point{320, 240}));
}

TEST_F(GameWindow, LosingTheForegroundInFullScreenGivesTheModeBackAndWinningItTakesItAgain) {
    CountingGameWindow window;
    MessageRecording face;
    window.AttachInterface(&face);
    ASSERT_EQ(window.CreateGameWindow("game", kGameWindowFullScreen, 800, 600, 0, 0, nullptr), nullptr);
    PumpMessages();
    // Creation can report activations of its own, and only those caused below are to be compared.
    face.activations.clear();
    ASSERT_EQ(platform::GetDisplayMode(), (DisplayMode{800, 600, 32, 60}));
    platform::headless::Activate(window.GetHandle(), false);  // another program comes to the front
    PumpMessages();
    EXPECT_FALSE(window.IsWindowActive());
    EXPECT_EQ(platform::GetDisplayMode(), kDesktop);
    // Giving the mode back is not enough: the window is also minimized, as it would otherwise
    // cover the desktop at full-screen size.
    EXPECT_TRUE(window.GetStyle() & platform::WS_MINIMIZE);
    platform::headless::Activate(window.GetHandle(), true);
    PumpMessages();
    EXPECT_TRUE(window.IsWindowActive());
    EXPECT_EQ(platform::GetDisplayMode(), (DisplayMode{800, 600, 32, 60}));
    EXPECT_FALSE(window.GetStyle() & platform::WS_MINIMIZE);
    EXPECT_EQ(window.deactivated, 1);
    // The count was not cleared after creation, so 1 also means that creating the window does not
    // call the hook.
    EXPECT_EQ(window.activated, 1);
    // The interface hears 0 for the loss and 1 for the return, once each and in that order.
    EXPECT_EQ(face.activations, (std::vector<std::uintptr_t>{0, 1}));
    window.CloseGameWindow();
}

TEST_F(GameWindow, AnExclusiveWindowStaysActiveAndTakesTheForegroundBack) {
    CountingGameWindow window;
    ASSERT_EQ(window.CreateGameWindow("game", kGameWindowExclusive, 320, 240, 0, 0, nullptr), nullptr);
    EXPECT_TRUE(window.GetExStyle() & platform::WS_EX_TOPMOST);
    PumpMessages();
    platform::headless::Activate(window.GetHandle(), false);
    platform::Message m;
    // The deactivation posts the timer message that brings the window back.
    while (platform::PeekMessage(&m, {}, true)) platform::DispatchMessage(m);
    // The window still counts as active although its deactivation hook has run, so the hook alone
    // does not tell that an exclusive window has stopped.
    EXPECT_TRUE(window.IsWindowActive());
    EXPECT_EQ(window.deactivated, 1);
    PumpMessages();
    EXPECT_EQ(platform::GetActiveWindow(), window.GetHandle());
    // Leaving the exclusive level works on the open window and takes the topmost style away at
    // once.
    ASSERT_EQ(window.ChangeCooperationLevel(0), nullptr);
    EXPECT_FALSE(window.GetExStyle() & platform::WS_EX_TOPMOST);
    window.CloseGameWindow();
}

TEST_F(GameWindow, TheCooperationLevelSwitchesFullScreenAndTheCursorClip) {
    VGameWindow window;
    // A given corner replaces the centring, and it lets the test see that leaving full screen
    // returns to this place: 100 + 640 = 740 and 100 + 480 = 580.
    const Point corner{100, 100};
    ASSERT_EQ(window.CreateGameWindow("game", 0, 640, 480, 0, 0, &corner), nullptr);
    PumpMessages();
    ASSERT_EQ(window.ChangeCooperationLevel(kGameWindowFullScreen), nullptr);
    EXPECT_EQ(platform::GetDisplayMode(), (DisplayMode{640, 480, 32, 60}));
    EXPECT_EQ(WindowRect(window), (Rect{0, 0, 640, 480}));
    ASSERT_EQ(window.ChangeCooperationLevel(0), nullptr);
    EXPECT_EQ(platform::GetDisplayMode(), kDesktop);
    EXPECT_EQ(WindowRect(window), (Rect{100, 100, 740, 580}));
    EXPECT_FALSE(window.GetStyle() & platform::WS_POPUP);
    EXPECT_FALSE(platform::headless::IsFullScreen(window.GetHandle()));
    // The clip holds the cursor inside the client area, right and bottom edges left out.
    ASSERT_EQ(window.ChangeCooperationLevel(kGameWindowClipCursor), nullptr);
    // Clipping goes together with the mouse capture, and both must be released when the level
    // drops to 0.
    EXPECT_EQ(platform::GetCapture(), window.GetHandle());
    platform::SetCursorPos(5000, 5000);
    Point cursor;
    platform::GetCursorPos(&cursor);
    // The client area ends at (740, 580), so its last pixel is (739, 579). The clip leaves that
    // edge out too, and the cursor stops at (738, 578).
    EXPECT_EQ(cursor, (Point{738, 578}));
    ASSERT_EQ(window.ChangeCooperationLevel(0), nullptr);
    EXPECT_EQ(platform::GetCapture(), 0u);
    platform::SetCursorPos(5000, 5000);
    platform::GetCursorPos(&cursor);
    EXPECT_EQ(cursor, (Point{5000, 5000}));
    // Without a fitting mode the error comes back and the level stays stored.
    UseModes({{320, 240, 32, 60}});
    // The modes are searched again at each switch to full screen, so a list that changed while the
    // window was open counts.
    EXPECT_STREQ(window.ChangeCooperationLevel(kGameWindowFullScreen),
                 "適合するディスプレイモードが見つかりませんでした。");
    // Creation falls back to level 0 in this situation. A later change does not, so the stored
    // level can name full screen while the caller holds an error.
    EXPECT_EQ(window.GetCooperationLevel(), kGameWindowFullScreen);
    window.CloseGameWindow();
}

TEST_F(GameWindow, SystemCommandsPassOnlyAsTheOptionsAllow) {
    VGameWindow window;
    MessageRecording face;
    window.AttachInterface(&face);
    ASSERT_EQ(window.CreateGameWindow("game", 0, 320, 240, 0, 0, nullptr), nullptr);
    PumpMessages();
    struct Case {
        std::int32_t options;
        std::uintptr_t command;
        bool closes;   // the interface hears WM_CLOSE
        bool reaches;  // the interface hears the command
    };
    // A command that is not allowed is swallowed before the interface sees it. An allowed close is
    // heard twice, as the command and as WM_CLOSE, and the minimize option does not open the way
    // for maximizing.
    const Case cases[] = {
        {kGameWindowDefaultOptions, platform::SC_CLOSE, false, false},
        {kGameWindowCloseBox, platform::SC_CLOSE, true, true},
        {kGameWindowDefaultOptions, platform::SC_MINIMIZE, false, false},
        {kGameWindowMinimizeBox, platform::SC_MINIMIZE, false, true},
        {kGameWindowMinimizeBox, platform::SC_MAXIMIZE, false, false},
        {kGameWindowDefaultOptions, platform::SC_SCREENSAVE, false, false},
        {kGameWindowScreenSaver, platform::SC_SCREENSAVE, false, true},
        {kGameWindowMonitorPower, platform::SC_MONITORPOWER, false, true},
        {kGameWindowDefaultOptions, platform::SC_MOVE, false, true},  // windowed: moving passes
        {kGameWindowDefaultOptions, platform::SC_MOUSEMENU, false, false},
        {kGameWindowDefaultOptions, 0xF180, false, true},  // others pass
    };
    for (const Case& c : cases) {
        // Called on the window's own thread, so the options hold for the command sent just below
        // without pumping.
        window.SetOptionalFuncFlag(c.options);
        face.seen.clear();
        // The system uses the low four bits of the command for itself, so the window has to mask
        // them before comparing; the 0x3 would break a plain comparison. A sent message is handled
        // before the call returns.
        window.SendMessage(platform::WM_SYSCOMMAND, c.command | 0x3, 0);
        const bool closed = std::count(face.seen.begin(), face.seen.end(), platform::WM_CLOSE) > 0;
        const bool reached = std::count(face.seen.begin(), face.seen.end(), platform::WM_SYSCOMMAND) > 0;
        EXPECT_EQ(closed, c.closes) << std::hex << c.command;
        EXPECT_EQ(reached, c.reaches) << std::hex << c.command;
        EXPECT_TRUE(platform::IsWindow(window.GetHandle()));  // never closed by the system
        // An allowed minimize has really been carried out, and without the restore the next case
        // would start from a minimized window.
        window.ShowWindow(platform::SW_RESTORE);
    }
    // The user's close box arrives as the close command.
    window.SetOptionalFuncFlag(kGameWindowCloseBox);
    face.seen.clear();
    platform::headless::Close(window.GetHandle());
    PumpMessages();
    // The user's close is turned into the command and then into WM_CLOSE, which must arrive once,
    // not once for each step. Closing for good is left to the program.
    EXPECT_EQ(std::count(face.seen.begin(), face.seen.end(), platform::WM_CLOSE), 1);
    EXPECT_TRUE(platform::IsWindow(window.GetHandle()));
    window.CloseGameWindow();
}

TEST_F(GameWindow, OptionsFromAnotherThreadTakeEffectWhenTheWindowsThreadHandlesThem) {
    VGameWindow window;
    ASSERT_EQ(window.CreateGameWindow("game", 0, 320, 240, 0, 0, nullptr), nullptr);
    PumpMessages();
    // Atomic, because one thread writes it while the other polls it.
    std::atomic<bool> done{false};
    std::thread other([&] {
        window.SetOptionalFuncFlag(kGameWindowCloseBox | kGameWindowImeEnabled | kGameWindowOpenIme);
        done = true;
    });
    // Only the window's thread applies them: nothing has changed yet.
    EXPECT_EQ(window.GetOptionalFuncFlag(), kGameWindowBlackBackground);
    // This thread has to handle messages while the other one runs, as only it can apply the
    // options; joining first would leave nobody to do so. Nothing is pumped after the loop, so the
    // options must be in force by the time the other thread's call returns.
    while (!done) {
        PumpMessages();
        std::this_thread::yield();
    }
    other.join();
    // Three options go in and two are read back: the request to open the IME is acted on but not
    // kept as a setting.
    EXPECT_EQ(window.GetOptionalFuncFlag(), kGameWindowCloseBox | kGameWindowImeEnabled);
    EXPECT_TRUE(window.GetStyle() & platform::WS_SYSMENU);
    EXPECT_TRUE(platform::headless::IsTextInputOn(window.GetHandle()));
    window.SetOptionalFuncFlag(kGameWindowMinimizeBox);
    // A minimize box is shown only together with the system menu, so both styles are set although
    // the close option is gone. The new options replace the whole set, which also turns text input
    // off.
    EXPECT_EQ(window.GetStyle() & (platform::WS_SYSMENU | platform::WS_MINIMIZEBOX),
              platform::WS_SYSMENU | platform::WS_MINIMIZEBOX);
    EXPECT_FALSE(platform::headless::IsTextInputOn(window.GetHandle()));
    window.CloseGameWindow();
}

TEST_F(GameWindow, PumpingEndsWithTheQuitMessageOrTheTime) {
    // With no time allowed and nothing to end it, the call returns 0 at once instead of waiting.
    EXPECT_EQ(VGameWindow::PumpMessages(0, 0, 0, 0), 0);
    platform::PostQuitMessage(3);
    // Without a time limit only the quit message can end this call. The result 1 says that it was
    // seen and is not the exit code 3.
    EXPECT_EQ(VGameWindow::PumpMessages(platform::kInfinite, 0, 0, 0), 1);
    VGameWindow window;
    ASSERT_EQ(window.CreateGameWindow("game", 0, 320, 240, 0, 0, nullptr), nullptr);
    window.PostMessage(platform::WM_USER, 0, 0);
    // The result is 0 again, because the time ran out with no quit message.
    EXPECT_EQ(VGameWindow::PumpMessages(5, window.GetHandle(), 0, 0), 0);
    platform::Message m;
    // The look without removal finds nothing for this window, so the posted message was taken out
    // during the wait and not merely left in the queue.
    EXPECT_FALSE(platform::PeekMessage(&m, {window.GetHandle(), 0, 0}, false));
    window.CloseGameWindow();
}
