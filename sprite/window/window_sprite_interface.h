// The window sprite interface: the root of a sprite tree shown in a window. It turns the window's
// thread into the tree's paint and time loop (a 16 ms timer advances every sprite's time; a paint
// composites the dirty rectangles and shows them), routes mouse, wheel, cursor, focus and key
// messages into the tree, and collects the controls' notifications as commands for the script.
// Script threads share the tree with the window thread through the tree lock, which the window
// thread holds counted and can suspend while it waits for them.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "graphics/display/draw_image.h"
#include "graphics/input/input_window_interface.h"
#include "platform/closure_queue.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/window/wnd_sprite_cmd.h"

class VInputFilter;

// Results of the lock and of the command queue.
constexpr std::int32_t kSpriteLockTimeout = 4;
constexpr std::int32_t kSpriteLockNotHeld = 1;
constexpr std::int32_t kCommandTimeout = 4;
constexpr std::int32_t kCommandQueueEmpty = 1;

// The tree's timer and its period.
constexpr std::uintptr_t kSpriteTimerId = 1;
constexpr std::uint32_t kSpriteTimerPeriod = 16;
// Time advances only past this many milliseconds, and by at most the cap at once.
constexpr std::uint32_t kMinTimeAdvance = 10;
constexpr std::uint32_t kMaxTimeAdvance = 10000;
// How long the window thread waits for a script thread that steps with its ticks.
constexpr std::uint32_t kPaintReleaseWait = 100;
// The message that carries work to the window thread.
constexpr std::uint32_t kRunOnWindowMessage = 0x401;

class VWindowSpriteInterface : public VSpriteInterface, public VInputWindowInterface {
    TZK_DECLARE_CLASS2(VWindowSpriteInterface, VSpriteInterface, VInputWindowInterface)
public:
    VWindowSpriteInterface();
    ~VWindowSpriteInterface() override;

    // --- the tree lock ---

    // 0, or kSpriteLockTimeout. Counted on the window thread, where a suspension ends first.
    virtual std::int32_t Lock(std::uint32_t milliseconds);
    // 0, or kSpriteLockNotHeld when the calling thread does not hold the lock.
    virtual std::int32_t Unlock();
    // On the window thread: lets go of every counted level until ResumeLock or the next Lock.
    virtual void SuspendLock();
    virtual void ResumeLock();

    // --- stepping with the window's ticks ---

    // Waits for the window thread's next tick or paint, which then waits (100 ms at most) for
    // AsyncTimePaint: 0, or kSpriteLockTimeout.
    std::int32_t SyncTimePaint(std::uint32_t milliseconds);
    void AsyncTimePaint();

    // --- work on the window thread ---

    // Runs the work on the window's thread: at once there, else through the window's queue
    // (posted when asynchronous; sent, with its result, otherwise). 1 without a window or work, or
    // when it could not be handed over.
    std::int32_t RunOnWindowThread(platform::Closure work, std::intptr_t* result, bool asynchronous);
    // Has the window thread dispatch up to count pending messages, waiting up to the time-out for
    // it to begin; after that it is told to stop and waited for.
    void ProcessWindowMessages(std::int32_t count, std::uint32_t milliseconds);

    // --- commands ---

    void EnableCommandQueue(bool enable) { m_bCommandQueue = enable; }
    void FlushCommandQueue(bool enable);
    void QueueCommand(const VWideString& fullId, std::int32_t notification, std::int32_t parameter) override;
    void QueueCommandObject(std::unique_ptr<VWndSpriteCmd> command);
    // 0, kCommandTimeout, or kCommandQueueEmpty. Removed, the command is the caller's; else a copy.
    std::int32_t PeekCommand(std::unique_ptr<VWndSpriteCmd>* command, std::uint32_t milliseconds,
                             bool remove);
    std::int32_t GetCommand(VWndSpriteCmd* command, std::uint32_t milliseconds, bool remove);

    // --- display ---

