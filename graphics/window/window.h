// One window and the routing of its messages to the object that really handles it (its window
// interface), with thin wrappers over the platform's window calls. Every window made here has
// VWindow::StaticWindowProc as its procedure, which finds the object through the procedure's user
// value.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/object/object.h"
#include "graphics/window/window_message_record.h"
#include "platform/surface.h"
#include "platform/sync.h"
#include "platform/window.h"

class VWindowInterface;
class VWindowInputFilter;

class VWindow : public TZKObject {
    TZK_DECLARE_CLASS(VWindow, TZKObject)
public:
    // A window to be made later by Create; the interface, when given, is attached at once.
    explicit VWindow(VWindowInterface* windowInterface = nullptr);
    // Takes over an existing window: its procedure is kept as the previous one and replaced by
    // StaticWindowProc. Null when the handle names no window or memory runs out.
    static VWindow* VWindowFromHandle(platform::WindowHandle handle, VWindowInterface* windowInterface);
    // Detaches the interface and the filter; a window taken over gets its previous procedure back,
    // and one made here is left to the default procedure (it lives on, but no message reaches this
    // object).
    ~VWindow() override;
    VWindow(const VWindow&) = delete;
    VWindow& operator=(const VWindow&) = delete;

    // Under the lock, the old attachment is told it is detached, the new one that it is attached.
    void AttachInterface(VWindowInterface* windowInterface);
    VWindowInterface* GetInterface() const { return m_pInterface; }
    void AttachInputFilter(VWindowInputFilter* filter);
    VWindowInputFilter* GetInputFilter() const { return m_pInputFilter; }
    // Under the lock, forgets the filter when it is the attached one, without telling it.
    void DropInputFilter(VWindowInputFilter* filter);

    static std::intptr_t StaticWindowProc(const platform::Message& message, void* user);
    virtual std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    virtual std::intptr_t DefaultProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // Null, or "ウィンドウの作成に失敗しました。" (also for a class name that is not registered).
    // The window belongs to the calling thread.
    virtual const char* Create(const char* className, const char* caption, std::uint32_t style,
                               std::uint32_t exStyle, int x, int y, int width, int height);
    // A window of no class.
    const char* Create(const char* caption, std::uint32_t style, std::uint32_t exStyle, int x, int y,
                       int width, int height) {
        return Create(nullptr, caption, style, exStyle, x, y, width, height);
    }
    // Null, or "ウィンドウの破棄に失敗しました。"; the handle is cleared on success.
    virtual const char* Destroy();

    // Window classes, with the platform's results. A copy of the record is registered.
    static bool RegisterWindowClassFrom(const platform::WindowClass& windowClass) {
        return platform::RegisterWindowClass(windowClass);
    }
    // A class with the style, cursor and background (none when null) and nothing else.
    static bool RegisterWindowClass(const char* className, std::uint32_t classStyle,
                                    platform::IconHandle icon, platform::SystemCursor cursor,
                                    const std::uint32_t* background);
    static bool UnregisterWindowClass(const char* className) {
        return platform::UnregisterWindowClass(className);
    }

    platform::WindowHandle GetHandle() const { return m_hWnd; }
    platform::CriticalSection& GetLock() { return m_lock; }

