/*
 * Runs a window that shows a display of fixed logical size, either at its own size or full screen.
 * FindDisplayMode settles the screen size, view size and monitor origin, and may already switch
 * the display; EnterFullScreen then shapes the window from those fields, so it has to come second.
 * LeaveFullScreen and CloseGameWindow undo the switch through m_displayMode. The view origin and
 * view size left behind by these steps drive the conversion of points between display and screen.
 * Operations that can fail return null on success and a message otherwise.
 */
#include "graphics/gamewindow/game_window.h"

#include <mutex>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"

namespace {

const char* const kNoModeFound = "適合するディスプレイモードが見つかりませんでした。";
const char* const kNotCreated = "ゲームウィンドウは作成されていません。";

// Windows here have no frame: the outer size is the client size.
constexpr std::uint32_t kWindowedStyle = platform::WS_CAPTION;
// What full screen takes off the style, including the two boxes that SetOptionalFuncFlag may have
// added.
constexpr std::uint32_t kCaptionBits = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;

DisplaySize SystemScreenSize() {
    const platform::DisplayMode mode = platform::GetDisplayMode();
    return DisplaySize{mode.width, mode.height};
}

}  // namespace

VGameWindow::VGameWindow(VWindowInterface* windowInterface) : VWindow(windowInterface) {}

VGameWindow::~VGameWindow() {
    // Inside a destructor the virtual call reaches this class's CloseGameWindow, not an override
    // in a derived window.
    if (m_created) CloseGameWindow();
}

namespace {

// Guards the class name. ClassName hands out a reference, so it is called with the lock held, and
// GetWindowClassName returns a copy that outlives the lock.
std::mutex g_classLock;
std::string& ClassName() {
    static std::string name = "VoskuZRM_GameWindow";
    return name;
}

// The class as creation registers it: no double clicks, no close command, a black background.
platform::WindowClass GameWindowClass(const std::string& name) {
    platform::WindowClass windowClass;
    windowClass.name = name;
    windowClass.style = platform::CS_NOCLOSE;
    windowClass.hasBackground = true;
    windowClass.background = 0xFF000000u;
    return windowClass;
}

}  // namespace

std::string VGameWindow::GetWindowClassName() {
    std::lock_guard<std::mutex> guard(g_classLock);
    return ClassName();
}

bool VGameWindow::RegisterGameWindowClass(const char* name) {
    std::lock_guard<std::mutex> guard(g_classLock);
    // The new name is kept even when the registration below fails, and later creations use it.
    if (name != nullptr) ClassName() = name;
    return platform::RegisterWindowClass(GameWindowClass(ClassName()));
}

const char* VGameWindow::CreateGameWindow(const char* caption, std::int32_t level, int width, int height,
                                          int bitsPerPixel, int frequency, const platform::Point* position) {
    if (m_created) return "既にウィンドウは作成されています。";
    m_level = level;
    m_displaySize = DisplaySize{width, height};
    m_bitsPerPixel = bitsPerPixel;
    m_frequency = 0;
    m_viewOrigin = platform::Point{};
    // Set before Create, so the window counts as active while it is being made; a failed creation
    // clears it again.
    m_active = true;
    m_reactivationPending = true;
    m_optionMessage = platform::RegisterMessage("ZRM_GAMEWINDOW_SET_OPT_FLAG");
    const DisplaySize screen = SystemScreenSize();
    // Half the space left over goes on each side: a 640x480 window on a 1920x1080 screen lands at
    // (640, 300).
    const platform::Point place =
        position != nullptr ? *position
                            : platform::Point{(screen.width - width) / 2, (screen.height - height) / 2};
    // Creation starts from the default options, so other flags take hold when they are set after
    // it.
    m_options = kGameWindowDefaultOptions;
    RegisterGameWindowClass(nullptr);  // a class registered before stays as it is
    // Create returns null on success, so this branch is the failure.
    if (Create(GetWindowClassName().c_str(), caption, kWindowedStyle,
               (level & kGameWindowExclusive) ? platform::WS_EX_TOPMOST : 0, place.x, place.y, width,
               height) != nullptr) {
        m_active = false;
        return "ゲームウィンドウの作成に失敗しました。";
    }
    // The input method stays off until the options ask for it.
    platform::StopTextInput(GetHandle());
    // Measured before FindDisplayMode can switch the mode, because this is the place
    // LeaveFullScreen goes back to.
    GetWindowRect(&m_windowRect);
    // When no mode fits, creation does not fail: the window falls back to windowed mode and loses
    // the full-screen and exclusive bits along with its topmost style.
    if ((level & kGameWindowFullScreen) &&
        FindDisplayMode(width, height, bitsPerPixel, frequency) != nullptr) {
        m_level &= ~(kGameWindowFullScreen | kGameWindowExclusive);
        SetExStyle(GetExStyle() & ~platform::WS_EX_TOPMOST);
    }
    // Tests m_level rather than the argument, so that the fallback above also gets windowed sizes.
    if (!(m_level & kGameWindowFullScreen)) UseWindowedSizes(width, height);
    m_created = true;
    if (m_level & kGameWindowFullScreen) EnterFullScreen();
    ShowWindow(platform::SW_SHOW);
    platform::SetForegroundWindow(GetHandle());
    return nullptr;
}

