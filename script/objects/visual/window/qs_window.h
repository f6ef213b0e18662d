// The script class "Window": a Sprite that owns a window of the system on a thread of its own and
// is the root of the sprite tree shown there. Opening the display makes the game window and a
// window sprite interface whose only child is the Window's own sprite, starts the window thread and
// enters the Window in the process-wide window list; the first Window of that list is the main
// window, whose tree lock is the sprite lock of every script sprite (sprite_lock.h). The Window
// also carries the controls' command queue for the script, and the cursor and display-mode
// settings.
//
// Ownership: the game window is the Window's; the interface belongs to the open display's tree
// (window_tree.h), which the Window shares with whoever holds the main window's lock at the
// moment. The window thread is joined when the display closes.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/text/narrow_string.h"
#include "foundation/thread/zrm_thread.h"
#include "platform/window.h"
#include "script/objects/frame/native_block.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/window/window_tree.h"

class VGameWindow;
class VInputFilter;
class VQSContext;
class VQSEnvironment;

class VQSWindow : public VQSSprite {
    TZK_DECLARE_CLASS(VQSWindow, VQSSprite)
public:
    class VInterface;
    class VThread;

    static constexpr std::int32_t kMemberCount = 22;
    // The sizes a display may have, each side.
    static constexpr std::int32_t kMinDisplaySide = 1;
    static constexpr std::int32_t kMaxDisplaySide = 16384;
    // How long a close waits for the window thread before it reports that it still runs.
    static constexpr std::uint32_t kCloseWaitMs = 10000;

    VQSWindow();
    // Closes the display, then the Sprite part goes.
    ~VQSWindow() override;

    // --- value operations ---
    const char16_t* GetTypeName() const override;
    VQSObject* QueryType(const char16_t* name) override;
    VQSObject* Duplicate() override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    void* GetInterface(const char16_t* name) override;

    // --- the display (qs_window_display.cpp) ---
    // The caption is narrow text. 0 opened, 1 failed (also for a side outside 1..16384).
    virtual std::int32_t OpenDisplay(const char* caption, std::int32_t flags, std::int32_t width,
                                     std::int32_t height, std::int32_t depth, std::int32_t frequency,
                                     platform::IconHandle icon);
    // A display without game window or thread, for a tree that another host shows: 0 or 1.
    virtual std::int32_t OpenDisplayOnInterface(std::uint32_t format, std::int32_t width, std::int32_t height,
                                                std::int32_t depth);
    // 1 without game window (or for a side outside 1..16384), else the game window's result.
    virtual std::int32_t ResizeDisplay(std::int32_t width, std::int32_t height, std::int32_t depth,
                                       std::int32_t frequency);
    virtual std::int32_t SetCooperationLevel(std::int32_t level);
    // 0; nothing to close is no failure.
    virtual std::int32_t CloseDisplayWindow();
    virtual std::int32_t SetDisplayModeChangeable(bool changeable);
    virtual std::unique_ptr<VGameWindow> CreateGameWindow();
    virtual std::unique_ptr<VInterface> CreateWindowInterface();

    // Algorithm of the member CreateDisplay: the configuration's "display" defaults of the
    // context, replaced by the given values (null: not given).
    std::int32_t CreateDisplay(VQSContext* context, const VWideString* caption, const std::int32_t* flags,
                               const std::int32_t* width, const std::int32_t* height,
                               const std::int32_t* depth, const std::int32_t* frequency);
    // Stretches the display image into the game window's view when they differ.
    void UpdateDisplayTransform();

    // --- the sprite lock (qs_window.cpp) ---
    // Without a display: 0 (nothing to lock). Else the tree lock's result.
    std::int32_t LockSpriteTree(std::int32_t milliseconds);
    // Without a display: 1.
    std::int32_t UnlockSpriteTree();
    std::int32_t EnterSpriteLock();
    std::int32_t LeaveSpriteLock();
    // True when the calling thread holds this Window's lock.
    bool IsLockedByCallingThread() const;
    // The calling thread's records of every Window: what a script thread does as it ends.
    static void FreeAllThreadLockRecords();
    // The open display's tree, held for the caller (null while closed).
    std::shared_ptr<VQSWindowTree> HoldTree() const;

    // --- the window list ---
    // The main window (the first Window whose display is open), or null.
    static VQSWindow* GetMainWindow();
    static std::int32_t GetWindowCount();

    // --- the window thread ---
    // 1 without game window or function; else runs it on the window thread (at once when called
    // there), posted when asynchronous (result 0) or sent (its result stored).
    std::int32_t CallOnWindowThread(std::intptr_t (*function)(void*), void* data, std::intptr_t* result,
                                    bool asynchronous);

