// The window layer: every window's state, its messages, painting and input state. Backends only
// show what this keeps.
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include "platform/closure_queue.h"
#include "platform/codepage.h"
#include "platform/surface.h"
#include "platform/virtual_keys.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_state.h"
#include "platform/window_messages.h"

namespace platform {

namespace {

using detail::WindowState;
// Backend calls and messages are made after this lock is released: a handler or backend may call
// back into these functions, and a std::mutex must not be locked twice by one thread.
std::mutex& g_lock = detail::g_windowLock;  // guards everything below
// The map owns the window states. Erasing an entry ends the state and leaves pointers from Find
// dangling, so code that has dropped the lock looks the window up again.
std::unordered_map<WindowHandle, WindowState>& Windows() {
    return detail::WindowStates();
}
// Capture, focus and activation are kept as handles, with 0 for none. DestroyWindow clears those
// that name the window it erases.
WindowHandle g_capture = 0;
WindowHandle g_focus = 0;
WindowHandle g_active = 0;
// Indexed by virtual key, so a key must be at most 0xFF; GetKeyState and DeliverKey check this
// before they index.
std::array<std::uint8_t, 256> g_keys{};  // 0x80 down, 0x01 toggled
// In screen coordinates. Each write goes through ClampToClip, so the stored position respects the
// clip rectangle.
Point g_cursor;
bool g_cursorClipped = false;
// Has a meaning only while g_cursorClipped is true. Its right and bottom edges are exclusive.
Rect g_cursorClip;
// The cursor shows at 0 and above, so from the start a single ShowCursor(false) hides it.
int g_cursorCount = 0;
SystemCursor g_systemCursor = SystemCursor::kArrow;

// The joysticks that windows captured, with what their last messages told.
struct JoystickCapture {
    // 0 marks a free slot.
    WindowHandle window = 0;
    std::uint32_t threshold = 0;
    // The axes are those of the last reported move, or of the capture itself; the buttons are
    // those of the last delivery.
    JoystickState told;
};
// DeliverJoystick has message codes for two joysticks and treats each index other than 0 as the
// second, so raising this alone would mix up joysticks.
constexpr int kCapturableJoysticks = 2;
std::array<JoystickCapture, kCapturableJoysticks> g_joystickCaptures;

// The caller must hold g_lock, and may use the pointer only until it lets go: after that another
// thread can erase the window.
WindowState* Find(WindowHandle window) {
    return detail::FindWindowState(window);
}

using detail::Intersect;
using detail::Union;
// Neither minimized, maximized nor full screen.
bool IsNormal(const WindowState& state) {
    // While this is false, SetWindowPos and DeliverWindowRect leave the normal rectangle alone, so
    // it keeps the last placement from before the window was minimized, maximized or made full
    // screen.
    return !(state.style & (WS_MINIMIZE | WS_MAXIMIZE)) && !state.fullScreen;
}

// Needs g_lock. With a clip from 100 to 200, an x of 250 becomes 199, the last column inside.
Point ClampToClip(Point p) {
    if (!g_cursorClipped) return p;
    // The inner max keeps the upper bound from falling below the lower one when the clip is empty;
    // std::clamp is undefined for reversed bounds.
    p.x = std::clamp(p.x, g_cursorClip.left, std::max(g_cursorClip.left, g_cursorClip.right - 1));
    p.y = std::clamp(p.y, g_cursorClip.top, std::max(g_cursorClip.top, g_cursorClip.bottom - 1));
    return p;
}

// Needs g_lock. It reads g_keys, so a button change must be stored with SetKey before this is
// called, or the message would carry the mask from before the change.
std::uintptr_t MouseKeys() {
    std::uintptr_t keys = 0;
    if (g_keys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (g_keys[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (g_keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (g_keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    return keys;
}

// Needs g_lock. From 0x00, a press gives 0x81, its release 0x01, the next press 0x80 and its
// release 0x00, so the low bit flips once per press.
void SetKey(std::uint32_t key, bool down) {
    // The toggle flips only when the key was up; otherwise auto-repeat of a held key would flip it
    // again and again.
    if (down && !(g_keys[key] & 0x80)) g_keys[key] ^= 0x01;
    g_keys[key] = static_cast<std::uint8_t>((g_keys[key] & 0x01) | (down ? 0x80 : 0));
}

bool Post(WindowHandle window, std::uint32_t code, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessage(window, code, wParam, lParam);
}

}  // namespace

// The message target is registered first, because its handle is the key of the state map. The
// state, the backend window and WM_CREATE follow, and a failure on the way undoes the steps before
// it and returns 0. A zero width or height is accepted, a negative one is not.
WindowHandle CreateWindow(const WindowDesc& desc, MessageProcedure procedure, void* user) {
    WindowBackend* backend = ActiveWindowBackend();
    if (backend == nullptr || procedure == nullptr || desc.width < 0 || desc.height < 0) return 0;
    CreateMessageQueue();
    const WindowHandle window = RegisterMessageTarget(procedure, user);
    const Rect rect{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
    // A null caption counts as empty, since a std::string cannot be made from a null pointer.
    const char* caption = desc.caption != nullptr ? desc.caption : "";
    IconHandle icon = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Stays null when the caller names no class, which is allowed. A name that is not found
        // makes the creation fail.
        const WindowClass* windowClass = nullptr;
        if (desc.className != nullptr) {
            windowClass = detail::FindWindowClass(desc.className);
            if (windowClass == nullptr) {
                UnregisterMessageTarget(window);
                return 0;
            }
        }
        WindowState& state = Windows()[window];
        state.thread = CurrentThreadId();
        state.caption = caption;
        state.className = windowClass != nullptr ? windowClass->name : std::string();
        // Visibility is kept in its own field, which ShowWindow sets at the end and GetWindowStyle
        // merges back into the style.
        state.style = desc.style & ~WS_VISIBLE;
        state.exStyle = desc.exStyle;
        state.enabled = (desc.style & WS_DISABLED) == 0;
        state.rect = rect;
        state.normal = rect;
        // Copied out under the lock, because windowClass is not used once the lock is gone. The
        // icon is set only after WM_CREATE has succeeded.
        icon = windowClass != nullptr ? windowClass->icon : 0;
    }
    // The state is already in the map, so a report the backend delivers during creation finds its
    // window.
    if (!backend->CreateWindow(window, rect, AnsiToUtf8(caption))) {
        std::lock_guard<std::mutex> lock(g_lock);
        Windows().erase(window);
        UnregisterMessageTarget(window);
        return 0;
    }
    // A handler refuses the window by returning -1. By now it exists in full, so it goes through
    // DestroyWindow and gets WM_DESTROY too.
    if (DispatchMessage(Message{window, WM_CREATE, 0, 0, 0}) == -1) {
        DestroyWindow(window);
        return 0;
    }
    // Goes straight to the default handling, so the window's own procedure does not see this
    // message.
    if (icon != 0) DefWindowProc(Message{window, WM_SETICON, ICON_BIG, static_cast<std::intptr_t>(icon), 0});
    // Comes last, so that WM_CREATE has been handled before WM_SHOWWINDOW is sent and the first
    // paint is requested.
    if (desc.style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

// Works only on the thread that created the window. WM_DESTROY runs first, then the state is
// erased together with the input state that names the window, and at last queued work, the backend
// window and the message target are removed.
bool DestroyWindow(WindowHandle window) {
    std::vector<std::uintptr_t> timers;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr || state->thread != CurrentThreadId()) return false;
    }
    // Dispatched while the state still exists, so the handler can query the window, and without
    // the lock, so it can call the functions here.
    DispatchMessage(Message{window, WM_DESTROY, 0, 0, 0});
    bool released = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;  // destroyed again by its own WM_DESTROY
        // The ids are moved out before the state is erased, because the timers are killed later,
        // outside the lock.
        timers.swap(state->timers);
        Windows().erase(window);
        if (g_capture == window) {
            g_capture = 0;
            // Remembers that the backend must be told to end the capture once the lock is free.
            released = true;
        }
        // DeliverKey and DeliverWheel post to the focus without looking it up, so a stale handle
        // here would swallow the input of the remaining windows.
        if (g_focus == window) g_focus = 0;
        if (g_active == window) g_active = 0;
        for (JoystickCapture& capture : g_joystickCaptures) {
            // Frees the slot; otherwise CaptureJoystick would refuse the joystick to other windows
            // from then on.
            if (capture.window == window) capture = JoystickCapture{};
        }
    }
    for (std::uintptr_t id : timers) KillTimer(window, id);
    // Drops a paint request that would otherwise outlive the state holding its update rectangle.
    CancelPaint(CurrentThreadId(), window);
    DiscardClosures(window);
    WindowBackend* backend = ActiveWindowBackend();
    if (released) backend->CaptureMouse(0);
    backend->DestroyWindow(window);
    UnregisterMessageTarget(window);
    return true;
}

bool IsWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Find(window) != nullptr;
}

// Returns whether the window was visible before, and false for an unknown window. The style bits
// follow the command each time, but the message, the backend call and the repaint happen only when
// visibility changes.
bool ShowWindow(WindowHandle window, int command) {
    bool was = false;
    // Minimizing counts as visible too; SW_HIDE is the only command that hides.
    const bool visible = command != SW_HIDE;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        was = state->visible;
        state->visible = visible;
        if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE) {
            // Minimized and maximized exclude each other, so setting one bit clears the other.
            state->style = (state->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        } else if (command == SW_SHOWMAXIMIZED) {
            state->style = (state->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        } else if (command == SW_SHOWNORMAL || command == SW_RESTORE) {
            state->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
    }
    if (was == visible) return was;
    // The backend is asked to activate the window except for hiding, minimizing and the two
    // commands that show without activation.
    const bool activate = visible && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA &&
                          command != SW_MINIMIZE && command != SW_SHOWMINIMIZED;
    // Sent and not posted, so the handler has finished before the backend shows or hides the
    // window.
    SendMessage(window, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    ActiveWindowBackend()->ShowWindow(window, visible, activate);
    if (visible) InvalidateRect(window, nullptr);
    return was;
}

bool IsWindowVisible(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    return state != nullptr && state->visible;
}

// Moves, resizes, shows or hides in one call, as the flags say. A window at (10, 20) to (110, 70)
// moved to (50, 60) with SWP_NOSIZE ends at (150, 110), keeping its 100 by 50.
bool SetWindowPos(WindowHandle window, int x, int y, int width, int height, std::uint32_t flags) {
    Rect before, after;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        before = state->rect;
        after = before;
        if (!(flags & SWP_NOMOVE)) {
            after.right = x + before.Width();
            after.bottom = y + before.Height();
            after.left = x;
            after.top = y;
        }
        // Must follow the move, because the new right and bottom are measured from the left and
        // top that the move may have changed. Negative sizes become 0.
        if (!(flags & SWP_NOSIZE)) {
            after.right = after.left + std::max(width, 0);
            after.bottom = after.top + std::max(height, 0);
        }
        state->rect = after;
        if (IsNormal(*state)) state->normal = after;
    }
    // The new rectangle is already stored, so if the backend reports the same one back,
    // DeliverWindowRect finds no difference and posts nothing.
    if (!(after == before)) ActiveWindowBackend()->SetWindowRect(window, after);
    // Compared with the old rectangle, so a call that changes nothing sends nothing. The messages
    // are sent, and their handlers finish before this function returns.
    if (after.left != before.left || after.top != before.top) {
        SendMessage(window, WM_MOVE, 0, MakeLParam(after.left, after.top));
    }
    if (after.Width() != before.Width() || after.Height() != before.Height()) {
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(after.Width(), after.Height()));
        // A new size makes the whole client area due for painting; a move alone does not.
        InvalidateRect(window, nullptr);
    }
    // Done after the placement, so the window appears at its new position. If both flags are
    // given, hiding runs second and wins.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return true;
}

// On failure the caller's rectangle is left as it was.
bool GetWindowRect(WindowHandle window, Rect* rect) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || rect == nullptr) return false;
    *rect = state->rect;
    return true;
}

// The client area has the full size of the window rectangle, with its origin at 0, 0: no frame is
// subtracted. The conversions between client and screen points rely on this.
bool GetClientRect(WindowHandle window, Rect* rect) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || rect == nullptr) return false;
    *rect = Rect{0, 0, state->rect.Width(), state->rect.Height()};
    return true;
}

