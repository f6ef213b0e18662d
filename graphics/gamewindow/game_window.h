// The main window of a script's display: a logical display of a fixed size shown in a window
// whose client area has exactly that size, or full screen, either in the display mode nearest to
// it (letterboxed when larger) or, with scaling, in the desktop's mode with the display scaled into
// the screen. It keeps a cooperation level and option flags, gives the display mode back while it
// is not active and restores everything when it closes. Every operation runs on the window's
// thread, except SetOptionalFuncFlag, which sends itself there.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/gamewindow/display_mode.h"
#include "graphics/gamewindow/display_mode_search.h"
#include "graphics/window/window.h"

// Cooperation level bits.
constexpr std::int32_t kGameWindowClipCursor = 0x1;  // capture the mouse, clip the cursor while active
constexpr std::int32_t kGameWindowFullScreen = 0x2;
constexpr std::int32_t kGameWindowExclusive = 0x4;  // topmost; takes the foreground back

// Option flags (the low 16 bits are kept).
constexpr std::int32_t kGameWindowDoubleClicks = 0x1;
constexpr std::int32_t kGameWindowCloseBox = 0x2;  // system menu and close box; the close command passes
constexpr std::int32_t kGameWindowBlackBackground = 0x4;
constexpr std::int32_t kGameWindowImeEnabled = 0x8;
constexpr std::int32_t kGameWindowMinimizeBox = 0x10;  // the minimize command passes
constexpr std::int32_t kGameWindowScreenSaver = 0x20;
constexpr std::int32_t kGameWindowMonitorPower = 0x40;
constexpr std::int32_t kGameWindowPowerSuspend = 0x80;
constexpr std::int32_t kGameWindowOpenIme = 0x10000;  // only asked for: also open the input method
constexpr std::int32_t kGameWindowDefaultOptions = kGameWindowBlackBackground;

class VGameWindow : public VWindow {
    TZK_DECLARE_CLASS(VGameWindow, VWindow)
public:
    explicit VGameWindow(VWindowInterface* windowInterface = nullptr);
    // Closes the window when it exists; the display mode goes back with it.
    ~VGameWindow() override;

    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The game window is never closed by the system, and sets no cursor of its own.
    std::intptr_t DefaultProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Hooks for derived windows.
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Null, or "適合するディスプレイモードが見つかりませんでした。"; 0 bits or frequency: the current.
    virtual const char* FindDisplayMode(int width, int height, int bitsPerPixel, int frequency);
    // Null, "既にウィンドウは作成されています。" or "ゲームウィンドウの作成に失敗しました。". The
    // position (null: centred on the screen) is the window's top-left corner.
    virtual const char* CreateGameWindow(const char* caption, std::int32_t level, int width, int height,
                                         int bitsPerPixel, int frequency, const platform::Point* position);
    virtual const char* ResizeGameWindow(int width, int height, int bitsPerPixel, int frequency);
    virtual const char* ChangeCooperationLevel(std::int32_t level);
    virtual const char* CloseGameWindow();
    virtual bool IsWindowActive() const { return m_active; }

    std::int32_t GetCooperationLevel() const { return m_level; }
    std::int32_t GetOptionalFuncFlag() const { return m_options; }
    void SetOptionalFuncFlag(std::int32_t flags);
    bool GetChangeDisplayModeFlag() const { return !m_scaling; }
    void SetChangeDisplayModeFlag(bool change) { m_scaling = !change; }
    bool IsLetterbox() const { return m_letterbox; }

    const platform::Point& GetViewOrigin() const { return m_viewOrigin; }
    const DisplaySize& GetViewSize() const { return m_viewSize; }
    const DisplaySize& GetScreenSize() const { return m_screenSize; }
    const DisplaySize& GetDisplaySize() const { return m_displaySize; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    int GetDisplayFrequency() const { return m_frequency; }
    const platform::Point& GetMonitorOrigin() const { return m_monitorOrigin; }

    // A point of the display to the screen and back; false when the window is gone.
    bool DisplayToScreen(platform::Point* point) const;
    bool ScreenToDisplay(platform::Point* point) const;

    // The class of game windows, "VoskuZRM_GameWindow" until another name is registered.
    static std::string GetWindowClassName();
    // Registers the class (under the name when one is given, which then stays the class name) as
    // creation does; false when it cannot be registered (for example when it already is).
    static bool RegisterGameWindowClass(const char* name);
    // Dispatches the calling thread's messages for the window (0: any) within [first, last] (both
    // 0: any): with kInfinite until the quit message (1); else until the time is up, a dispatched
    // message was stamped after it (0), or the quit message comes (1).
    static int PumpMessages(std::uint32_t timeMs, platform::WindowHandle window, std::uint32_t first,
                            std::uint32_t last);

private:
    void OnActivation();
    void OnDeactivation();
    // A system command passes on (false) or is refused (true).
    bool RefusesSystemCommand(std::uintptr_t command) const;
    // Makes the window a full-screen popup over the monitor with the view centred.
    void EnterFullScreen();
    void LeaveFullScreen();
    void ClipCursorToClient(bool excludeEdges);
    void ResizeClientToDisplay();
    void UseWindowedSizes(int width, int height);
    // The class record as the options want it.
    void ApplyOptionsToClass();

    platform::Point m_viewOrigin;
    DisplaySize m_viewSize;
    DisplaySize m_screenSize;
    DisplaySize m_displaySize;
    int m_bitsPerPixel = 0;
    int m_frequency = 0;
    bool m_scaling = false;
    bool m_created = false;
    bool m_letterbox = false;
    bool m_active = false;
    bool m_reactivationPending = false;
    std::int32_t m_level = 0;
    std::int32_t m_options = kGameWindowDefaultOptions;
    std::uint32_t m_optionMessage = 0;
    VDisplayMode m_displayMode;
    platform::Point m_monitorOrigin;
    platform::Rect m_windowRect;  // the window's place in windowed mode
};