    VGameWindow* GetGameWindow() const { return gameWindow_.get(); }
    VInterface* GetWindowInterface() const;
    // An input filter bound when the display opens: to the game window when attach-mode bit 0 is
    // set, else to the interface. Null forgets it.
    void SetPendingInputFilter(VInputFilter* filter, std::int32_t attachMode);
    // The filter waiting for the display to open, or null.
    VInputFilter* GetPendingInputFilter() const { return pendingFilter_; }

    // Read by the window thread whenever it sets the cursor.
    bool IsCursorShown() const { return cursorShown_.load(); }
    void SetCursorShown(bool shown) { cursorShown_.store(shown); }
    const VString& GetCaption() const { return caption_; }
    std::int32_t GetDisplayWidth() const { return width_; }
    std::int32_t GetDisplayHeight() const { return height_; }

private:
    // Members, in the order of the name list (qs_window_members.cpp).
    TZKError MemberCreateDisplay(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCloseDisplay(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetOptionalFuncFlag(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetOptionalFuncFlag(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberChangeCooperationLevel(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberChangeDisplaySize(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetChangeDisplayModeFlag(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetDisplaySize(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberUpdateWindow(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberProcessUserInput(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsWindowActive(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberEnableCommandQueue(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFlushCommandQueue(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberQueueCommand(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCommand(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCallMouseMove(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLock(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberUnlock(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSyncTimePaint(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAsyncTimePaint(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberShowCursor(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsShowCursor(VQSContext* context, VQSElementArray* arguments);

    friend class VThread;
    // The steps OpenDisplay and OpenDisplayOnInterface share once the interface exists: the image,
    // the child and the pending filter. False when the image cannot be made.
    bool AttachDisplay(std::unique_ptr<VInterface> windowInterface, std::uint32_t format);
    // The window thread's part of opening: 0, or 1 when the system window cannot be made.
    std::int32_t CreateSystemWindow();
    // Leaves the list and joins it at the tail; leaves it (under the global lock, or with it held).
    void JoinWindowList();
    void LeaveWindowList();
    void LeaveListLocked();
    // Runs the work on the window thread and waits for it; false without window thread.
    bool RunOnWindowThread(const std::function<std::intptr_t()>& work, std::intptr_t* result);

    VQSEnvironment* environment_ = nullptr;  // the configuration of the context that opened it
    std::unique_ptr<VGameWindow> gameWindow_;
    std::shared_ptr<VQSWindowTree> tree_;
    std::unique_ptr<VThread> thread_;
    VInputFilter* pendingFilter_ = nullptr;  // not owned
    std::int32_t pendingAttachMode_ = 0;
    VString caption_;
    std::int32_t flags_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t depth_ = 0;
    std::int32_t frequency_ = 0;
    platform::IconHandle icon_ = 0;
    std::atomic<bool> cursorShown_{false};
    // Links of the window list, changed under the global lock.
    VQSWindow* previous_ = nullptr;
    VQSWindow* next_ = nullptr;
    bool listed_ = false;
    VQSNativeBlock native_;
};

// The window sprite interface of a script Window: closing the window queues the command
// "ID_APP_EXIT" instead of closing it, the cursor is hidden while the Window's cursor is off, a
// control's cursor request shows the system's cursor of that number (the arrow when no control
// asks), and a refresh redraws the Window's own image (which is the interface's) through the
// Window.
class VQSWindow::VInterface : public VWindowSpriteInterface {
    TZK_DECLARE_CLASS(VQSWindow::VInterface, VWindowSpriteInterface)
public:
    VInterface() = default;
    // Detaches the owner's sprite and shows a cursor that it hid.
    ~VInterface() override;

    void SetOwner(VQSWindow* owner) { owner_ = owner; }
    VQSWindow* GetOwner() const { return owner_; }

    void Refresh() override;
    std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
    std::int32_t SetMouseCursor(std::int32_t cursorId) override;

private:
    // Hides the cursor over the window or shows it again.
    void ShowSystemCursor(bool show);

    VQSWindow* owner_ = nullptr;  // not owned
    bool cursorHidden_ = false;
};

// The window thread: makes the system window, signals that it stands, runs the message loop until
// the quit message, and destroys the window.
class VQSWindow::VThread : public VZRMThread {
    TZK_DECLARE_CLASS(VQSWindow::VThread, VZRMThread)
public:
    explicit VThread(VQSWindow* owner) : owner_(owner) {}

    std::uint32_t Run() override;
    platform::Event& GetStartEvent() { return startEvent_; }

private:
    VQSWindow* owner_;  // not owned
    platform::Event startEvent_{true, false};
};

// Registers "Window" with the object factory and its member names with the run time, and makes
// the Window the source of the sprite lock and of the script threads' end hook. Before
// VQurelloScript::Initialize.
void RegisterWindowClass();
// Makes the window list the source of the sprites' lock (sprite_lock.h), as RegisterWindowClass
// does.
void InstallWindowLockSource();
// The Window's member names in number order, null-terminated.
const char16_t* const* GetWindowMemberNames();