// Changes the point in place by adding the window's corner: in a window at (100, 50), client (5,
// 5) becomes (105, 55).
bool ClientToScreen(WindowHandle window, Point* point) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || point == nullptr) return false;
    point->x += state->rect.left;
    point->y += state->rect.top;
    return true;
}

// Reverses ClientToScreen. A point outside the window is no failure; left of or above it, the
// result is negative.
bool ScreenToClient(WindowHandle window, Point* point) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || point == nullptr) return false;
    point->x -= state->rect.left;
    point->y -= state->rect.top;
    return true;
}

// The state keeps the caption's bytes as given, which GetWindowText returns and FindWindow
// compares; only the backend gets UTF-8. Null sets an empty caption.
bool SetWindowText(WindowHandle window, const char* caption) {
    const std::string text = caption != nullptr ? caption : "";
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        state->caption = text;
    }
    ActiveWindowBackend()->SetCaption(window, AnsiToUtf8(text.c_str()));
    return true;
}

// Returns a copy, so it stays good after the lock is released. An unknown window and an empty
// caption both give an empty string.
std::string GetWindowText(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    return state != nullptr ? state->caption : std::string();
}

// Both texts must match exactly, and null is no wildcard: it finds nothing. The map has no defined
// order, so with several matches it is open which one is returned.
WindowHandle FindWindow(const char* className, const char* caption) {
    if (className == nullptr || caption == nullptr) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    for (const auto& [window, state] : Windows())
        if (state.className == className && state.caption == caption) return window;
    return 0;
}

