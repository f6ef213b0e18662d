// Windows through the headless backend: creation, geometry, painting, timers, input, text input,
// activation and capture.
#include "platform/window.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/closure_queue.h"
#include "platform/headless.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "tests/platform/window_test_support.h"

using namespace platform;
using window_test::Codes;
using window_test::MakeWindow;
using window_test::Recorder;

namespace {

// Each test runs on the headless backend, where the test itself supplies the input through
// `headless::` calls. If the backend cannot be selected, the fatal assertion keeps the test body
// from running.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UseWindowBackend("headless")); }
};

// Keeps the order of arrival. The wheel test uses it to set aside the key messages that its held
// Control key produces.
std::vector<Message> OfCode(const std::vector<Message>& messages, std::uint32_t code) {
    std::vector<Message> found;
    for (const Message& m : messages) {
        if (m.code == code) found.push_back(m);
    }
    return found;
}

}  // namespace

TEST_F(WindowTest, CreationSendsCreateAndARefusalLeavesNoWindow) {
    Recorder refusing;
    // The Recorder returns this value for WM_CREATE. With -1 the creation fails and gives the
    // handle 0, yet the procedure still gets WM_DESTROY, so cleanup there must cope with a window
    // that was never handed out.
    refusing.createResult = -1;
    EXPECT_EQ(MakeWindow(&refusing, 0, 0, 10, 10), 0u);
    EXPECT_EQ(Codes(refusing.Pump()), (std::vector<std::uint32_t>{WM_CREATE, WM_DESTROY}));

    Recorder r;
    const WindowHandle w = MakeWindow(&r, 5, 6, 30, 20, WS_VISIBLE | WS_CAPTION);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowStyle(w), WS_VISIBLE | WS_CAPTION);
    // Shown with activation: the window is active, has the focus and will paint.
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    // The list can end at WM_PAINT because the Recorder calls BeginPaint for it. Without that the
    // update would stay pending and Pump would keep finding paint messages.
    EXPECT_EQ(Codes(r.Pump()),
              (std::vector<std::uint32_t>{WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT}));
    EXPECT_EQ(GetWindowText(w), "test");
    ASSERT_TRUE(SetWindowText(w, "窓"));
    EXPECT_EQ(GetWindowText(w), "窓");
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetActiveWindow(), 0u);
    // Pump moves the recorded messages out, so each call returns only what came since the previous
    // one; here that is the destruction alone.
    EXPECT_EQ(Codes(r.Pump()), (std::vector<std::uint32_t>{WM_DESTROY}));
    EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowTest, MovingAndSizingReportTheNewPlace) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 10, 20, 100, 50);
    // Drops the creation messages, so that the first case sees only its own.
    r.Pump();
    // One SetWindowPos call with the place and messages it should give. `expected` holds edges,
    // not a size: 100 × 50 at (40, 60) is {40, 60, 140, 110}.
    struct Case {
        int x, y, width, height;
        std::uint32_t flags;
        Rect expected;
        std::vector<std::uint32_t> messages;
    };
    // The cases build on each other, so their order matters. The second keeps (40, 60) and takes
    // 64 × 32, giving right 104 and bottom 92. The third passes the size the window already has,
    // so only WM_MOVE comes. The fourth has its numbers ignored by both flags and sends nothing.
    // The last changes both, and the move is reported before the size.
    const Case cases[] = {
        {40, 60, 0, 0, SWP_NOSIZE, {40, 60, 140, 110}, {WM_MOVE}},
        {0, 0, 64, 32, SWP_NOMOVE, {40, 60, 104, 92}, {WM_SIZE}},
        {-5, -7, 64, 32, 0, {-5, -7, 59, 25}, {WM_MOVE}},
        {1, 2, 3, 4, SWP_NOMOVE | SWP_NOSIZE, {-5, -7, 59, 25}, {}},
        {0, 0, 8, 8, 0, {0, 0, 8, 8}, {WM_MOVE, WM_SIZE}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetWindowPos(w, c.x, c.y, c.width, c.height, c.flags));
        Rect rect;
        ASSERT_TRUE(GetWindowRect(w, &rect));
        EXPECT_EQ(rect, c.expected);
        const auto messages = r.Pump();
        std::vector<std::uint32_t> codes;
        for (const Message& m : messages) {
            // The table lists no paints, so repainting that follows a change of geometry is left
            // out of the comparison.
            if (m.code == WM_PAINT) continue;
            codes.push_back(m.code);
            if (m.code == WM_MOVE) {
                // The coordinates are read back as signed values: the third case has -5 and -7
                // here.
                EXPECT_EQ(GetXLParam(m.lParam), c.expected.left);
                EXPECT_EQ(GetYLParam(m.lParam), c.expected.top);
            }
            if (m.code == WM_SIZE) {
                EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(m.lParam)),
                          static_cast<std::uint32_t>(c.expected.Width()));
                EXPECT_EQ(HiWord(static_cast<std::uintptr_t>(m.lParam)),
                          static_cast<std::uint32_t>(c.expected.Height()));
            }
        }
        EXPECT_EQ(codes, c.messages);
    }
    ASSERT_TRUE(SetWindowPos(w, 100, 200, 30, 40, 0));
    Rect client;
    ASSERT_TRUE(GetClientRect(w, &client));
    // This window has no frame style, so its client area is as large as the window, and it starts
    // at (0, 0) wherever the window stands.
    EXPECT_EQ(client, (Rect{0, 0, 30, 40}));
    Point p{3, -4};
    ASSERT_TRUE(ClientToScreen(w, &p));
    // The client origin is at (100, 200), so (3, -4) becomes (103, 196). A point outside the
    // client area is converted like any other.
    EXPECT_EQ(p, (Point{103, 196}));
    ASSERT_TRUE(ScreenToClient(w, &p));
    EXPECT_EQ(p, (Point{3, -4}));
    // The window holds a pointer to `r` for its procedure, so it is destroyed before `r` goes out
    // of scope.
    DestroyWindow(w);
    EXPECT_FALSE(GetWindowRect(w, &client));
}