void VGameWindow::UseWindowedSizes(int width, int height) {
    // With all three sizes equal, and the view origin at zero, display points and client points
    // are the same.
    m_displaySize = m_viewSize = m_screenSize = DisplaySize{width, height};
    m_bitsPerPixel = VDisplayMode::GetScreenBitsPerPixel();
    m_letterbox = false;
}

const char* VGameWindow::FindDisplayMode(int width, int height, int bitsPerPixel, int frequency) {
    platform::WindowPlacement placement;
    // The normal rectangle of the placement is preferred, and the recorded windowed place serves
    // when the placement cannot be read.
    const platform::Rect& place = GetWindowPlacement(&placement) ? placement.normal : m_windowRect;
    platform::MonitorInfo monitor;
    const bool known = VDisplayMode::GetMonitorInfo(place, &monitor);
    m_displaySize = m_viewSize = DisplaySize{width, height};
    const platform::DisplayMode current = platform::GetDisplayMode();
    // With scaling the display mode is never touched: the screen is the monitor as it stands, and
    // only the view is computed. The requested depth and frequency are ignored in favour of the
    // current ones.
    if (m_scaling) {
        if (known) {
            m_monitorOrigin = platform::Point{monitor.monitor.left, monitor.monitor.top};
            m_screenSize = DisplaySize{monitor.monitor.Width(), monitor.monitor.Height()};
        } else {
            m_monitorOrigin = platform::Point{};
            m_screenSize = DisplaySize{current.width, current.height};
        }
        m_bitsPerPixel = current.bitsPerPixel;
        m_frequency = current.refreshRate;
        m_viewSize = ScaledViewSize(m_screenSize, m_displaySize);
        m_letterbox = false;
        return nullptr;
    }
    const std::vector<platform::DisplayMode> modes = platform::EnumDisplayModes();
    const DisplayModeRequest request{m_displaySize, bitsPerPixel, frequency, current.bitsPerPixel,
                                     current.refreshRate};
    // Uses the monitor queried at the top, before any mode change.
    const platform::Point origin =
        known ? platform::Point{monitor.monitor.left, monitor.monitor.top} : platform::Point{};
    const int exact = FindExactDisplayMode(modes, request);
    if (exact >= 0) {
        m_displayMode.SetMode(modes[static_cast<std::size_t>(exact)]);
        // An exact mode that the display refuses is no error yet; control falls through to the
        // nearest search.
        if (m_displayMode.ChangeDisplayMode() == 0) {
            m_screenSize = m_displaySize;
            m_bitsPerPixel = m_displayMode.GetMode().bitsPerPixel;
            m_frequency = m_displayMode.GetMode().refreshRate;
            m_monitorOrigin = origin;
            m_letterbox = false;
            return nullptr;
        }
    }
    const int nearest = FindNearestDisplayMode(modes, request);
    if (nearest < 0) return kNoModeFound;
    const platform::DisplayMode& mode = modes[static_cast<std::size_t>(nearest)];
    m_displayMode.SetMode(mode);
    m_screenSize = DisplaySize{mode.width, mode.height};
    m_bitsPerPixel = mode.bitsPerPixel;
    m_frequency = mode.refreshRate;
    // The view keeps the display's size, so a larger mode leaves borders: 640x480 in an 800x600
    // mode is later centred at (80, 60).
    m_letterbox = !(m_screenSize == m_displaySize);
    // A mode that cannot be applied leaves the current one, without an error.
    if (m_displayMode.ChangeDisplayMode() == 0) m_monitorOrigin = origin;
    return nullptr;
}