// Adds the visible and disabled bits from their own fields to the stored style. 0 can also mean an
// unknown window.
std::uint32_t GetWindowStyle(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr) return 0;
    return state->style | (state->visible ? WS_VISIBLE : 0) | (state->enabled ? 0 : WS_DISABLED);
}

std::uint32_t GetWindowExStyle(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    return state != nullptr ? state->exStyle : 0;
}

std::uint32_t SetWindowStyle(WindowHandle window, std::uint32_t style) {
    // GetWindowStyle takes the lock itself, so it has to run before the block below takes it.
    const std::uint32_t old = GetWindowStyle(window);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return 0;
        // The two bits are left out because their fields still hold the old values. ShowWindow and
        // EnableWindow compare against those fields to decide whether anything changed.
        state->style = style & ~(WS_VISIBLE | WS_DISABLED);
    }
    // Visibility and the enabled state change through their own calls, as the style says.
    if ((old ^ style) & WS_VISIBLE) ShowWindow(window, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    // The exclusive or finds a bit that differs: disabled before and not in the new style gives
    // EnableWindow(window, true).
    if ((old ^ style) & WS_DISABLED) EnableWindow(window, (style & WS_DISABLED) == 0);
    return old;
}

// Stores the bits without telling the backend. A result of 0 can mean an unknown window or that no
// bits were set before.
std::uint32_t SetWindowExStyle(WindowHandle window, std::uint32_t exStyle) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr) return 0;
    const std::uint32_t old = state->exStyle;
    state->exStyle = exStyle;
    return old;
}

// The flag is stored only after the backend has switched, so a refused switch leaves the state as
// it was. Asking for the mode the window already has succeeds without a backend call.
bool SetWindowFullScreen(WindowHandle window, bool fullScreen) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        if (state->fullScreen == fullScreen) return true;
    }
    if (!ActiveWindowBackend()->SetFullScreen(window, fullScreen)) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    // Looked up again, because the window may have been destroyed while the lock was free; the
    // result is then false.
    WindowState* state = Find(window);
    if (state != nullptr) state->fullScreen = fullScreen;
    return state != nullptr;
}

// Only asks the backend to activate the window. The active window and the focus change when
// DeliverActivation reports it. A hidden window is refused.
bool SetForegroundWindow(WindowHandle window) {
    if (!IsWindowVisible(window)) return false;
    ActiveWindowBackend()->ShowWindow(window, true, true);
    return true;
}

// WM_ENABLE is sent only on a real change. A disabled window gets no mouse messages from
// DeliverMouse. The result false can also mean an unknown window.
bool EnableWindow(WindowHandle window, bool enable) {
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        was = state->enabled;
        state->enabled = enable;
    }
    if (was != enable) SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return !was;  // non-zero when the window was disabled before
}

bool IsWindowEnabled(WindowHandle window) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    return state != nullptr && state->enabled;
}

