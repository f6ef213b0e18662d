// Real windows through SDL: a presented picture reads back with its pixels, a picture cursor is
// shown, and an SDL key or text event arrives as the engine's message. Runs where a display exists
// (the suite starts a private Xvfb for it).
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menu.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"

using namespace platform;

namespace {

// SdlIdOfCaption finds the window by this text, so no other SDL window in the process may carry
// it.
constexpr const char* kCaption = "qurello sdl smoke";

// The window procedure adds nothing of its own: the tests catch messages in the queue, before they
// are dispatched.
std::intptr_t Quiet(const Message& m, void*) {
    return DefWindowProc(m);
}

// The first message of the window with that code, pumping the calling thread's queue for at most
// ten seconds of waiting.
bool AwaitMessage(WindowHandle window, std::uint32_t code, Message* found) {
    for (int round = 0; round < 20; ++round) {
        Message m;
        while (PeekMessage(&m, {}, true)) {
            // The awaited message is handed back without being dispatched. Those that come before
            // it are dispatched and gone, so a test has to await its messages in the order in
            // which they arrive.
            if (m.target == window && m.code == code) {
                *found = m;
                return true;
            }
            DispatchMessage(m);
        }
        WaitForEventsOrMessage(nullptr, 0, 500);
    }
    return false;
}

// SDL events name their window by SDL's own id, not by the WindowHandle. SDL counts ids from 1 and
// never gives out 0, which therefore means not found; 64 merely bounds the search.
Uint32 SdlIdOfCaption() {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w != nullptr && std::strcmp(SDL_GetWindowTitle(w), kCaption) == 0) return id;
    }
    return 0;
}

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // The skip returns from SetUp at once and leaves window_ at 0.
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
        // The backend has to be picked before the first window is made, as it is chosen once per
        // process.
        ASSERT_TRUE(UseWindowBackend("sdl"));
        WindowDesc desc;
        desc.caption = kCaption;
        desc.style = WS_VISIBLE;
        desc.x = 10;
        desc.y = 10;
        desc.width = 64;
        desc.height = 48;
        window_ = CreateWindow(desc, &Quiet, nullptr);
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there is no window to destroy.
        if (window_ != 0) DestroyWindow(window_);
    }
    WindowHandle window_ = 0;
};

}  // namespace

TEST_F(SdlWindow, APresentedPictureReadsBackScaledToTheNearestPixel) {
    // 32 × 24, shown at twice its size over the whole client area.
    std::vector<std::uint32_t> picture(32 * 24);
    // Each pixel gets a colour of its own: green is at most 23 * 10 = 230 and blue at most 31 * 7
    // = 217, so neither spills into the next byte. A shifted or swapped pixel would be counted as
    // wrong.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x)
            picture[static_cast<std::size_t>(y * 32 + x)] = 0xFF000000u | (y * 10) << 8 | x * 7;
    }
    Presentation p;
    p.image.topRow = reinterpret_cast<const std::uint8_t*>(picture.data());
    // The pitch is in bytes, four for each pixel.
    p.image.pitch = 32 * 4;
    p.image.width = 32;
    p.image.height = 24;
    p.dirty = Rect{0, 0, 32, 24};
    p.source = p.dirty;
    p.destination = Rect{0, 0, 64, 48};
    ASSERT_TRUE(Present(window_, p));
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadWindowPixels(window_, &shown, &width, &height));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    int wrong = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Each picture pixel covers a block of two by two: window pixel (11, 10) halves to
            // picture pixel (5, 5). The masks drop the top byte, which is not part of the colour.
            const std::uint32_t expected = picture[static_cast<std::size_t>(y / 2 * 32 + x / 2)] & 0xFFFFFF;
            if ((shown[static_cast<std::size_t>(y * 64 + x)] & 0xFFFFFF) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);

    // Only the dirty rectangle is copied in.
    picture[0] = 0xFFFFFFFFu;           // outside it
    picture[5 * 32 + 5] = 0xFF123456u;  // inside
    // The dirty rectangle is in picture coordinates and holds (5, 5) but not (0, 0), while source
    // and destination still span everything. So window pixel (10, 10) shows the new colour and (0,
    // 0) keeps its old black, although the picture in memory is now white there.
    p.dirty = Rect{4, 4, 8, 8};
    ASSERT_TRUE(Present(window_, p));
    ASSERT_TRUE(ReadWindowPixels(window_, &shown, &width, &height));
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(shown[static_cast<std::size_t>(10 * 64 + 10)] & 0xFFFFFF, 0x123456u);
}