TEST_F(WindowTest, InvalidatedRectanglesMakeOnePaintWithTheirUnion) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 100, 80);
    r.Pump();
    // The union of `a`, `b` and `edge` is {10, 5, 120, 95}; the 100 × 80 client area cuts it to
    // {10, 5, 100, 80}. `outside` starts beyond both limits and has nothing in common with the
    // client area.
    const Rect a{10, 10, 20, 20}, b{50, 5, 60, 15}, outside{200, 200, 300, 300}, edge{90, 70, 120, 95};
    InvalidateRect(w, &outside);  // nothing of the client area: no paint
    Rect update;
    EXPECT_FALSE(GetUpdateRect(w, &update));
    InvalidateRect(w, &a);
    InvalidateRect(w, &b);
    InvalidateRect(w, &edge);
    ASSERT_TRUE(GetUpdateRect(w, &update));
    EXPECT_EQ(update, (Rect{10, 5, 100, 80}));  // the union, clipped to the client area
    Message m;
    ASSERT_TRUE(PeekMessage(&m, {}, true));
    EXPECT_EQ(m.code, WM_PAINT);
    Rect paint;
    // Removing WM_PAINT from the queue does not settle the request. BeginPaint does: it hands over
    // the pending rectangle and clears it, after which neither GetUpdateRect nor PeekMessage finds
    // anything.
    ASSERT_TRUE(BeginPaint(w, &paint));
    EXPECT_EQ(paint, update);
    EXPECT_FALSE(GetUpdateRect(w, nullptr));
    EXPECT_FALSE(PeekMessage(&m, {}, false));

    // A request that is validated before it is taken makes no paint; a part leaves it whole.
    InvalidateRect(w, &a);
    const Rect part{10, 10, 15, 15};
    ValidateRect(w, &part);
    EXPECT_TRUE(GetUpdateRect(w, nullptr));
    // A null rectangle stands for the whole client area, so this cancels what the partial
    // validation left.
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, nullptr));
    EXPECT_FALSE(PeekMessage(&m, {}, false));

    // UpdateWindow paints at once, and only when something waits.
    InvalidateRect(w, nullptr);
    UpdateWindow(w);
    // One paint and not two: the Recorder's BeginPaint has cleared the request during
    // UpdateWindow, before Pump looks at the queue.
    EXPECT_EQ(Codes(r.Pump()), (std::vector<std::uint32_t>{WM_PAINT}));
    UpdateWindow(w);
    EXPECT_TRUE(r.Pump().empty());
    DestroyWindow(w);
}

