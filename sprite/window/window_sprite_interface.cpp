/*
 * Handles the messages of the window that shows a sprite tree. WindowProc takes the tree lock for
 * every message, passes it to the tree's handlers, and hands what they leave over to the input
 * filter and then, with its lock level released, to the base window procedure. Timer messages
 * advance the sprites' time; paint messages refresh the buffer and copy it out, while Invalidate
 * carries changed buffer areas back to the window as client rectangles. Mouse positions reach the
 * tree in buffer coordinates through ClientToBuffer. Capture changes are handed to the window
 * thread, since the tree may be used from other threads.
 */
#include "sprite/window/window_sprite_interface.h"

#include <algorithm>

#include "graphics/input/input_filter.h"
#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"

namespace {

// The 16-bit cast keeps the sign, so 0xFFFF is read as -1: with the mouse captured, positions left
// of or above the client area are negative.
std::int32_t LowSigned(std::intptr_t lParam) {
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
std::int32_t HighSigned(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

// Holds the tree lock for one message; Release lets go early.
class TreeLockHold {
public:
    explicit TreeLockHold(VWindowSpriteInterface* tree) : tree_(tree) { tree_->Lock(platform::kInfinite); }
    ~TreeLockHold() { Release(); }
    // A copy would release the same lock level a second time.
    TreeLockHold(const TreeLockHold&) = delete;
    TreeLockHold& operator=(const TreeLockHold&) = delete;
    void Release() {
        if (tree_ != nullptr) tree_->Unlock();
        // Cleared so that the destructor does not unlock again after an early release.
        tree_ = nullptr;
    }

private:
    VWindowSpriteInterface* tree_;
};

}  // namespace

VWindowSpriteInterface* VWindowSpriteInterfaceCast(TZKObject* object) {
    if (object == nullptr) return nullptr;
    return static_cast<VWindowSpriteInterface*>(object->DynamicCast("VWindowSpriteInterface"));
}

VWindowSpriteInterface::VWindowSpriteInterface() = default;

VWindowSpriteInterface::~VWindowSpriteInterface() {
    m_commands.clear();
}

// Returns 0 when no window is attached or it has no handle yet; callers use that as their test for
// a usable window.
platform::WindowHandle VWindowSpriteInterface::Handle() {
    VWindow* window = GetWindow();
    return window != nullptr ? window->GetHandle() : 0;
}

void VWindowSpriteInterface::OnAttachWindow(VWindow* window) {
    VInputWindowInterface::OnAttachWindow(window);
    // A window attached before it has a handle gets its thread recorded by WindowProc with the
    // first message.
    if (window != nullptr && window->GetHandle() != 0)
        m_windowThread.store(platform::GetTargetThread(window->GetHandle()));
    // Time starts to count here, so the first tick does not take in the time before the window was
    // attached.
    m_lastTick = platform::GetTickCount();
}

// Swapped under the tree lock because WindowProc feeds the filter while holding it; a filter is
// therefore not replaced in the middle of a message.
void VWindowSpriteInterface::AttachInputFilter(VInputFilter* filter) {
    Lock(platform::kInfinite);
    m_pInputFilter = filter;
    Unlock();
}

void VWindowSpriteInterface::FeedInputFilter(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    if (m_pInputFilter == nullptr) return;
    // Time and cursor position are left zero, so a filter can rely only on the handle, the message
    // and its two parameters. The filter's result is not used.
    MSG record{window->GetHandle(), message, wParam, lParam, 0, {0, 0}};
    m_pInputFilter->FilterMessage(&record);
}

// Rewrites the position of a mouse message from client to buffer coordinates when the display is
// stretched, and returns 0 in every case. The range ends just before the wheel message, whose
// position is in screen coordinates and is converted in WindowProc.
int VWindowSpriteInterface::FilterMessage(MSG* message) {
    if (m_bStretched && message->message >= platform::WM_MOUSEMOVE && message->message <= 0x209) {
        const ImagePoint p = ClientToBuffer({LowSigned(message->lParam), HighSigned(message->lParam)});
        // Each half is masked to 16 bits so that a negative x does not spill into y: x 50 and y -1
        // are packed as 0xFFFF0032.
        message->lParam = static_cast<std::intptr_t>((static_cast<std::uint32_t>(p.y) & 0xFFFF) << 16 |
                                                     (static_cast<std::uint32_t>(p.x) & 0xFFFF));
    }
    return 0;
}

void VWindowSpriteInterface::OnTick() {
    const std::uint32_t now = platform::GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const std::uint32_t elapsed = now - m_lastTick;
    // Moved on at every tick, so an interval of 10 ms or less is dropped rather than added to the
    // next one.
    m_lastTick = now;
    if (elapsed > kMinTimeAdvance) AdvanceTime(static_cast<std::int32_t>(std::min(elapsed, kMaxTimeAdvance)));
}

void VWindowSpriteInterface::Paint(VWindow* window) {
    VWindow::PaintRecord paint;
    platform::Surface* dc = window->BeginPaint(&paint);
    ImageBuffer* image = GetImage();
    if (dc != nullptr && image != nullptr) {
        // Brings the buffer up to date before any of it is copied out.
        Refresh();
        if (!m_bStretched) {
            // Only the area to paint is copied out.
            const ImageRect source{std::max(paint.paint.left, 0), std::max(paint.paint.top, 0),
                                   std::min(paint.paint.right, image->width) - 1,
                                   std::min(paint.paint.bottom, image->height) - 1};
            // ImageRect includes its right and bottom edges, hence the subtraction above: a paint
            // area from 0 to 100 over an image 80 wide becomes 0 to 79. An area wholly outside the
            // image ends up with its edges crossed and is skipped.
            if (source.left <= source.right && source.top <= source.bottom)
                ImageBlitToDC(dc, image, source.left, source.top, nullptr, &source);
        } else if (m_displaySize.width == image->width && m_displaySize.height == image->height) {
            // At equal sizes the display rectangle only moves the image, so no scaling is needed.
            ImageBlitToDC(dc, image, m_displayPosition.x, m_displayPosition.y, nullptr, nullptr);
        } else if (m_pDisplay != nullptr) {
            // The buffer may have been replaced by one of another size since SetDisplayRect
            // prepared the surface.
            if (m_surfaceSize.width != image->width || m_surfaceSize.height != image->height) {
                m_pDisplay->PrepareOffscreenSurface(image->width, image->height);
                m_surfaceSize = ImageSize{image->width, image->height};
            }
            m_pDisplay->DrawImage(window->GetHandle(), image, m_displayPosition.x, m_displayPosition.y,
                                  &m_displaySize, nullptr, 1, nullptr);
        } else {
            ImageBlitToDC(dc, image, m_displayPosition.x, m_displayPosition.y, &m_displaySize, nullptr);
        }
    }
    // Also reached without an image, so that a successful BeginPaint is always paired.
    if (dc != nullptr) window->EndPaint(&paint);
}

bool VWindowSpriteInterface::Dispatch(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    // The position is passed on as it stands; mapping to the buffer belongs to FilterMessage, not
    // to this step.
    const std::int32_t x = LowSigned(lParam), y = HighSigned(lParam);
    const auto keys = static_cast<std::uint32_t>(wParam);
    switch (message) {
        case platform::WM_LBUTTONDOWN:
            return OnLButtonDown(keys, x, y);
        case platform::WM_LBUTTONDBLCLK:
            return OnLButtonDblClk(keys, x, y);
        case platform::WM_RBUTTONDOWN:
            return OnRButtonDown(keys, x, y);
        case platform::WM_RBUTTONDBLCLK:
            return OnRButtonDblClk(keys, x, y);
        case platform::WM_LBUTTONUP:
            return OnLButtonUp(keys, x, y);
        case platform::WM_RBUTTONUP:
            return OnRButtonUp(keys, x, y);
        default:
            return false;
    }
}

std::intptr_t VWindowSpriteInterface::WindowProc(VWindow* window, std::uint32_t message,
                                                 std::uintptr_t wParam, std::intptr_t lParam) {
    // Must come before the lock is taken, because Lock and Unlock use this value to decide whether
    // to count a level for the window thread.
    m_windowThread.store(platform::CurrentThreadId());
    // Done before this message takes the tree lock, so that a thread woken from SyncTimePaint can
    // lock the tree while this one waits. The wait is limited, so a missing AsyncTimePaint only
    // delays the message.
    if (message == platform::WM_PAINT || message == platform::WM_TIMER) {
        m_paintEvent.Set();
        m_paintReleaseEvent.Wait(kPaintReleaseWait);
    }
    TreeLockHold hold(this);
    switch (message) {
        case platform::WM_CREATE:
            window->SetTimer(kSpriteTimerId, kSpriteTimerPeriod);
            break;
        case platform::WM_ACTIVATE:
            // A low word of zero means the window is being deactivated.
            if ((wParam & 0xFFFF) == 0) ReleaseCapture(nullptr);
            break;
        case platform::WM_SETFOCUS:
            OnSetFocus();
            break;
        case platform::WM_KILLFOCUS:
            OnKillFocus();
            break;
        case platform::WM_PAINT:
            Paint(window);
            return 0;
        case platform::WM_SETCURSOR:
            // The message carries no position, so the cursor is read and converted here. Other
            // parts of the window, such as the frame, are left to the base procedure.
            if ((lParam & 0xFFFF) == platform::HTCLIENT) {
                platform::Point cursor;
                platform::GetCursorPos(&cursor);
                window->ScreenToClient(&cursor);
                const ImagePoint p = ClientToBuffer({cursor.x, cursor.y});
                if (OnSetCursor(p.x, p.y)) return 0;
            }
            break;
        case platform::WM_TIMER:
            // Time advances first, so OnTimer meets sprites that are already up to date.
            OnTick();
            if (OnTimer(wParam)) return 0;
            break;
        case platform::WM_MOUSEMOVE:
            OnMouseMove(static_cast<std::uint32_t>(wParam), LowSigned(lParam), HighSigned(lParam));
            break;
        case platform::WM_LBUTTONDOWN:
        case platform::WM_LBUTTONDBLCLK:
        case platform::WM_RBUTTONDOWN:
        case platform::WM_RBUTTONDBLCLK:
            if (Dispatch(window, message, wParam, lParam)) return 0;
            break;
        case platform::WM_LBUTTONUP:
        case platform::WM_RBUTTONUP:
            if (Dispatch(window, message, wParam, lParam)) {
                // A handled button release still reaches the input filter, while a handled press
                // does not.
                FeedInputFilter(window, message, wParam, lParam);
                return 0;
            }
            break;
        case platform::WM_MOUSEWHEEL: {
            // Wheel positions arrive in screen coordinates, so they pass through the client area
            // before being mapped to the buffer. The high word of wParam is signed: 0xFF88 is read
            // as -120.
            platform::Point client{LowSigned(lParam), HighSigned(lParam)};
            window->ScreenToClient(&client);
            const ImagePoint p = ClientToBuffer({client.x, client.y});
            OnMouseWheel(static_cast<std::uint32_t>(wParam & 0xFFFF), static_cast<std::int16_t>(wParam >> 16),
                         p.x, p.y);
            break;
        }
        case platform::WM_MOUSELEAVE:
            // Looks up where the cursor is now, so the tree may receive a move instead of a leave,
            // for instance while a sprite holds the capture.
            CallMouseMove();
            FeedInputFilter(window, message, wParam, lParam);
            return 0;
        case platform::WM_USER:
            hold.Release();
            // A dispatched message can itself be WM_USER; the flag makes such a nested request
            // return without pumping. The lock was released first because every dispatched message
            // takes it for itself.
            if (!m_bPumpBusy) {
                m_bPumpBusy = true;
                PumpMessages(static_cast<std::int32_t>(wParam));
                m_bPumpBusy = false;
            }
            return 0;
        case kRunOnWindowMessage:
            hold.Release();
            // The work runs without this message's lock level, so work that touches the tree must
            // lock it itself.
            return platform::RunClosure(window->GetHandle(), wParam);
        default:
            break;
    }
    // Reached by the messages that left the switch with break. A key message the tree consumed
    // goes no further, except that a key release is still shown to the filter.
    if (OnKeyMessage(window, message, wParam, lParam)) {
        if (message == platform::WM_KEYUP) FeedInputFilter(window, message, wParam, lParam);
        return 0;
    }
    FeedInputFilter(window, message, wParam, lParam);
    // Other threads can use the tree while the base procedure runs.
    hold.Release();
    return VInputWindowInterface::WindowProc(window, message, wParam, lParam);
}

bool VWindowSpriteInterface::Invalidate(ImageRect* rect) {
    Lock(platform::kInfinite);
    const bool recorded = VSpriteInterface::Invalidate(rect);
    const platform::WindowHandle handle = Handle();
    // An area the tree did not record causes no window repaint.
    if (recorded && handle != 0) {
        const ImageBuffer* image = GetImage();
        if (rect == nullptr) {
            platform::InvalidateRect(handle, nullptr);
        } else if (!m_bStretched) {
            // The buffer rectangle includes its last column and row and the window's does not,
            // which takes one of the two pixels; the other is margin. Columns 10 to 19 become 10
            // to 21.
            const platform::Rect r{rect->left, rect->top, rect->right + 2, rect->bottom + 2};
            platform::InvalidateRect(handle, &r);
        } else if (image != nullptr && image->width >= 2 && image->height >= 2) {
            const ImagePoint a = BufferToClient({rect->left, rect->top});
            const ImagePoint b = BufferToClient({rect->right, rect->bottom});
            // The wider margin allows for rounding in BufferToClient. At double size and x 10,
            // columns 10 to 19 map to 30 and 48, and the rectangle runs from 29 to 51.
            const platform::Rect r{a.x - 1, a.y - 1, b.x + 3, b.y + 3};
            platform::InvalidateRect(handle, &r);
        } else {
            // BufferToClient does not scale for a buffer this small, so the whole client area is
            // repainted.
            platform::InvalidateRect(handle, nullptr);
        }
    }
    Unlock();
    return recorded;
}

void VWindowSpriteInterface::Enable(bool enable) {
    const platform::WindowHandle handle = Handle();
    if (handle != 0) platform::EnableWindow(handle, enable);
    VSpriteInterface::Enable(enable);
    // A disabled window receives no more mouse messages, so the sprite under the cursor is told of
    // the leave here.
    if (!enable && GetHover() != nullptr) {
        platform::Point cursor;
        platform::GetCursorPos(&cursor);
        if (handle != 0) platform::ScreenToClient(handle, &cursor);
        VSpriteInterface::OnMouseLeave(0, cursor.x, cursor.y);
    }
}

bool VWindowSpriteInterface::OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
    // The tree is asked first, so a control can keep Tab for itself.
    if (VSpriteInterface::OnKeyMessage(window, message, wParam, lParam)) return true;
    if (message == platform::WM_KEYDOWN && wParam == platform::VK_TAB) {
        // The high bit of the key state means that the key is down; Shift with Tab moves the focus
        // backwards.
        const bool shift = (platform::GetKeyState(platform::VK_SHIFT) & 0x8000) != 0;
        MoveFocus(!shift);
        return true;
    }
    return false;
}

void VWindowSpriteInterface::SetCapture(VSpriteInterface* child) {
    VWindow* window = GetWindow();
    if (window != nullptr) {
        // Mouse capture belongs to the thread that owns the window, so other threads post the
        // request. Posting rather than sending matters because the caller may hold the tree lock,
        // which WindowProc needs before it runs the work. The tree's own capture is set at once,
        // perhaps before the window's.
        RunOnWindowThread(
            [window] {
                window->SetCapture();
                return std::intptr_t{0};
            },
            nullptr, true);
    }
    VSpriteInterface::SetCapture(child);
}

void VWindowSpriteInterface::ReleaseCapture(VSpriteInterface* child) {
    if (GetWindow() != nullptr) {
        RunOnWindowThread(
            [] {
                platform::ReleaseCapture();
                return std::intptr_t{0};
            },
            nullptr, true);
    }
    VSpriteInterface::ReleaseCapture(child);
}

void VWindowSpriteInterface::CallMouseMove() {
    VWindow* window = GetWindow();
    if (window == nullptr) return;
    platform::Point cursor;
    platform::GetCursorPos(&cursor);
    window->ScreenToClient(&cursor);
    const ImagePoint p = ClientToBuffer({cursor.x, cursor.y});
    platform::Rect client;
    window->GetClientRect(&client);
    const ImageBuffer* image = GetImage();
    // The point must lie in the client area and also map into the buffer: beside a display
    // rectangle smaller than the window, the cursor counts as outside.
    const bool inside = cursor.x >= client.left && cursor.x < client.right && cursor.y >= client.top &&
                        cursor.y < client.bottom && image != nullptr && p.x >= 0 && p.y >= 0 &&
                        p.x < image->width && p.y < image->height;
    Lock(platform::kInfinite);
    if (inside || GetCapture() != nullptr) {
        OnMouseMove(0, p.x, p.y);
        if (OnWindowThread()) {
            OnSetCursor(p.x, p.y);
        } else {
            // The cursor shape is set from the window's thread; the posted message leads
            // WindowProc to OnSetCursor there.
            window->PostMessage(platform::WM_SETCURSOR, window->GetHandle(), platform::HTCLIENT);
        }
    } else {
        OnMouseLeave(0, p.x, p.y);
    }
    Unlock();
}