TEST_F(SdlWindow, KeyAndTextEventsArriveAsWindowMessages) {
    const Uint32 id = SdlIdOfCaption();
    ASSERT_NE(id, 0u);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    Message m;
    ASSERT_TRUE(AwaitMessage(window_, WM_KEYDOWN, &m));
    EXPECT_EQ(m.wParam, static_cast<std::uintptr_t>('A'));
    // Bits 16 to 23 of lParam carry the keyboard's scan code, which is 0x1E for the A key on a PC
    // keyboard, and not SDL's own number for it.
    EXPECT_EQ((m.lParam >> 16) & 0xFF, 0x1E);
    // The same event is sent again as a release; only its type and state differ.
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    ASSERT_TRUE(AwaitMessage(window_, WM_KEYUP, &m));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "\xE3\x81\x82");  // あ in UTF-8
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    ASSERT_TRUE(AwaitMessage(window_, WM_CHAR, &m));
    // The three UTF-8 bytes arrive as one UTF-16 unit: 0xE3 0x81 0x82 carry the bits 3, 01 and 02,
    // which join to 0x3042.
    EXPECT_EQ(m.wParam, 0x3042u);
}

TEST_F(SdlWindow, AVirtualJoystickReachesTheWindowThatCapturedIt) {
    // The device has two axes, four buttons and no hat, which the capabilities below must repeat.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    // The backend opens it when its UI thread sees it arrive.
    for (int round = 0; round < 100 && GetJoystickCount() == 0; ++round) SDL_Delay(10);
    ASSERT_EQ(GetJoystickCount(), 1);
    JoystickCaps caps;
    ASSERT_TRUE(GetJoystickCaps(0, &caps));
    EXPECT_EQ(caps.axes, 2);
    EXPECT_EQ(caps.buttons, 4);
    ASSERT_TRUE(CaptureJoystick(window_, 0));
    SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
    // An event without content of its own, pushed after each change of the virtual joystick so
    // that a wait for SDL events ends.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
    Message m;
    ASSERT_TRUE(AwaitMessage(window_, MM_JOY1MOVE, &m));
    JoystickState state;
    ASSERT_TRUE(GetJoystickState(0, &state));
    // SDL's axes are signed and the engine's are unsigned, so the lowest value, -32768, becomes 0.
    EXPECT_EQ(state.x, 0u);
    SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
    SDL_PushEvent(&wake);
    ASSERT_TRUE(AwaitMessage(window_, MM_JOY1BUTTONDOWN, &m));
    // The message carries the button as a bit, not as an index: button 2 gives 4.
    EXPECT_EQ(m.wParam, 1u << 2);
    ReleaseJoystick(0);
    SDL_JoystickClose(joystick);
    // The virtual device belongs to the whole process, so it is closed and detached to keep it
    // from the joystick count of other tests.
    SDL_JoystickDetachVirtual(index);
}

TEST_F(SdlWindow, APopupMenuIsDrawnInTheWindowAndAClickOnARowSendsItsCommand) {
    const Uint32 id = SdlIdOfCaption();
    ASSERT_NE(id, 0u);
    // The call returns while the menu is still open, which lets the test read its pixels and then
    // click. The corner shows the frame's colour, and (3, 3) the background inside it.
    ASSERT_TRUE(TrackPopupMenu(window_, {{"Copy", 0xE122, true}}, Point{0, 0}));
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadWindowPixels(window_, &shown, &width, &height));
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shown[static_cast<std::size_t>(3 * width + 3)] & 0xFFFFFF, 0xF0F0F0u);
    // A click is a press and a release, both at (4, 4), which lies inside the only row.
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.type = type;
        click.button.windowID = id;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        click.button.x = 4;
        click.button.y = 4;
        ASSERT_EQ(SDL_PushEvent(&click), 1);
    }
    Message m;
    ASSERT_TRUE(AwaitMessage(window_, WM_COMMAND, &m));
    EXPECT_EQ(m.wParam, 0xE122u);
    // The menu is gone: the picture shows again.
    ASSERT_TRUE(ReadWindowPixels(window_, &shown, &width, &height));
    // Nothing was ever presented to this window, so what shows again in the corner is black.
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0u);
}

TEST_F(SdlWindow, APictureCursorIsMadeOnceAndGivesWayToSystemCursors) {
    std::vector<std::uint32_t> pixels(16 * 16, 0xFFFF0000u);
    ImageView view;
    view.topRow = reinterpret_cast<const std::uint8_t*>(pixels.data());
    view.pitch = 16 * 4;
    view.width = 16;
    view.height = 16;
    const CursorHandle cursor = CreateCursor(view, 3, 4);
    ASSERT_NE(cursor, 0u);
    SetSystemCursor(SystemCursor::kArrow);
    // Cursors are compared by their SDL pointers. Getting the same pointer on the second SetCursor
    // shows that the picture cursor was kept and not built anew.
    SDL_Cursor* const arrow = SDL_GetCursor();
    ASSERT_TRUE(SetCursor(cursor));
    SDL_Cursor* const picture = SDL_GetCursor();
    EXPECT_NE(picture, arrow);
    SetSystemCursor(SystemCursor::kArrow);
    EXPECT_EQ(SDL_GetCursor(), arrow);
    ASSERT_TRUE(SetCursor(cursor));
    EXPECT_EQ(SDL_GetCursor(), picture);
    EXPECT_TRUE(DestroyCursor(cursor));
    // Destroying the cursor while it is shown brings the arrow back, so SDL is not left with a
    // cursor that no longer exists.
    EXPECT_EQ(SDL_GetCursor(), arrow);
}