TEST_F(WindowTest, TimersTickOnTheVirtualClockAndEndWithTheWindow) {
    // Time moves only through AdvanceVirtualClock from here on, so the number of ticks does not
    // depend on how fast the test runs.
    UseVirtualClock(0);
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    ASSERT_TRUE(SetWindowTimer(w, 1, 16));
    bool fromOtherThread = true;
    // Only the thread that owns the window may set its timers. The flag starts as true so that the
    // check cannot pass without the call's answer, and the join comes before the flag is read.
    std::thread([&] { fromOtherThread = SetWindowTimer(w, 2, 16); }).join();
    EXPECT_FALSE(fromOtherThread);
    // Exactly one period: a timer is due when its full interval has passed, not after it.
    AdvanceVirtualClock(16);
    const auto ticks = r.Pump();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].code, WM_TIMER);
    EXPECT_EQ(ticks[0].target, w);
    EXPECT_EQ(ticks[0].wParam, 1u);
    DestroyWindow(w);
    r.Pump();
    // More than six periods of 16; a timer that outlived its window would show up here.
    AdvanceVirtualClock(100);
    EXPECT_TRUE(r.Pump().empty());
    EXPECT_FALSE(KillWindowTimer(w, 1));
    // Gives the real clock back to the tests that run later in this process.
    UseRealClock();
}

TEST_F(WindowTest, MouseMessagesPackButtonsAndPositions) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 100, 50, 200, 100);
    r.Pump();
    struct Case {
        std::uint32_t code;
        int x, y;
        // The expected wParam: the buttons held after the event. A press includes its own button
        // and a release leaves it out.
        std::uintptr_t keys;
    };
    // The backend remembers the buttons between calls, so the order matters. Releasing the left
    // button in the fifth case still reports MK_RBUTTON from the third. A double click counts as a
    // press and needs its own release.
    const Case cases[] = {
        {WM_MOUSEMOVE, 10, 20, 0},
        {WM_LBUTTONDOWN, 11, 21, MK_LBUTTON},
        {WM_RBUTTONDOWN, 12, 22, MK_LBUTTON | MK_RBUTTON},
        {WM_MOUSEMOVE, 199, 99, MK_LBUTTON | MK_RBUTTON},
        {WM_LBUTTONUP, 0, 0, MK_RBUTTON},
        {WM_RBUTTONUP, 1, 1, 0},
        {WM_LBUTTONDBLCLK, 2, 2, MK_LBUTTON},
        {WM_LBUTTONUP, 2, 2, 0},
    };
    for (const Case& c : cases) {
        headless::Mouse(w, c.code, c.x, c.y);
        const auto messages = r.Pump();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].code, c.code);
        EXPECT_EQ(messages[0].wParam, c.keys) << std::hex << c.code;
        EXPECT_EQ(GetXLParam(messages[0].lParam), c.x);
        EXPECT_EQ(GetYLParam(messages[0].lParam), c.y);
        Point cursor;
        GetCursorPos(&cursor);
        // Messages carry client positions, while the cursor is kept in screen positions: (10, 20)
        // in this window is (110, 70) on the screen.
        EXPECT_EQ(cursor, (Point{100 + c.x, 50 + c.y}));
    }
    // The wheel gives the screen position and the signed delta in the high word.
    headless::Key(w, VK_CONTROL, true);
    headless::Wheel(w, 5, 6, -WHEEL_DELTA);
    headless::Key(w, VK_CONTROL, false);
    const auto wheel = OfCode(r.Pump(), WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 1u);
    // HiWord gives the 16 bits without a sign; the cast restores the negative delta.
    EXPECT_EQ(static_cast<std::int16_t>(HiWord(wheel[0].wParam)), -WHEEL_DELTA);
    EXPECT_EQ(LoWord(wheel[0].wParam), MK_CONTROL);
    // 100 + 5 and 50 + 6: unlike the button and move messages above, the wheel is not relative to
    // the client area.
    EXPECT_EQ(GetXLParam(wheel[0].lParam), 105);
    EXPECT_EQ(GetYLParam(wheel[0].lParam), 56);
    DestroyWindow(w);
}