// The default answer to messages that a window's procedure does not handle itself; codes not
// listed here return 0.
std::intptr_t DefWindowProc(const Message& message) {
    switch (message.code) {
        case WM_CLOSE:
            // A close handled on another thread does nothing, since DestroyWindow refuses to work
            // there.
            if (GetTargetThread(message.target) == CurrentThreadId()) DestroyWindow(message.target);
            return 0;
        case WM_SETCURSOR: {
            // Outside the client area the cursor is left alone, and 0 tells the sender that it was
            // not set.
            if (LoWord(static_cast<std::uintptr_t>(message.lParam)) != HTCLIENT) return 0;
            WindowClass windowClass;
            // A window without a class gets the arrow.
            SetSystemCursor(GetClassOfWindow(message.target, &windowClass) ? windowClass.cursor
                                                                           : SystemCursor::kArrow);
            return 1;
        }
        case WM_SETICON:
            return static_cast<std::intptr_t>(
                detail::SetWindowIconOf(message.target, static_cast<IconHandle>(message.lParam)));
        case WM_SYSCOMMAND:
            // The low four bits of a system command are not part of its code, so they are masked
            // off: 0xF063 still matches SC_CLOSE, 0xF060.
            switch (message.wParam & 0xFFF0) {
                case SC_CLOSE: {
                    WindowClass windowClass;
                    // A class with CS_NOCLOSE ignores the command; the window can still be closed
                    // by a WM_CLOSE sent to it directly.
                    if (GetClassOfWindow(message.target, &windowClass) && (windowClass.style & CS_NOCLOSE))
                        break;
                    // Goes through the window's procedure, which can handle WM_CLOSE itself and so
                    // keep the window open; passed on to this function, it destroys the window.
                    SendMessage(message.target, WM_CLOSE, 0, 0);
                    break;
                }
                case SC_MINIMIZE:
                    ShowWindow(message.target, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(message.target, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(message.target, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        default:
            return 0;
    }
}

// Does not wait for the handler. It returns false when the window has no target thread or the
// message cannot be posted.
bool PostMessage(WindowHandle window, std::uint32_t code, std::uintptr_t wParam, std::intptr_t lParam) {
    const ThreadId thread = GetTargetThread(window);
    return thread != 0 && PostThreadMessage(thread, window, code, wParam, lParam);
}

// Waits without limit for the answer. A failed send also returns 0; a caller that must know the
// difference uses SendMessageTimeout, whose return value tells.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t code, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    std::intptr_t result = 0;
    SendMessageTimeout(window, code, wParam, lParam, kInfinite, &result);
    return result;
}

bool SendMessageTimeout(WindowHandle window, std::uint32_t code, std::uintptr_t wParam, std::intptr_t lParam,
                        std::uint32_t timeoutMs, std::intptr_t* result) {
    const ThreadId thread = GetTargetThread(window);
    return thread != 0 && SendThreadMessage(thread, window, code, wParam, lParam, timeoutMs, result);
}

// Only the window's own thread may set its timers. The id is noted in the state so that
// DestroyWindow can kill the timers still running.
bool SetWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr || state->thread != CurrentThreadId()) return false;
        // Setting an id again keeps a single entry, so one erase in KillWindowTimer is enough to
        // forget it. SetTimer is still called, with the new period.
        if (std::find(state->timers.begin(), state->timers.end(), id) == state->timers.end()) {
            state->timers.push_back(id);
        }
    }
    SetTimer(window, id, periodMs);
    return true;
}

// An id that SetWindowTimer did not record returns false without reaching KillTimer.
bool KillWindowTimer(WindowHandle window, std::uintptr_t id) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr || state->thread != CurrentThreadId()) return false;
        auto it = std::find(state->timers.begin(), state->timers.end(), id);
        if (it == state->timers.end()) return false;
        state->timers.erase(it);
    }
    return KillTimer(window, id);
}

// Can be called from any thread: the area is merged under the lock, and the paint request goes to
// the thread that owns the window.
bool InvalidateRect(WindowHandle window, const Rect* rect) {
    ThreadId thread = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        const Rect client{0, 0, state->rect.Width(), state->rect.Height()};
        // Null means the whole client area. A given rectangle is cut to it, and if nothing is left
        // the call succeeds without requesting a paint.
        const Rect area = rect != nullptr ? Intersect(*rect, client) : client;
        if (area.IsEmpty()) return true;
        // The old rectangle counts only while hasUpdate is set; merging with a leftover one would
        // repaint too much.
        state->update = state->hasUpdate ? Union(state->update, area) : area;
        state->hasUpdate = true;
        thread = state->thread;
    }
    return RequestPaint(thread, window);
}

// Clears the pending area only if the given rectangle covers all of it. With (0, 0) to (100, 100)
// pending, validating down to 50 leaves everything pending and still returns true.
bool ValidateRect(WindowHandle window, const Rect* rect) {
    ThreadId thread = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        // What is left of a partly validated rectangle is kept whole: it is one rectangle.
        const bool covered =
            rect == nullptr || (rect->left <= state->update.left && rect->top <= state->update.top &&
                                rect->right >= state->update.right && rect->bottom >= state->update.bottom);
        // The stored rectangle keeps its old value after painting, so covering it means nothing
        // unless hasUpdate is set.
        if (!state->hasUpdate || !covered) return true;
        state->hasUpdate = false;
        thread = state->thread;
    }
    CancelPaint(thread, window);
    return true;
}

// Only looks: the area stays pending until BeginPaint or ValidateRect clears it. With nothing
// pending, the caller's rectangle is emptied and the result is false.
bool GetUpdateRect(WindowHandle window, Rect* rect) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || !state->hasUpdate) {
        if (rect != nullptr) *rect = Rect{};
        return false;
    }
    if (rect != nullptr) *rect = state->update;
    return true;
}

// Hands out the pending area and marks it as done. With nothing pending it still succeeds, with an
// empty area.
bool BeginPaint(WindowHandle window, Rect* paint) {
    ThreadId thread = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        const Rect area = state->hasUpdate ? state->update : Rect{};
        if (paint != nullptr) *paint = area;
        // Cleared before the caller paints, so an InvalidateRect made while painting starts a new
        // area and is not lost at the end.
        state->hasUpdate = false;
        thread = state->thread;
        // The area handed out starts as the class background.
        const WindowClass* windowClass = detail::ClassOf(*state);
        // Happens only if the window has a back surface and its class asks for a background;
        // otherwise the old pixels stay.
        if (state->back && windowClass != nullptr && windowClass->hasBackground) {
            detail::FillSurface(state->back.get(), area, windowClass->background);
        }
    }
    CancelPaint(thread, window);
    return true;
}