    // Wrappers over the window handle, with the platform's results.
    std::uint32_t GetStyle() const { return platform::GetWindowStyle(m_hWnd); }
    std::uint32_t SetStyle(std::uint32_t style) { return platform::SetWindowStyle(m_hWnd, style); }
    std::uint32_t GetExStyle() const { return platform::GetWindowExStyle(m_hWnd); }
    std::uint32_t SetExStyle(std::uint32_t exStyle) { return platform::SetWindowExStyle(m_hWnd, exStyle); }
    platform::WindowHandle SetCapture() { return platform::SetCapture(m_hWnd); }
    bool MoveWindow(int x, int y, int width, int height, bool repaint);
    bool SetWindowPos(int x, int y, int width, int height, std::uint32_t flags) {
        return platform::SetWindowPos(m_hWnd, x, y, width, height, flags);
    }
    bool GetWindowRect(platform::Rect* rect) const { return platform::GetWindowRect(m_hWnd, rect); }
    bool GetClientRect(platform::Rect* rect) const { return platform::GetClientRect(m_hWnd, rect); }
    // The icon of the window's class (0 when none).
    platform::IconHandle GetIcon() const;
    // Makes it the class icon (when the window has a class) and sends the big and the small icon
    // message with it; the old class icon.
    platform::IconHandle SetIcon(platform::IconHandle icon);
    bool GetWindowRgn(std::vector<platform::Rect>* region) const {
        return platform::GetWindowRegion(m_hWnd, region);
    }
    // The window takes the shape (null: its whole rectangle), drawn again when asked.
    bool SetWindowRgn(const std::vector<platform::Rect>* region, bool redraw);
    bool GetWindowPlacement(platform::WindowPlacement* placement) const {
        return platform::GetWindowPlacement(m_hWnd, placement);
    }
    bool SetWindowPlacement(const platform::WindowPlacement& placement) {
        return platform::SetWindowPlacement(m_hWnd, placement);
    }
    // Painting: the area to paint and the back image to draw it on, which EndPaint shows.
    struct PaintRecord {
        platform::Surface* dc = nullptr;
        platform::Rect paint;
    };
    platform::Surface* BeginPaint(PaintRecord* paint);
    bool EndPaint(const PaintRecord* paint) { return platform::ReleaseDC(m_hWnd, paint->dc, &paint->paint); }
    platform::Surface* GetDC() { return platform::GetDC(m_hWnd); }
    bool ReleaseDC(platform::Surface* dc) { return platform::ReleaseDC(m_hWnd, dc); }
    bool InvalidateRect(const platform::Rect* rect) { return platform::InvalidateRect(m_hWnd, rect); }
    bool GetUpdateRect(platform::Rect* rect) const { return platform::GetUpdateRect(m_hWnd, rect); }
    bool UpdateWindow() { return platform::UpdateWindow(m_hWnd); }
    bool ShowWindow(int command) { return platform::ShowWindow(m_hWnd, command); }
    bool ClientToScreen(platform::Point* point) const { return platform::ClientToScreen(m_hWnd, point); }
    bool ScreenToClient(platform::Point* point) const { return platform::ScreenToClient(m_hWnd, point); }
    // The back image's pixels move; the uncovered strip is invalidated.
    bool ScrollWindow(int dx, int dy, const platform::Rect* scroll, const platform::Rect* clip) {
        return platform::ScrollWindow(m_hWnd, dx, dy, scroll, clip, nullptr, true);
    }
    // The same, handing the uncovered strip out and invalidating it only when asked.
    bool ScrollWindowEx(int dx, int dy, const platform::Rect* scroll, const platform::Rect* clip,
                        platform::Rect* update, bool invalidate) {
        return platform::ScrollWindow(m_hWnd, dx, dy, scroll, clip, update, invalidate);
    }
    bool SetTimer(std::uintptr_t id, std::uint32_t periodMs) {
        return platform::SetWindowTimer(m_hWnd, id, periodMs);
    }
    bool KillTimer(std::uintptr_t id) { return platform::KillWindowTimer(m_hWnd, id); }
    // Text and caption are Shift-JIS; the buttons and the answer are those of platform::ShowMessageBox.
    int MessageBox(const char* text, const char* caption, int buttons);
    bool PostMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        return platform::PostMessage(m_hWnd, message, wParam, lParam);
    }
    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        return platform::SendMessage(m_hWnd, message, wParam, lParam);
    }
    bool SendMessageTimeout(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::uint32_t timeoutMs, std::intptr_t* result) {
        return platform::SendMessageTimeout(m_hWnd, message, wParam, lParam, timeoutMs, result);
    }

private:
    friend class VWindowInterface;

    platform::WindowHandle m_hWnd = 0;
    VWindowInputFilter* m_pInputFilter = nullptr;  // not owned
    VWindowInterface* m_pInterface = nullptr;      // not owned
    // The procedure replaced when an existing window was taken over; null for the default one.
    platform::MessageProcedure m_pPrevProc = nullptr;
    void* m_pPrevUser = nullptr;
    platform::CriticalSection m_lock;  // the attachment and the routing of one message
};