void VGameWindow::EnterFullScreen() {
    // The caption bits give way to a popup style, so that the window can cover the whole screen at
    // the monitor's origin.
    SetStyle((GetStyle() & ~kCaptionBits) | platform::WS_POPUP);
    SetWindowPos(m_monitorOrigin.x, m_monitorOrigin.y, m_screenSize.width, m_screenSize.height,
                 platform::SWP_NOZORDER);
    platform::SetWindowFullScreen(GetHandle(), true);
    // Relative to the window's client area, not to the desktop; DisplayToScreen adds the window's
    // own place afterwards.
    m_viewOrigin = CentredViewOrigin(m_screenSize, m_viewSize);
}

void VGameWindow::LeaveFullScreen() {
    m_letterbox = false;
    m_viewSize = m_displaySize;
    m_viewOrigin = platform::Point{};
    // The mode goes back before the window is moved, since m_windowRect was taken under the
    // previous mode.
    m_displayMode.RestoreDisplayMode();
    platform::SetWindowFullScreen(GetHandle(), false);
    ShowWindow(platform::SW_RESTORE);
    SetStyle((GetStyle() & ~platform::WS_POPUP) | kWindowedStyle);
    SetWindowPos(m_windowRect.left, m_windowRect.top, m_windowRect.Width(), m_windowRect.Height(),
                 platform::SWP_NOZORDER);
    // The recorded rectangle may differ from the display in size, so the client area is checked
    // once more.
    ResizeClientToDisplay();
}

void VGameWindow::ResizeClientToDisplay() {
    platform::Rect client;
    if (!GetClientRect(&client) ||
        (client.Width() == m_displaySize.width && client.Height() == m_displaySize.height)) {
        return;
    }
    // The zero position is ignored because of SWP_NOMOVE; only the size changes.
    SetWindowPos(0, 0, m_displaySize.width, m_displaySize.height,
                 platform::SWP_NOMOVE | platform::SWP_NOZORDER);
}

void VGameWindow::ClipCursorToClient(bool excludeEdges) {
    platform::Rect client;
    if (!GetClientRect(&client)) return;
    platform::Point topLeft{client.left, client.top};
    ClientToScreen(&topLeft);
    // Leaving out the edges draws the right and bottom in by one pixel: a 640x480 client area at
    // (100, 100) clips to right 739 and bottom 579.
    const int edge = excludeEdges ? 1 : 0;
    const platform::Rect screen{topLeft.x, topLeft.y, topLeft.x + client.Width() - edge,
                                topLeft.y + client.Height() - edge};
    platform::ClipCursor(&screen);
}

