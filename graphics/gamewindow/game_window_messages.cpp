// What the game window does with its messages before its window interface sees them: the client
// size kept to the display, activation and deactivation, the system commands that its options
// allow, and its options set from other threads.
#include "graphics/gamewindow/game_window.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"

namespace {

// RefusesSystemCommand reads onlyInFullScreen before option, so the 0 in a full-screen row does
// not mean that the command is refused in a window as well.
struct CommandRule {
    std::uintptr_t command;
    std::int32_t option;    // the option that lets the command pass; 0: never passes
    bool onlyInFullScreen;  // refused only in full screen
};
constexpr CommandRule kCommandRules[] = {
    {platform::SC_SIZE, 0, true},
    {platform::SC_MOVE, 0, true},
    {platform::SC_RESTORE, 0, true},
    {platform::SC_TASKLIST, 0, true},
    {platform::SC_MINIMIZE, kGameWindowMinimizeBox, false},
    {platform::SC_MAXIMIZE, 0, false},
    {platform::SC_MOUSEMENU, 0, false},
    {platform::SC_CLOSE, kGameWindowCloseBox, false},
    {platform::SC_SCREENSAVE, kGameWindowScreenSaver, false},
    {platform::SC_MONITORPOWER, kGameWindowMonitorPower, false},
};

}  // namespace

// Uses the first row that matches the command; a command without a row passes. On true, WindowProc
// returns 0 and VWindow never sees the message.
bool VGameWindow::RefusesSystemCommand(std::uintptr_t command) const {
    for (const CommandRule& rule : kCommandRules) {
        // The system uses the low four bits of a WM_SYSCOMMAND parameter for itself: dragging by
        // the caption sends 0xF012, which must be masked to 0xF010 to match SC_MOVE.
        if (rule.command != (command & 0xFFF0)) continue;
        if (rule.onlyInFullScreen) return (m_level & kGameWindowFullScreen) != 0;
        return rule.option == 0 || !(m_options & rule.option);
    }
    return false;
}

std::intptr_t VGameWindow::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
        case platform::WM_SIZE:
            // The resize comes before the fall through, so the cursor is clipped to the corrected
            // client area and not to the one the message reported.
            if (m_created && !(m_level & kGameWindowFullScreen)) ResizeClientToDisplay();
            [[fallthrough]];
        case platform::WM_MOVE:
            // The clip rectangle is in screen coordinates and goes stale when the window moves or
            // changes size. An inactive window must not renew it, or it would confine the cursor
            // of another program.
            if (m_active && (m_level & kGameWindowClipCursor)) ClipCursorToClient(false);
            break;
        case platform::WM_ACTIVATE: {
            // Activation moving to another window of this program keeps the game window active.
            const bool activated =
                platform::LoWord(wParam) != platform::WA_INACTIVE ||
                (lParam != 0 && platform::IsWindow(static_cast<platform::WindowHandle>(lParam)));
            // The handlers run only when the state changes. In exclusive mode m_active stays set
            // through a deactivation, so regaining the foreground does not run OnActivation again.
            if (activated && !m_active) OnActivation();
            if (!activated && m_active) OnDeactivation();
            // The base class sees plain 1 or 0; activation by click and the minimised flag in the
            // high word are dropped.
            wParam = activated ? 1 : 0;
            break;
        }
        case platform::WM_SETCURSOR:
            if (platform::LoWord(static_cast<std::uintptr_t>(lParam)) != platform::HTCLIENT) {
                platform::SetSystemCursor(platform::SystemCursor::kArrow);
                return 0;
            }
            break;
        case platform::WM_SYSCOMMAND:
            if (RefusesSystemCommand(wParam)) return 0;
            break;
        case platform::WM_TIMER:
            // Zero is the timer number that OnDeactivation posts; other timers pass by without
            // using up the pending request.
            if (m_reactivationPending && wParam == 0 && (m_level & kGameWindowExclusive)) {
                platform::SetForegroundWindow(GetHandle());
                m_reactivationPending = false;
                const platform::DisplayMode mode = platform::GetDisplayMode();
                // OnActivation will not run for this return, so a display mode changed in the
                // meantime has to be set again here.
                if (mode.width != m_screenSize.width || mode.height != m_screenSize.height) {
                    FindDisplayMode(m_displaySize.width, m_displaySize.height, m_bitsPerPixel, m_frequency);
                }
            }
            break;
        default:
            // The number is held in a member and so cannot be a case label. The zero test keeps
            // message 0 from being read as an option change while no number is set.
            if (message == m_optionMessage && m_optionMessage != 0) {
                SetOptionalFuncFlag(static_cast<std::int32_t>(wParam));
            }
            break;
    }
    return VWindow::WindowProc(message, wParam, lParam);
}

// Dropping WM_CLOSE here keeps the system's default handling from destroying the window.
std::intptr_t VGameWindow::DefaultProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == platform::WM_SETCURSOR || message == platform::WM_CLOSE) return 0;
    return VWindow::DefaultProc(message, wParam, lParam);
}

void VGameWindow::OnActivation() {
    // Set first, so that messages sent from inside the calls below already find the window active
    // and do not start a second activation.
    m_active = true;
    if (m_level & kGameWindowExclusive) {
        const platform::DisplayMode mode = platform::GetDisplayMode();
        if (mode.width != m_screenSize.width || mode.height != m_screenSize.height) {
            FindDisplayMode(m_displaySize.width, m_displaySize.height, m_bitsPerPixel, m_frequency);
        }
    } else {
        if (m_level & kGameWindowClipCursor) {
            ClipCursorToClient(true);
            // Imitates a mouse move over the client area, so the cursor is refreshed without
            // waiting for the user to move the mouse.
            PostMessage(platform::WM_SETCURSOR, GetHandle(),
                        platform::MakeLParam(static_cast<int>(platform::HTCLIENT), platform::WM_MOUSEMOVE));
        }
        if (m_level & kGameWindowFullScreen) {
            // No comparison of sizes is needed as in exclusive mode: OnDeactivation gave the
            // display mode back, so it is set again each time.
            FindDisplayMode(m_displaySize.width, m_displaySize.height, m_bitsPerPixel, m_frequency);
            ShowWindow(platform::SW_SHOWNORMAL);
        }
    }
    if (!(m_options & kGameWindowImeEnabled)) platform::StopTextInput(GetHandle());
    OnActivate();
}

void VGameWindow::OnDeactivation() {
    if (m_level & kGameWindowExclusive) {
        // It stays active and takes the foreground back on the timer message.
        m_reactivationPending = true;
        // Posted rather than done at once, so the foreground is asked for after the current
        // WM_ACTIVATE has been handled.
        PostMessage(platform::WM_TIMER, 0, 0);
    } else {
        // Cleared before minimising, because the WM_SIZE that this sends would otherwise clip the
        // cursor again just after its release.
        m_active = false;
        if (m_level & kGameWindowClipCursor) platform::ClipCursor(nullptr);
        if (m_level & kGameWindowFullScreen) {
            m_displayMode.RestoreDisplayMode();
            ShowWindow(platform::SW_MINIMIZE);
        }
    }
    OnDeactivate();
}