// Paints now instead of waiting for the queue, and does nothing when no area is pending.
bool UpdateWindow(WindowHandle window) {
    ThreadId thread = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        if (!state->hasUpdate) return true;
        thread = state->thread;
    }
    // The queued request is withdrawn because WM_PAINT is sent directly below; keeping it would
    // have the window painted twice. The area itself stays pending for the handler's BeginPaint.
    CancelPaint(thread, window);
    SendMessage(window, WM_PAINT, 0, 0);
    return true;
}

// Gives the backend the changed pixels as 32-bit rows, along with which part of the image to show
// and where. Images of other depths are converted first, and only in the changed part.
bool Present(WindowHandle window, const Presentation& p) {
    const ImageView& image = p.image;
    if (image.topRow == nullptr || image.width <= 0 || image.height <= 0 ||
        !IsPixelDepth(static_cast<std::uint32_t>(image.bitsPerPixel))) {
        return false;
    }
    const Rect whole{0, 0, image.width, image.height};
    Rect dirty = Intersect(p.dirty, whole);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        // After a change of image size the caller's dirty area is not enough, so all pixels are
        // passed on.
        if (state->imageWidth != image.width || state->imageHeight != image.height) dirty = whole;
        state->imageWidth = image.width;
        state->imageHeight = image.height;
    }
    if (dirty.IsEmpty()) dirty = Rect{};
    const Rect source = Intersect(p.source, whole);
    // Fails when the source lies outside the image or the destination is empty, since nothing
    // could be shown.
    if (source.IsEmpty() || p.destination.IsEmpty()) return false;
    // Stays null when nothing is dirty. The backend is still called then, so a new source or
    // destination takes effect without new pixels.
    const std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    std::vector<std::uint32_t> converted;
    if (!dirty.IsEmpty()) {
        if (image.bitsPerPixel == 32) {
            // Points into the caller's image without a copy. With a pitch of 2560, a dirty corner
            // at left 10, top 2 starts at 2 * 2560 + 10 * 4 = 5160 bytes. The pitch stays the
            // image's, to skip the clean part of each row.
            pixels = image.topRow + dirty.top * image.pitch + dirty.left * 4;
            pitch = image.pitch;
        } else {
            // Holds just the dirty area, without gaps between rows, which is why its pitch is the
            // dirty width times 4. The buffer ends with this function, so the pixels are good only
            // during the backend call.
            converted.resize(static_cast<std::size_t>(dirty.Width()) *
                             static_cast<std::size_t>(dirty.Height()));
            for (int y = dirty.top; y < dirty.bottom; ++y) {
                detail::RowTo32(image, image.topRow + y * image.pitch, dirty.left, dirty.Width(),
                                &converted[static_cast<std::size_t>(y - dirty.top) *
                                           static_cast<std::size_t>(dirty.Width())]);
            }
            pixels = reinterpret_cast<const std::uint8_t*>(converted.data());
            pitch = static_cast<std::ptrdiff_t>(dirty.Width()) * 4;
        }
    }
    return ActiveWindowBackend()->Present(window, image.width, image.height, dirty, pixels, pitch, source,
                                          p.destination);
}

bool ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    if (!IsWindow(window) || pixels == nullptr || width == nullptr || height == nullptr) return false;
    return ActiveWindowBackend()->ReadPixels(window, pixels, width, height);
}

// Returns the window that had the capture, or 0 if there was none or the given window is unknown.
// DeliverMouse then sends mouse messages to the captor.
WindowHandle SetCapture(WindowHandle window) {
    WindowHandle previous = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (Find(window) == nullptr) return 0;
        previous = g_capture;
        g_capture = window;
    }
    ActiveWindowBackend()->CaptureMouse(window);
    return previous;
}

// Succeeds without a backend call when no window has the capture.
bool ReleaseCapture() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_capture == 0) return true;
        g_capture = 0;
    }
    ActiveWindowBackend()->CaptureMouse(0);
    return true;
}

WindowHandle GetCapture() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_capture;
}

WindowHandle GetFocus() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_focus;
}

WindowHandle GetActiveWindow() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_active;
}

// The high bit tells that the key is down and the low bit is its toggle: a stored 0x81 gives
// 0x8001. Keys above 0xFF give 0.
std::uint16_t GetKeyState(std::uint32_t virtualKey) {
    if (virtualKey > 0xFF) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<std::uint16_t>(((g_keys[virtualKey] & 0x80) ? 0x8000 : 0) |
                                      (g_keys[virtualKey] & 0x01));
}

// Counts calls, and tells the backend only when the count crosses between -1 and 0. From 0, hiding
// twice and showing twice gives -1, -2, -1, 0, and the backend hears of the first and the last.
int ShowCursor(bool show) {
    bool visibleBefore, visibleAfter;
    int count;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        visibleBefore = g_cursorCount >= 0;
        g_cursorCount += show ? 1 : -1;
        count = g_cursorCount;
        visibleAfter = g_cursorCount >= 0;
    }
    if (visibleBefore != visibleAfter) {
        if (WindowBackend* backend = ActiveWindowBackend()) backend->SetCursorVisible(visibleAfter);
    }
    return count;
}

void SetSystemCursor(SystemCursor cursor) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_systemCursor = cursor;
    }
    detail::ForgetShownCursor();
    if (WindowBackend* backend = ActiveWindowBackend()) backend->SetSystemCursor(cursor);
}

SystemCursor GetSystemCursor() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_systemCursor;
}

bool GetCursorPos(Point* screen) {
    if (screen == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    *screen = g_cursor;
    return true;
}

// The stored position changes at once, so GetCursorPos is right without a report from the backend.
// A point outside the clip is moved inside, and the backend gets that point.
bool SetCursorPos(int x, int y) {
    Point p;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_cursor = ClampToClip(Point{x, y});
        p = g_cursor;
    }
    if (WindowBackend* backend = ActiveWindowBackend()) backend->WarpCursor(p);
    return true;
}