const char* VGameWindow::ChangeCooperationLevel(std::int32_t level) {
    if (level == m_level) return nullptr;
    // The exclusive-or leaves just the bits that differ, so going from 0x2 to 0x6 gives 0x4 and
    // touches the topmost style alone, without another mode switch.
    const std::int32_t changed = level ^ m_level;
    m_level = level;
    if (changed & kGameWindowExclusive) {
        // The process priority stays as it is: it is no window's to change here.
        SetExStyle((level & kGameWindowExclusive) ? GetExStyle() | platform::WS_EX_TOPMOST
                                                  : GetExStyle() & ~platform::WS_EX_TOPMOST);
    }
    // For an inactive window the new level is recorded and the topmost style follows it, but the
    // display mode, the mouse capture and the cursor clip are left alone.
    if (!m_active) return nullptr;
    if (changed & kGameWindowFullScreen) {
        if (level & kGameWindowFullScreen) {
            // The windowed place has to be recorded before the mode switch and the popup resize
            // overwrite it.
            GetWindowRect(&m_windowRect);
            if (const char* error =
                    FindDisplayMode(m_displaySize.width, m_displaySize.height, m_bitsPerPixel, m_frequency)) {
                return error;
            }
            EnterFullScreen();
        } else {
            LeaveFullScreen();
        }
    }
    if (changed & kGameWindowClipCursor) {
        if (level & kGameWindowClipCursor) {
            SetCapture();
            ClipCursorToClient(true);
        } else {
            platform::ReleaseCapture();
            platform::ClipCursor(nullptr);
        }
    }
    return nullptr;
}

const char* VGameWindow::ResizeGameWindow(int width, int height, int bitsPerPixel, int frequency) {
    if (!m_created) return kNotCreated;
    const bool fullScreen = (m_level & kGameWindowFullScreen) != 0;
    if (m_active) {
        if (fullScreen) {
            // An error returns before m_windowRect changes, so the windowed place keeps its old
            // size.
            if (const char* error = FindDisplayMode(width, height, bitsPerPixel, frequency)) return error;
        } else {
            UseWindowedSizes(width, height);
        }
    }
    // Updated in full screen too: the top-left corner stays, and leaving full screen later gives
    // the window the new size.
    m_windowRect.right = m_windowRect.left + width;
    m_windowRect.bottom = m_windowRect.top + height;
    if (!fullScreen) {
        SetWindowPos(0, 0, width, height, platform::SWP_NOMOVE | platform::SWP_NOZORDER);
    } else if (m_active) {
        // The window covers the screen, not the display, so it takes the size of the mode just
        // found, and the view has to be centred anew.
        SetWindowPos(m_monitorOrigin.x, m_monitorOrigin.y, m_screenSize.width, m_screenSize.height,
                     platform::SWP_NOZORDER);
        m_viewOrigin = CentredViewOrigin(m_screenSize, m_viewSize);
    }
    return nullptr;
}

const char* VGameWindow::CloseGameWindow() {
    if (!m_created) return kNotCreated;
    if (m_active) {
        // Harmless with scaling, since RestoreDisplayMode does nothing when no mode was changed.
        if (m_level & kGameWindowFullScreen) m_displayMode.RestoreDisplayMode();
        if (m_level & kGameWindowClipCursor) {
            platform::ReleaseCapture();
            platform::ClipCursor(nullptr);
        }
    }
    Destroy();
    m_created = false;
    m_active = false;
    return nullptr;
}

void VGameWindow::SetOptionalFuncFlag(std::int32_t flags) {
    // m_options holds only the low 16 bits, so a request carrying kGameWindowOpenIme never equals
    // it and always goes on.
    if (flags == m_options) return;
    const platform::WindowHandle handle = GetHandle();
    // From another thread the flags are sent to the window unmasked, and nothing is changed on
    // this side.
    if (m_created && platform::GetTargetThread(handle) != platform::CurrentThreadId()) {
        SendMessage(m_optionMessage, static_cast<std::uint32_t>(flags), 0);
        return;
    }
    // Drops the request-only bits: 0x10008 is stored as 0x8.
    m_options = flags & 0xFFFF;
    if (!m_created) return;
    if (m_options & kGameWindowImeEnabled) {
        platform::StartTextInput(handle);
    } else {
        platform::StopTextInput(handle);
    }
    ApplyOptionsToClass();
    std::uint32_t style = GetStyle() & ~(platform::WS_SYSMENU | platform::WS_MINIMIZEBOX);
    // The minimize box needs the system menu as well, so 0x10 sets both styles while 0x2 sets only
    // the menu.
    if (m_options & (kGameWindowCloseBox | kGameWindowMinimizeBox)) style |= platform::WS_SYSMENU;
    if (m_options & kGameWindowMinimizeBox) style |= platform::WS_MINIMIZEBOX;
    SetStyle(style);
}