    // Shows the buffer stretched into the rectangle; null for both shows it unscaled.
    void SetDisplayRect(const ImagePoint* position, const ImageSize* size);
    void SetDisplayObject(VZRDrawImage* display) { m_pDisplay = display; }
    ImagePoint ClientToBuffer(ImagePoint point) const;
    ImagePoint BufferToClient(ImagePoint point) const;
    ImagePoint ScreenToBuffer(ImagePoint point);
    ImagePoint BufferToScreen(ImagePoint point);
    // Per-pixel alpha output of the whole window: 0, or 1 when the platform offers none (the
    // window then keeps its normal painting).
    std::int32_t EnableLayeredWindow(bool enable);
    std::int32_t SetLayeredTransparency(std::int32_t transparency);
    std::int32_t UpdateLayeredWindow();
    // Gives the window the shape of the image's visible pixels: true when the window took it.
    bool SetWindowShape(const ImageBufferInfo* image, std::uint32_t threshold);

    // --- input ---

    void AttachInputFilter(VInputFilter* filter) override;
    // Delivers the cursor's current position as a move, or a leave when it is elsewhere.
    void CallMouseMove();

    // --- overrides ---

    // The buffer keeps its rows bottom-up, as presentation reads them.
    ImageBuffer* CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                             std::uint32_t bitsPerPixel, std::uint32_t flags) override;
    bool Invalidate(ImageRect* rect) override;
    void Enable(bool enable) override;
    bool OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) override;
    void Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) override;
    void SetCapture(VSpriteInterface* child) override;
    void ReleaseCapture(VSpriteInterface* child) override;
    void OnAttachWindow(VWindow* window) override;
    std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
    int FilterMessage(MSG* message) override;

    bool IsStretched() const { return m_bStretched; }
    std::int32_t GetLockCount() const { return m_nLockCount; }

private:
    platform::WindowHandle Handle();
    bool OnWindowThread() const;
    // The message as an input record for the attached filter.
    void FeedInputFilter(VWindow* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void Paint(VWindow* window);
    void OnTick();
    // Routes the message to the tree; true when it was handled there.
    bool Dispatch(VWindow* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // The full ID of a control: the non-empty IDs from below this window down to it.
    VWideString FullIdOf(VSpriteInterface* control);
    // Dispatches up to the count of pending messages of the calling thread.
    void PumpMessages(std::int32_t count);

    // The tree lock, with its holder so that a release by anyone else is refused.
    platform::TimedMutex m_treeLock;
    std::atomic<platform::ThreadId> m_holder{0};
    std::int32_t m_nHoldDepth = 0;  // written by the holder only
    std::atomic<platform::ThreadId> m_windowThread{0};
    std::int32_t m_nLockCount = 0;  // levels held by the window thread
    bool m_bSuspended = false;

    platform::Event m_paintEvent{true, false};
    platform::Event m_paintReleaseEvent{true, true};
    std::uint32_t m_lastTick = 0;

    bool m_bPumpBusy = false;

    bool m_bCommandQueue = false;
    platform::Event m_commandEvent{true, false};
    std::deque<std::unique_ptr<VWndSpriteCmd>> m_commands;

    VInputFilter* m_pInputFilter = nullptr;  // not owned

    bool m_bStretched = false;
    ImagePoint m_displayPosition{0, 0};
    ImageSize m_displaySize{0, 0};
    VZRDrawImage* m_pDisplay = nullptr;  // not owned
    ImageSize m_surfaceSize{0, 0};       // of the display object's off-screen surface
};

// The object as a window sprite interface, or null.
VWindowSpriteInterface* VWindowSpriteInterfaceCast(TZKObject* object);
// The shape of an image's visible pixels as rectangles, runs of equal rows merged downwards: those
// whose alpha (alpha images) or value (grey images) is at least the threshold, or that differ from
// the key colour; the whole image for other formats.
std::vector<platform::Rect> CreateRegionFromImage(const ImageBufferInfo* image, std::uint32_t threshold);