// Null lifts the clip. The new clip is stored before the cursor is clamped, so the known position
// moves into it at once.
bool ClipCursor(const Rect* screen) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_cursorClipped = screen != nullptr;
        if (screen != nullptr) g_cursorClip = *screen;
        g_cursor = ClampToClip(g_cursor);
    }
    if (WindowBackend* backend = ActiveWindowBackend()) backend->ClipCursor(screen);
    return true;
}

bool SetClipboardText(const std::u16string& text) {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr && backend->SetClipboardText(text);
}

bool GetClipboardText(std::u16string* text) {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr && text != nullptr && backend->GetClipboardText(text);
}

// Sets the flag that DeliverComposition asks for; without it, compositions for the window are
// ignored.
bool StartTextInput(WindowHandle window) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        state->textInput = true;
    }
    ActiveWindowBackend()->StartTextInput(window);
    return true;
}

// An unfinished composition is thrown away, and its text does not become a result.
bool StopTextInput(WindowHandle window) {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return false;
        state->textInput = false;
        // Read before the flag is cleared, so that WM_IME_ENDCOMPOSITION follows only if a
        // composition was under way.
        ended = state->composing;
        state->composing = false;
        state->composition.clear();
    }
    ActiveWindowBackend()->StopTextInput(window);
    if (ended) Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
    return true;
}

bool SetCompositionRect(WindowHandle window, const Rect& rect) {
    if (!IsWindow(window)) return false;
    ActiveWindowBackend()->SetCompositionRect(window, rect);
    return true;
}

// Gives the latest composition, which may already be newer than the WM_IME_COMPOSITION being
// handled, since that message was posted.
bool GetCompositionString(WindowHandle window, std::u16string* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || text == nullptr) return false;
    *text = state->composition;
    return true;
}

// The text of the last finished composition. It stays until DeliverText finishes another one.
bool GetResultString(WindowHandle window, std::u16string* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    WindowState* state = Find(window);
    if (state == nullptr || text == nullptr) return false;
    *text = state->result;
    return true;
}

std::vector<DisplayMode> EnumDisplayModes() {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr ? backend->DisplayModes() : std::vector<DisplayMode>{};
}

DisplayMode GetDisplayMode() {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr ? backend->CurrentDisplayMode() : DisplayMode{};
}

// Null returns to the mode that was current at the first call. Each window is told of a successful
// change by a posted message.
int ChangeDisplayMode(const DisplayMode* mode) {
    static std::mutex startLock;
    static bool saved = false;
    static DisplayMode start;
    WindowBackend* backend = ActiveWindowBackend();
    if (backend == nullptr) return DISP_CHANGE_FAILED;
    DisplayMode target;
    {
        std::lock_guard<std::mutex> lock(startLock);
        // Saved once, before this function changes anything. Saving again later would store a
        // changed mode as the one to return to.
        if (!saved) {
            start = backend->CurrentDisplayMode();
            saved = true;
        }
        target = mode != nullptr ? *mode : start;
    }
    const std::vector<DisplayMode> modes = backend->DisplayModes();
    // The mode must equal a listed one exactly, and this holds for the saved mode too.
    if (std::find(modes.begin(), modes.end(), target) == modes.end()) return DISP_CHANGE_BADMODE;
    if (!backend->ChangeDisplayMode(target)) return DISP_CHANGE_FAILED;
    std::vector<WindowHandle> windows;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The handles are copied so that posting happens outside the lock. If a window is
        // destroyed meanwhile, its post fails without harm to the others.
        for (const auto& entry : Windows()) windows.push_back(entry.first);
    }
    for (WindowHandle window : windows) {
        Post(window, WM_DISPLAYCHANGE, static_cast<std::uintptr_t>(target.bitsPerPixel),
             MakeLParam(target.width, target.height));
    }
    return DISP_CHANGE_SUCCESSFUL;
}

std::vector<MonitorInfo> GetMonitors() {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr ? backend->Monitors() : std::vector<MonitorInfo>{};
}

// Picks the monitor that shares the largest area with the rectangle. Overlaps of 300 by 600 and
// 500 by 600 give 180000 and 300000, so the second wins; with equal areas the earlier one stays.
MonitorInfo MonitorFromRect(const Rect& rect) {
    const std::vector<MonitorInfo> monitors = GetMonitors();
    MonitorInfo best;
    long long bestArea = 0;
    for (const MonitorInfo& m : monitors) {
        // The primary monitor is the fallback while no overlap has been found. The check on the
        // area keeps it from replacing a monitor that already overlaps.
        if (m.primary && bestArea == 0) best = m;
        const Rect overlap = Intersect(rect, m.monitor);
        const long long area =
            overlap.IsEmpty() ? 0 : static_cast<long long>(overlap.Width()) * overlap.Height();
        if (area > bestArea) {
            bestArea = area;
            best = m;
        }
    }
    return best;
}

int GetJoystickCount() {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr ? backend->JoystickCount() : 0;
}

bool GetJoystickState(int index, JoystickState* state) {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr && state != nullptr && backend->GetJoystickState(index, state);
}

bool GetJoystickCaps(int index, JoystickCaps* caps) {
    WindowBackend* backend = ActiveWindowBackend();
    return backend != nullptr && caps != nullptr && backend->GetJoystickCaps(index, caps);
}

// Fails if another window holds the joystick. Capturing again from the same window is allowed and
// resets the threshold to 0.
bool CaptureJoystick(WindowHandle window, int index) {
    JoystickState state;
    if (index < 0 || index >= kCapturableJoysticks || !GetJoystickState(index, &state)) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    JoystickCapture& capture = g_joystickCaptures[static_cast<std::size_t>(index)];
    if (Find(window) == nullptr || (capture.window != 0 && capture.window != window)) return false;
    // The present state counts as already told, so buttons held down at the capture are not
    // reported as pressed.
    capture = JoystickCapture{window, 0, state};
    return true;
}