// Double clicks, the close command and the background belong to the window class, not to the
// window, so the record is read, altered and put back. CS_NOCLOSE is the reverse of the close-box
// option and is set when that option is absent.
void VGameWindow::ApplyOptionsToClass() {
    platform::WindowClass windowClass;
    if (!platform::GetClassOfWindow(GetHandle(), &windowClass)) return;
    windowClass.style &= ~(platform::CS_DBLCLKS | platform::CS_NOCLOSE);
    if (m_options & kGameWindowDoubleClicks) windowClass.style |= platform::CS_DBLCLKS;
    if (!(m_options & kGameWindowCloseBox)) windowClass.style |= platform::CS_NOCLOSE;
    windowClass.hasBackground = (m_options & kGameWindowBlackBackground) != 0;
    windowClass.background = 0xFF000000u;
    platform::ReplaceWindowClass(windowClass);
}

// Goes from display to view by scale, from view to client by the origin, and then to the screen.
// With a 640x480 display shown as 1440x1080 at (240, 0), the point (320, 240) becomes client point
// (960, 540). The products are 64-bit so that they cannot overflow before the division.
bool VGameWindow::DisplayToScreen(platform::Point* point) const {
    if (m_scaling && m_displaySize.width > 0 && m_displaySize.height > 0) {
        point->x = static_cast<int>(std::int64_t{point->x} * m_viewSize.width / m_displaySize.width) +
                   m_viewOrigin.x;
        point->y = static_cast<int>(std::int64_t{point->y} * m_viewSize.height / m_displaySize.height) +
                   m_viewOrigin.y;
    } else {
        point->x += m_viewOrigin.x;
        point->y += m_viewOrigin.y;
    }
    return ClientToScreen(point);
}

// Undoes DisplayToScreen in reverse order, so the origin comes off before the scale: client x 960
// gives (960 - 240) * 640 / 1440 = 320. Points in the borders are not clamped and come out
// negative or beyond the display's size.
bool VGameWindow::ScreenToDisplay(platform::Point* point) const {
    if (!ScreenToClient(point)) return false;
    point->x -= m_viewOrigin.x;
    point->y -= m_viewOrigin.y;
    if (m_scaling && m_viewSize.width > 0 && m_viewSize.height > 0) {
        point->x = static_cast<int>(std::int64_t{point->x} * m_displaySize.width / m_viewSize.width);
        point->y = static_cast<int>(std::int64_t{point->y} * m_displaySize.height / m_viewSize.height);
    }
    return true;
}

int VGameWindow::PumpMessages(std::uint32_t timeMs, platform::WindowHandle window, std::uint32_t first,
                              std::uint32_t last) {
    const bool forever = timeMs == platform::kInfinite;
    const std::uint32_t deadline = platform::GetTickCount() + timeMs;
    // The signed difference survives the tick counter's wrap. Starting at 0xFFFFFFF0 with 32 ms
    // gives the deadline 0x10, and a message stamped 0xFFFFFFF8 yields -24, so it is not late.
    // This holds for spans below 2^31 ms.
    const auto passed = [&](std::uint32_t time) { return static_cast<std::int32_t>(time - deadline) > 0; };
    for (;;) {
        platform::Message message;
        if (platform::PeekMessage(&message, {window, first, last}, true)) {
            // The quit message ends the loop without being dispatched, even when the time is
            // unlimited.
            if (message.code == platform::WM_QUIT) return 1;
            platform::DispatchMessage(message);
            // Judged by the message's own stamp, not the clock, so messages queued before the
            // deadline are still dispatched after it.
            if (!forever && passed(message.time)) return 0;
            continue;
        }
        // Reached only with no matching message waiting, so a time of 0 still handles what is
        // already queued.
        if (!forever && static_cast<std::int32_t>(platform::GetTickCount() - deadline) >= 0) return 0;
        // Gives up the processor for a moment, so that waiting on an empty queue does not spin.
        platform::Sleep(1);
    }
}