TEST_F(WindowTest, CaptureTakesTheMouseWithCoordinatesOfTheCaptor) {
    Recorder r1, r2;
    const WindowHandle w1 = MakeWindow(&r1, 100, 100, 50, 50);
    const WindowHandle w2 = MakeWindow(&r2, 0, 0, 50, 50);
    r1.Pump();
    r2.Pump();
    // SetCapture returns the previous captor, and there was none.
    EXPECT_EQ(SetCapture(w1), 0u);
    EXPECT_EQ(GetCapture(), w1);
    // The point (10, 20) of w2 is also (10, 20) on the screen. Seen from w1 at (100, 100) it is
    // (-90, -80), and w2 hears nothing of it.
    headless::Mouse(w2, WM_MOUSEMOVE, 10, 20);
    EXPECT_TRUE(r2.Pump().empty());
    const auto captured = r1.Pump();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(GetXLParam(captured[0].lParam), -90);  // left of the captor: negative
    EXPECT_EQ(GetYLParam(captured[0].lParam), -80);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    headless::Mouse(w2, WM_MOUSEMOVE, 10, 20);
    EXPECT_EQ(r2.Pump().size(), 1u);
    EXPECT_TRUE(r1.Pump().empty());
    // Destroying the captor ends the capture.
    SetCapture(w1);
    DestroyWindow(w1);
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(w2);
}

TEST_F(WindowTest, KeyMessagesCarryScanCodesAndTransitions) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    struct Case {
        std::uint32_t key;
        bool down;
        std::vector<std::uint32_t> codes;
        // The low word is the repeat count and bits 16 to 23 are the scan code. Bit 24 marks an
        // extended key, bit 29 Alt held, bit 30 that the key was down before, bit 31 a release.
        // Releasing 'A' with scan code 0x1E sets bits 30 and 31: 0xC01E0001.
        std::uint32_t lParam;  // of the first message
    };
    // Key states carry over from case to case, so presses and releases must stay paired and in
    // order. Return brings its own WM_CHAR, but 'A' does not: printable text comes through
    // headless::Text. Releasing Alt gives 0xC0380001 without bit 29, because Alt is no longer held
    // by then.
    const Case cases[] = {
        {'A', true, {WM_KEYDOWN}, 0x001E0001},
        {'A', true, {WM_KEYDOWN}, 0x401E0001},  // held: it was down before
        {'A', false, {WM_KEYUP}, 0xC01E0001},
        {VK_RETURN, true, {WM_KEYDOWN, WM_CHAR}, 0x001C0001},
        {VK_RETURN, false, {WM_KEYUP}, 0xC01C0001},
        {VK_CONVERT, true, {WM_KEYDOWN}, 0x00790001},
        {VK_CONVERT, false, {WM_KEYUP}, 0xC0790001},
        {VK_OEM_5, true, {WM_KEYDOWN}, 0x007D0001},  // the yen key
        {VK_OEM_5, false, {WM_KEYUP}, 0xC07D0001},
        {VK_LEFT, true, {WM_KEYDOWN}, 0x014B0001},  // an extended key
        {VK_LEFT, false, {WM_KEYUP}, 0xC14B0001},
        {VK_MENU, true, {WM_SYSKEYDOWN}, 0x20380001},
        {'F', true, {WM_SYSKEYDOWN}, 0x20210001},  // with Alt held
        {'F', false, {WM_SYSKEYUP}, 0xE0210001},
        {VK_MENU, false, {WM_SYSKEYUP}, 0xC0380001},
    };
    for (const Case& c : cases) {
        headless::Key(w, c.key, c.down);
        const auto messages = r.Pump();
        // Every expected list has at least one code, so passing this assertion also guarantees
        // that messages[0] exists.
        ASSERT_EQ(Codes(messages), c.codes) << std::hex << c.key << " " << c.down;
        EXPECT_EQ(messages[0].wParam, c.key);
        EXPECT_EQ(static_cast<std::uint32_t>(messages[0].lParam), c.lParam)
            << std::hex << c.key << " " << c.down;
    }
    // Each press toggles bit 0; bit 15 is set only while the key is down.
    const std::uint16_t before = GetKeyState(VK_CAPITAL);
    // The toggle is compared with its earlier value, not with a fixed one, since its starting
    // state is not set here. If bit 0 was clear, the press gives 0x8001 and the release 0x0001.
    headless::Key(w, VK_CAPITAL, true);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), static_cast<std::uint16_t>(0x8000 | ((before & 1) ^ 1)));
    headless::Key(w, VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), static_cast<std::uint16_t>((before & 1) ^ 1));
    r.Pump();
    DestroyWindow(w);
}