// Must come after CaptureJoystick, which resets the threshold; without a capture it fails.
bool SetJoystickThreshold(int index, std::uint32_t threshold) {
    if (index < 0 || index >= kCapturableJoysticks) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    JoystickCapture& capture = g_joystickCaptures[static_cast<std::size_t>(index)];
    if (capture.window == 0) return false;
    capture.threshold = threshold;
    return true;
}

// Frees the slot whichever window holds it, and succeeds if it was already free.
bool ReleaseJoystick(int index) {
    if (index < 0 || index >= kCapturableJoysticks) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    g_joystickCaptures[static_cast<std::size_t>(index)] = JoystickCapture{};
    return true;
}

// What backends report.

void DeliverMouse(WindowHandle window, std::uint32_t code, Point client) {
    // Changes to the captor below, if another window has the capture.
    WindowHandle target = window;
    Point point = client;
    std::uintptr_t keys = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return;
        Point screen{client.x + state->rect.left, client.y + state->rect.top};
        g_cursor = ClampToClip(screen);
        // The message is built from the clamped position, so it agrees with what GetCursorPos
        // returns.
        screen = g_cursor;
        struct Button {
            std::uint32_t down, up, dblclk, key;
        };
        static constexpr Button kButtons[] = {
            {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, VK_LBUTTON},
            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, VK_RBUTTON},
            {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, VK_MBUTTON},
        };
        // Noted before the check for a disabled window, so a button released over one does not
        // stay down in the key state. A double click counts as a press.
        for (const Button& b : kButtons) {
            if (code == b.down || code == b.dblclk) SetKey(b.key, true);
            if (code == b.up) SetKey(b.key, false);
        }
        keys = MouseKeys();
        // Windows of a class without double clicks get a second press.
        const WindowClass* windowClass = detail::ClassOf(*state);
        // The class is that of the window the mouse was reported for, even when another window has
        // the capture. A window without a class keeps its double clicks.
        if (windowClass != nullptr && !(windowClass->style & CS_DBLCLKS)) {
            for (const Button& b : kButtons) {
                if (code == b.dblclk) code = b.down;
            }
        }
        if (g_capture != 0 && g_capture != window) {
            WindowState* captor = Find(g_capture);
            if (captor != nullptr) {
                target = g_capture;
                state = captor;
            }
        }
        // Tests the window that receives the message: a captor that is enabled still gets it when
        // the mouse is over a disabled window.
        if (!state->enabled) return;
        // Relative to the receiver, so it can be negative: for a captor at (100, 100), screen (80,
        // 130) becomes (-20, 30).
        point = Point{screen.x - state->rect.left, screen.y - state->rect.top};
    }
    Post(target, code, keys, MakeLParam(point.x, point.y));
}

void DeliverWheel(WindowHandle window, Point client, int delta) {
    Point screen = client;
    std::uintptr_t keys = 0;
    WindowHandle target = window;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return;
        screen.x += state->rect.left;
        screen.y += state->rect.top;
        keys = MouseKeys();
        // The wheel goes to the window with the focus, as the keyboard does.
        if (g_focus != 0) target = g_focus;
    }
    // Unlike the other mouse messages, this one carries screen coordinates. The keys go in the low
    // word and the delta in the high word.
    Post(target, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(keys), delta), MakeLParam(screen.x, screen.y));
}

void DeliverMouseLeave(WindowHandle window) {
    if (IsWindow(window)) Post(window, WM_MOUSELEAVE, 0, 0);
}

void DeliverKey(WindowHandle window, std::uint32_t virtualKey, std::uint32_t scanCode, bool extended,
                bool down) {
    // Keeps the index within g_keys.
    if (virtualKey == 0 || virtualKey > 0xFF) return;
    bool wasDown, alt;
    WindowHandle target = window;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (Find(window) == nullptr) return;
        if (g_focus != 0) target = g_focus;
        // Must be read before SetKey overwrites it. For a press it tells auto-repeat from a first
        // press.
        wasDown = (g_keys[virtualKey] & 0x80) != 0;
        SetKey(virtualKey, down);
        // Read after SetKey, so it is already false when Alt itself is released; the test for
        // VK_MENU below still makes that a system key.
        alt = (g_keys[VK_MENU] & 0x80) != 0;
    }
    // With Alt held, and for Alt itself and F10, the keys are system keys.
    const bool system = (alt && virtualKey != VK_CONTROL) || virtualKey == VK_MENU || virtualKey == VK_F1 + 9;
    const std::uint32_t code =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // A release reports the key as having been down before, whatever the stored state said.
    Post(target, code, virtualKey, MakeKeyLParam(1, scanCode, extended, alt, down ? wasDown : true, !down));
    if (down && !system) {
        // These four keys make their WM_CHAR here. Other characters come through DeliverText, so
        // adding a key that also arrives there would type it twice.
        switch (virtualKey) {
            case VK_BACK:
            case VK_TAB:
            case VK_RETURN:
            case VK_ESCAPE:
                Post(target, WM_CHAR, virtualKey,
                     MakeKeyLParam(1, scanCode, extended, false, wasDown, false));
                break;
            default:
                break;
        }
    }
}

void DeliverText(WindowHandle window, const std::u16string& text) {
    bool ended = false;
    WindowHandle target = window;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (Find(window) == nullptr) return;
        // The focus is looked up here, unlike in DeliverKey, because the target's state is used
        // next. Both candidates are checked under the same lock, so the lookup below cannot give
        // null.
        if (g_focus != 0 && Find(g_focus) != nullptr) target = g_focus;
        WindowState* state = Find(target);
        // Text that arrives during a composition is its result. It is stored before the messages
        // are posted, so the handler can fetch it with GetResultString.
        if (state->composing) {
            state->composing = false;
            state->composition.clear();
            state->result = text;
            ended = true;
        }
    }
    if (ended) {
        Post(target, WM_IME_COMPOSITION, text.empty() ? 0 : text[0], GCS_RESULTSTR);
        Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    // One message per UTF-16 unit, so a character outside the basic plane arrives as two. The
    // result of a composition is sent this way as well, after its own messages.
    for (char16_t unit : text) Post(target, WM_CHAR, unit, 1);
}