TEST_F(WindowTest, TextAndCompositionArriveAsCharactersAndInputMethodMessages) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    // With no composition running, each UTF-16 unit becomes one WM_CHAR and no key messages are
    // made.
    headless::Text(w, u"aあ");
    const auto typed = r.Pump();
    ASSERT_EQ(Codes(typed), (std::vector<std::uint32_t>{WM_CHAR, WM_CHAR}));
    EXPECT_EQ(typed[0].wParam, u'a');
    EXPECT_EQ(typed[1].wParam, u'あ');

    // Compositions reach only a window that asked for text input.
    headless::Composition(w, u"か");
    // The composition is dropped, not kept for later: the messages after StartTextInput belong
    // only to the two compositions that follow it.
    EXPECT_TRUE(r.Pump().empty());
    ASSERT_TRUE(StartTextInput(w));
    EXPECT_TRUE(headless::IsTextInputOn(w));
    const Rect caret{4, 5, 6, 20};
    SetCompositionRect(w, caret);
    EXPECT_EQ(headless::GetCompositionRect(w), caret);
    // The first composition opens the session with WM_IME_STARTCOMPOSITION; the second only
    // updates it.
    headless::Composition(w, u"か");
    headless::Composition(w, u"かん");
    auto messages = r.Pump();
    EXPECT_EQ(Codes(messages),
              (std::vector<std::uint32_t>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(messages[1].lParam & GCS_COMPSTR, GCS_COMPSTR);
    std::u16string text;
    // The string is the current state and not that of a given message. Both updates were
    // dispatched before this call, so only the latest text can be read.
    GetCompositionString(w, &text);
    EXPECT_EQ(text, u"かん");
    // Text that arrives during a composition commits it: the result is announced, the composition
    // ends, and then the character itself follows.
    headless::Text(w, u"漢");
    messages = r.Pump();
    EXPECT_EQ(Codes(messages),
              (std::vector<std::uint32_t>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_CHAR}));
    EXPECT_EQ(messages[0].lParam & GCS_RESULTSTR, GCS_RESULTSTR);
    // The result can still be read after the composition has ended, whereas the composition string
    // is empty by then.
    GetResultString(w, &text);
    EXPECT_EQ(text, u"漢");
    GetCompositionString(w, &text);
    EXPECT_EQ(text, u"");
    // An abandoned composition ends with an empty one; stopping ends a running one.
    headless::Composition(w, u"x");
    headless::Composition(w, u"");
    EXPECT_EQ(Codes(r.Pump()), (std::vector<std::uint32_t>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION,
                                                           WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    headless::Composition(w, u"y");
    StopTextInput(w);
    EXPECT_FALSE(headless::IsTextInputOn(w));
    EXPECT_EQ(Codes(r.Pump()).back(), WM_IME_ENDCOMPOSITION);
    DestroyWindow(w);
}

TEST_F(WindowTest, ActivationMovesTheFocusAndDeactivationEndsTheCapture) {
    Recorder r1, r2;
    // Both windows are created hidden and are not activated, so the activation messages below come
    // from headless::Activate alone.
    const WindowHandle w1 = MakeWindow(&r1, 0, 0, 10, 10);
    const WindowHandle w2 = MakeWindow(&r2, 0, 0, 10, 10);
    r1.Pump();
    r2.Pump();
    headless::Activate(w1, true);
    EXPECT_EQ(Codes(r1.Pump()), (std::vector<std::uint32_t>{WM_ACTIVATE, WM_SETFOCUS}));
    headless::Activate(w2, true);
    const auto lost = r1.Pump();
    ASSERT_EQ(Codes(lost), (std::vector<std::uint32_t>{WM_ACTIVATE, WM_KILLFOCUS}));
    EXPECT_EQ(lost[0].wParam, WA_INACTIVE);
    const auto gained = r2.Pump();
    ASSERT_EQ(Codes(gained), (std::vector<std::uint32_t>{WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(gained[0].wParam, WA_ACTIVE);
    // The gaining window learns from lParam which window was active before it.
    EXPECT_EQ(gained[0].lParam, static_cast<std::intptr_t>(w1));
    EXPECT_EQ(GetFocus(), w2);
    // Keys go to the window with the focus.
    headless::Key(w1, 'Q', true);
    headless::Key(w1, 'Q', false);
    EXPECT_TRUE(r1.Pump().empty());
    // The press and the release, although both were addressed to w1.
    EXPECT_EQ(r2.Pump().size(), 2u);
    SetCapture(w2);
    // No other window takes over, so there is no active window afterwards and the capture set just
    // before is gone.
    headless::Activate(w2, false);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(GetActiveWindow(), 0u);
    headless::Close(w1);
    const auto closing = r1.Pump();
    // The Recorder does not pass messages on to DefWindowProc, so the command stops here until the
    // test hands it over itself.
    EXPECT_EQ(Codes(closing), (std::vector<std::uint32_t>{WM_SYSCOMMAND}));
    EXPECT_EQ(closing[0].wParam, SC_CLOSE);
    // Left to the default, the command asks the window to close.
    DefWindowProc(closing[0]);
    EXPECT_EQ(Codes(r1.Pump()), (std::vector<std::uint32_t>{WM_CLOSE}));
    DestroyWindow(w1);
    DestroyWindow(w2);
}

TEST_F(WindowTest, AWindowOfAnotherThreadGetsItsMessagesThere) {
    // State shared by the test thread and the thread that owns the window. The handle, the thread
    // id and the paint count are atomic; the two events tell the test when they can be read.
    struct Owner {
        Recorder recorder;
        std::atomic<WindowHandle> window{0};
        std::atomic<ThreadId> thread{0};
        Event ready{true, false};
        std::atomic<int> paints{0};
        Event painted{true, false};
        // Runs on the owner's thread. WM_USER answers with the id of the thread it runs on, which
        // is how the test proves where a sent message is handled; WM_USER + 1 carries closures,
        // whose entry is named by wParam.
        static std::intptr_t Procedure(const Message& m, void* user) {
            auto* self = static_cast<Owner*>(user);
            if (m.code == WM_USER + 1) return RunClosure(m.target, m.wParam);
            if (m.code == WM_PAINT) {
                // Counted before the event is set, so a test thread that wakes up already sees
                // this paint. BeginPaint in between settles the request; otherwise GetMessage
                // would deliver it again.
                ++self->paints;
                BeginPaint(m.target, nullptr);
                self->painted.Set();
            }
            if (m.code == WM_USER) return static_cast<std::intptr_t>(CurrentThreadId());
            return 0;
        }
    } owner;
    std::thread t([&] {
        WindowDesc desc;
        desc.width = 20;
        desc.height = 20;
        // Created inside the thread, because a window belongs to the thread that creates it and
        // its messages are dispatched there.
        owner.window = CreateWindow(desc, &Owner::Procedure, &owner);
        owner.thread = CurrentThreadId();
        // Set only after the handle and the thread id are stored, since the test reads both as
        // soon as its wait ends.
        owner.ready.Set();
        Message m;
        while (GetMessage(&m)) DispatchMessage(m);
        DestroyWindow(owner.window);
    });
    owner.ready.Wait(kInfinite);
    const WindowHandle w = owner.window;
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), static_cast<std::intptr_t>(owner.thread));
    std::intptr_t result = 0;
    ASSERT_TRUE(SendClosure(
        w, WM_USER + 1, [] { return static_cast<std::intptr_t>(CurrentThreadId()); }, kInfinite, &result));
    EXPECT_EQ(result, static_cast<std::intptr_t>(owner.thread));
    // Three requests made before the owner looks give one paint: the owner is held by a send.
    std::intptr_t three = 0;
    SendClosure(
        w, WM_USER + 1,
        [&] {
            // All three calls run inside one dispatched message, so the owner cannot fetch a paint
            // between them.
            for (int i = 0; i < 3; ++i) InvalidateRect(w, nullptr);
            return std::intptr_t{3};
        },
        kInfinite, &three);
    owner.painted.Wait(kInfinite);
    SendMessage(w, WM_USER, 0, 0);  // the owner has looked at its queue again since
    EXPECT_EQ(owner.paints, 1);
    // WM_QUIT makes GetMessage return false, and the owner leaves its loop and destroys the window
    // itself.
    PostThreadMessage(owner.thread, 0, WM_QUIT, 0, 0);
    // After the join the destruction is complete, so the checks below do not race with it, and
    // `owner` is no longer used by the thread.
    t.join();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
}

TEST_F(WindowTest, TheDefaultProcedureClosesAndSetsTheCursor) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    // A cursor other than the arrow, so that a change made by the default procedure can be seen.
    SetSystemCursor(SystemCursor::kWait);
    struct Case {
        std::uint32_t code;
        std::intptr_t lParam;
        std::intptr_t result;
        SystemCursor cursor;
    };
    // The low word of lParam is the hit-test code. Only HTCLIENT sets the arrow and returns 1 for
    // handled. The last case expects the arrow because it remains from the case before.
    const Case cases[] = {
        {WM_SETCURSOR, MakeLParam(2, WM_MOUSEMOVE), 0, SystemCursor::kWait},  // outside the client area
        {WM_SETCURSOR, MakeLParam(HTCLIENT, WM_MOUSEMOVE), 1, SystemCursor::kArrow},
        {WM_USER, 0, 0, SystemCursor::kArrow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefWindowProc(Message{w, c.code, 0, c.lParam, 0}), c.result);
        EXPECT_EQ(GetSystemCursor(), c.cursor);
    }
    // Closing from another thread leaves the window: only its owner may destroy it.
    std::thread([w] { DefWindowProc(Message{w, WM_CLOSE, 0, 0, 0}); }).join();
    EXPECT_TRUE(IsWindow(w));
    DefWindowProc(Message{w, WM_CLOSE, 0, 0, 0});
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, ADisabledWindowGetsNoMouseMessagesAndStylesFollowTheState) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    EXPECT_FALSE(EnableWindow(w, false));  // it was enabled
    EXPECT_EQ(GetWindowStyle(w) & WS_DISABLED, WS_DISABLED);
    headless::Mouse(w, WM_LBUTTONDOWN, 1, 1);
    headless::Mouse(w, WM_LBUTTONUP, 1, 1);
    // Only the change of state is recorded; neither the press nor the release was delivered.
    EXPECT_EQ(Codes(r.Pump()), (std::vector<std::uint32_t>{WM_ENABLE}));
    EXPECT_TRUE(EnableWindow(w, true));  // it was disabled
    EXPECT_EQ(Codes(r.Pump()), (std::vector<std::uint32_t>{WM_ENABLE}));
    // Setting the style shows and disables the window through the same calls.
    SetWindowStyle(w, WS_VISIBLE | WS_DISABLED | WS_CAPTION);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_EQ(GetWindowStyle(w), WS_VISIBLE | WS_DISABLED | WS_CAPTION);
    // Clearing the bits has the reverse effect: the window is hidden and enabled again.
    SetWindowStyle(w, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindowEnabled(w));
    DestroyWindow(w);
}

TEST_F(WindowTest, WorkLeftForADestroyedWindowIsDropped) {
    Recorder r;
    const WindowHandle w = MakeWindow(&r, 0, 0, 10, 10);
    r.Pump();
    bool ran = false;
    ASSERT_TRUE(PostClosure(w, WM_USER + 1, [&] {
        ran = true;
        return std::intptr_t{1};
    }));
    Message m;
    // Looks without removing, to learn the wParam that names the posted entry while the closure
    // stays queued.
    ASSERT_TRUE(PeekMessage(&m, {w, 0, 0}, false));
    // Destroying the window discards its queued closures, so RunClosure below returns 0 instead of
    // the closure's 1.
    DestroyWindow(w);
    // Even a message that names the entry and the old handle finds nothing to run.
    EXPECT_EQ(RunClosure(w, m.wParam), 0);
    EXPECT_FALSE(ran);
    // Leaves the thread's queue empty for the next test.
    r.Pump();
}