void DeliverComposition(WindowHandle window, const std::u16string& composition) {
    bool started = false, ended = false;
    WindowHandle target = window;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (Find(window) == nullptr) return;
        if (g_focus != 0 && Find(g_focus) != nullptr) target = g_focus;
        WindowState* state = Find(target);
        if (!state->textInput) return;
        // An empty composition ends the current one. It is ignored if none is under way, as after
        // DeliverText has already finished it.
        if (composition.empty()) {
            if (!state->composing) return;
            state->composing = false;
            ended = true;
        } else if (!state->composing) {
            state->composing = true;
            started = true;
        }
        state->composition = composition;
    }
    // Start comes before the text and end after it. The reports "a", "ab" and "" post start and
    // composition, then composition, then composition with 0 and end.
    if (started) Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
    Post(target, WM_IME_COMPOSITION, composition.empty() ? 0 : composition.back(),
         GCS_COMPSTR | GCS_CURSORPOS);
    if (ended) Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

void DeliverActivation(WindowHandle window, bool active) {
    WindowHandle previous = 0;
    bool releaseCapture = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (Find(window) == nullptr) return;
        if (active) {
            // A repeated report is ignored, so the window does not get its activation messages
            // twice.
            if (g_active == window) return;
            previous = g_active;
            g_active = window;
            g_focus = window;
        } else {
            // If another window has already been reported active, the late deactivation of this
            // one is ignored and does not clear the newer state.
            if (g_active != window) return;
            g_active = 0;
            if (g_focus == window) g_focus = 0;
            // Losing activation ends the capture, whichever window holds it.
            releaseCapture = g_capture != 0;
        }
    }
    // The window that loses activation is told before the one that gains it, and each message
    // names the other window.
    if (active) {
        if (previous != 0) {
            Post(previous, WM_ACTIVATE, WA_INACTIVE, static_cast<std::intptr_t>(window));
            Post(previous, WM_KILLFOCUS, window, 0);
        }
        Post(window, WM_ACTIVATE, WA_ACTIVE, static_cast<std::intptr_t>(previous));
        Post(window, WM_SETFOCUS, previous, 0);
    } else {
        Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Post(window, WM_KILLFOCUS, 0, 0);
    }
    // Called after the lock is released, since ReleaseCapture takes it.
    if (releaseCapture) ReleaseCapture();
}

void DeliverClose(WindowHandle window) {
    // Goes as a system command and not as WM_CLOSE, so that the CS_NOCLOSE check in DefWindowProc
    // applies.
    if (IsWindow(window)) Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The counterpart of SetWindowPos for changes that come from the backend: it does not call the
// backend back, and it posts its messages without waiting for them.
void DeliverWindowRect(WindowHandle window, const Rect& rect) {
    Rect before;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        WindowState* state = Find(window);
        if (state == nullptr) return;
        before = state->rect;
        state->rect = rect;
        if (IsNormal(*state)) state->normal = rect;
    }
    if (rect.left != before.left || rect.top != before.top)
        Post(window, WM_MOVE, 0, MakeLParam(rect.left, rect.top));
    if (rect.Width() != before.Width() || rect.Height() != before.Height()) {
        Post(window, WM_SIZE, SIZE_RESTORED, MakeLParam(rect.Width(), rect.Height()));
        InvalidateRect(window, nullptr);
    }
}

void DeliverExposure(WindowHandle window) {
    InvalidateRect(window, nullptr);
}

// Compares the joystick with what its capturing window was last told, and posts the differences.
// Without a capture nothing is sent.
void DeliverJoystick(int index) {
    JoystickState state;
    if (index < 0 || index >= kCapturableJoysticks || !GetJoystickState(index, &state)) return;
    WindowHandle window = 0;
    bool moved = false;
    std::uint32_t pressed = 0, released = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        JoystickCapture& capture = g_joystickCaptures[static_cast<std::size_t>(index)];
        if (capture.window == 0) return;
        window = capture.window;
        const auto beyond = [&](std::uint32_t now, std::uint32_t told) {
            // The values are unsigned, so the smaller is taken from the larger: 100 against 130
            // gives 30 and does not wrap. The distance must exceed the threshold, so with 0 each
            // change counts.
            return (now > told ? now - told : told - now) > capture.threshold;
        };
        moved = beyond(state.x, capture.told.x) || beyond(state.y, capture.told.y) ||
                beyond(state.z, capture.told.z);
        // With buttons 0011 told and 0110 now, pressed is 0100 and released is 0001; the button
        // held throughout is in neither.
        pressed = state.buttons & ~capture.told.buttons;
        released = capture.told.buttons & ~state.buttons;
        // The told axes stay put until a move is reported, so slow drift adds up and crosses the
        // threshold in the end.
        if (moved) {
            capture.told.x = state.x;
            capture.told.y = state.y;
            capture.told.z = state.z;
        }
        capture.told.buttons = state.buttons;
    }
    const std::uint32_t move = index == 0 ? MM_JOY1MOVE : MM_JOY2MOVE;
    const std::uint32_t down = index == 0 ? MM_JOY1BUTTONDOWN : MM_JOY2BUTTONDOWN;
    const std::uint32_t up = index == 0 ? MM_JOY1BUTTONUP : MM_JOY2BUTTONUP;
    const std::intptr_t position = MakeLParam(static_cast<int>(state.x), static_cast<int>(state.y));
    // Posts one message per changed button, lowest first. The loop ends when the bit is shifted
    // out of the 32-bit value and becomes 0.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (pressed & bit) Post(window, down, state.buttons, position);
        if (released & bit) Post(window, up, state.buttons, position);
    }
    if (moved) Post(window, move, state.buttons, position);
}

}  // namespace platform
