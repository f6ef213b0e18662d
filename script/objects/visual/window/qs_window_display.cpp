// Opening, resizing and closing the Window's display, and the window thread.
#include <cstdio>

#include "graphics/gamewindow/game_window.h"
#include "graphics/input/input_filter.h"
#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Both ends of the range are allowed: 1 and 16384 pass, 0 and 16385 do not.
// MemberChangeDisplaySize tests the same limits itself, so a change here has to be carried over to
// it.
bool IsDisplaySide(std::int32_t side) {
    return side >= VQSWindow::kMinDisplaySide && side <= VQSWindow::kMaxDisplaySide;
}

}  // namespace

// Virtual, so a derived Window can supply its own game window. OpenDisplay treats a null result as
// a failed opening.
std::unique_ptr<VGameWindow> VQSWindow::CreateGameWindow() {
    return std::make_unique<VGameWindow>();
}

std::unique_ptr<VQSWindow::VInterface> VQSWindow::CreateWindowInterface() {
    return std::make_unique<VInterface>();
}

std::int32_t VQSWindow::CreateDisplay(VQSContext* context, const VWideString* caption,
                                      const std::int32_t* flags, const std::int32_t* width,
                                      const std::int32_t* height, const std::int32_t* depth,
                                      const std::int32_t* frequency) {
    // Values are settled in three layers: the constants below, then the configuration, then what
    // the caller gave. With a configuration of 800 by 600 and only a width of 1024 given,
    // OpenDisplay receives 1024 by 600.
    VString text;
    std::int32_t values[5] = {0, 640, 480, 0, 0};
    platform::IconHandle icon = 0;
    // Kept beyond this call: OpenDisplay reads the display-mode setting from it, and the script
    // members take their default level and size from it. A null context clears it.
    environment_ = context != nullptr ? context->GetEnvironment() : nullptr;
    if (environment_ != nullptr) {
        text.Assign(environment_->GetCaption());
        values[0] = environment_->GetCooperationLevel();
        values[1] = environment_->GetDisplayWidth();
        values[2] = environment_->GetDisplayHeight();
        values[3] = environment_->GetDisplayDepth();
        values[4] = environment_->GetDisplayFrequency();
        // The configuration's icon is a handle of the window layer, as its image loader gives it.
        icon = reinterpret_cast<platform::IconHandle>(environment_->GetIcon());
    }
    // A caption that is given but empty still replaces the configuration's; a null pointer leaves
    // that one in place.
    if (caption != nullptr) text.AssignWideText(caption->GetText());
    const std::int32_t* given[5] = {flags, width, height, depth, frequency};
    for (int i = 0; i < 5; ++i) {
        if (given[i] != nullptr) values[i] = *given[i];
    }
    return OpenDisplay(text.GetText(), values[0], values[1], values[2], values[3], values[4], icon);
}

std::int32_t VQSWindow::OpenDisplay(const char* caption, std::int32_t flags, std::int32_t width,
                                    std::int32_t height, std::int32_t depth, std::int32_t frequency,
                                    platform::IconHandle icon) {
    // A size outside what an image may have is refused before anything changes.
    if (!IsDisplaySide(width) || !IsDisplaySide(height)) return 1;
    // An open display closes first; a closed one keeps its pending input filter for this one.
    if (tree_ != nullptr) CloseDisplayWindow();
    // The settings are stored in the Window because the window thread reads them later, in
    // CreateSystemWindow. They have to be complete before Begin starts that thread.
    caption_.AssignText(caption != nullptr ? caption : "");
    flags_ = flags;
    width_ = width;
    height_ = height;
    depth_ = depth;
    frequency_ = frequency;
    icon_ = icon;
    std::unique_ptr<VGameWindow> gameWindow = CreateGameWindow();
    std::unique_ptr<VInterface> windowInterface = CreateWindowInterface();
    if (gameWindow == nullptr || windowInterface == nullptr) return 1;
    windowInterface->SetDisplayObject(VQurelloScript::GetDrawDevice());
    gameWindow->AttachInterface(windowInterface.get());
    if (environment_ != nullptr) gameWindow->SetChangeDisplayModeFlag(!environment_->GetKeepDisplayMode());
    gameWindow_ = std::move(gameWindow);
    // The game window is already stored in gameWindow_ here, since AttachDisplay may bind the
    // pending input filter to it. From this point a failure has to go through CloseDisplayWindow
    // to undo what was built.
    if (!AttachDisplay(std::move(windowInterface), kImageFormatRGB)) {
        CloseDisplayWindow();
        return 1;
    }
    thread_ = std::make_unique<VThread>(this);
    thread_->GetStartEvent().Reset();
    if (thread_->Begin(0, 0) != 0) {
        CloseDisplayWindow();
        return 1;
    }
    // Two outcomes are awaited together: the start event at index 0 means the window stands, the
    // thread's end at index 1 means that Run gave up. Waiting for the start event alone would hang
    // when the window cannot be made, because Run then returns without setting it.
    platform::Event* const events[] = {&thread_->GetStartEvent(), thread_->GetThread()->Ended()};
    if (platform::WaitForAnyEvent(events, 2, platform::kInfinite) != 0) {
        // The window could not be made: nothing of the display stays open.
        CloseDisplayWindow();
        return 1;
    }
    // Other threads find the Window in the list only once its window exists.
    JoinWindowList();
    return 0;
}

// Builds the same tree as OpenDisplay but leaves gameWindow_ and thread_ empty. Calls that need
// the game window, such as ResizeDisplay and SetCooperationLevel, therefore answer 1 on such a
// display.
std::int32_t VQSWindow::OpenDisplayOnInterface(std::uint32_t format, std::int32_t width, std::int32_t height,
                                               std::int32_t depth) {
    if (!IsDisplaySide(width) || !IsDisplaySide(height)) return 1;
    if (tree_ != nullptr) CloseDisplayWindow();
    width_ = width;
    height_ = height;
    depth_ = depth;
    std::unique_ptr<VInterface> windowInterface = CreateWindowInterface();
    if (windowInterface == nullptr) return 1;
    if (!AttachDisplay(std::move(windowInterface), format)) {
        CloseDisplayWindow();
        return 1;
    }
    // There is no window thread to wait for, so the Window can be listed as soon as its tree is
    // complete.
    JoinWindowList();
    return 0;
}

bool VQSWindow::AttachDisplay(std::unique_ptr<VInterface> windowInterface, std::uint32_t format) {
    VInterface* attached = windowInterface.get();
    // The tree takes over the interface, and the raw pointer above stays usable because tree_ now
    // keeps it alive. The tree is set even when the image fails below, which is why both callers
    // close the display on false.
    tree_ = std::make_shared<VQSWindowTree>(std::move(windowInterface));
    // The image has 32 bits per pixel whatever depth_ says; depth_ goes to the game window as part
    // of the display mode.
    ImageBuffer* image = CreateImage(format, width_, height_, 32, kImageCreateSurface);
    if (image == nullptr) return false;
    ImageFlipVertical(image);
    attached->SetOwner(this);
    attached->AddSprite(0, this);
    SetVisible(true);
    attached->AttachImage(image);
    if (pendingFilter_ != nullptr) {
        if ((pendingAttachMode_ & 1) != 0) {
            pendingFilter_->AttachWindow(gameWindow_.get());
        } else {
            pendingFilter_->AttachWindowInterface(attached);
        }
        // The filter is handed over once. Forgetting it keeps the next opening from binding it
        // again.
        pendingFilter_ = nullptr;
    }
    return true;
}

// Called from VThread::Run, so the system window belongs to the thread that runs its message loop.
// The game window's calls answer null for success, hence the test for a non-null result.
std::int32_t VQSWindow::CreateSystemWindow() {
    if (gameWindow_->GetInterface() != GetWindowInterface())
        gameWindow_->AttachInterface(GetWindowInterface());
    if (gameWindow_->CreateGameWindow(caption_.GetText(), flags_, width_, height_, depth_, frequency_,
                                      nullptr) != nullptr) {
        return 1;
    }
    if (icon_ != 0) gameWindow_->SetIcon(icon_);
    // The view may differ from the requested size once the window exists, so the stretch is worked
    // out before the start event is set.
    UpdateDisplayTransform();
    return 0;
}

// Returning before the event is set is how a failed creation is reported: the thread ends, and
// OpenDisplay wakes on that instead. After the loop, the window is closed on the same thread that
// created it.
std::uint32_t VQSWindow::VThread::Run() {
    if (owner_->CreateSystemWindow() != 0) return 1;
    startEvent_.Set();
    const std::uint32_t result = VZRMThread::Run();
    owner_->GetGameWindow()->CloseGameWindow();
    return result;
}

// Also the cleanup for openings that failed halfway, so each part is checked before it is used.
// The order matters: leave the list so that no other thread finds the Window there, end the
// thread, empty the tree, then free the game window and the tree.
std::int32_t VQSWindow::CloseDisplayWindow() {
    LeaveWindowList();
    // The window thread may be waiting for this thread's hold on the tree before it can end.
    if (const std::shared_ptr<VQSWindowTree> tree = HoldTree()) tree->ReleaseCallingThread();
    if (thread_ != nullptr && thread_->GetThread() != nullptr) {
        platform::PostThreadMessage(thread_->GetThreadId(), 0, platform::WM_QUIT, 0, 0);
        // The thread is joined, never left running on a Window that goes: the limit only reports.
        platform::Event* ended = thread_->GetThread()->Ended();
        if (ended->Wait(kCloseWaitMs) != 0) {
            platform::DebugOutput(
                "VQSWindow: ウィンドウスレッドが 10 秒以内に終了しません。終了するまで待ちます。\n");
            ended->Wait(platform::kInfinite);
        }
    }
    // The thread goes before gameWindow_, because Run still uses the game window after its message
    // loop has ended.
    thread_.reset();
    if (const std::shared_ptr<VQSWindowTree> tree = HoldTree()) {
        VInterface* windowInterface = GetWindowInterface();
        // Another thread may share the tree and keep the interface alive after tree_ is reset.
        // Under the lock the interface is therefore cut off from this Window, its image and its
        // input filter, so that it holds no pointer to what is freed next.
        tree->LockSpriteTree(-1);
        windowInterface->DetachSprite(this);
        windowInterface->SetOwner(nullptr);
        windowInterface->AttachImage(nullptr);
        windowInterface->AttachInputFilter(nullptr);
        tree->UnlockSpriteTree();
    }
    gameWindow_.reset();
    tree_.reset();
    pendingFilter_ = nullptr;
    width_ = height_ = depth_ = frequency_ = 0;
    icon_ = 0;
    SetCursorShown(false);
    DeleteImage();
    return 0;
}

// The call waits until the work has run, so callers may pass lambdas that capture their local
// variables by reference.
bool VQSWindow::RunOnWindowThread(const std::function<std::intptr_t()>& work, std::intptr_t* result) {
    VInterface* windowInterface = GetWindowInterface();
    return gameWindow_ != nullptr && windowInterface != nullptr &&
           windowInterface->RunOnWindowThread(work, result, false) == 0;
}

std::int32_t VQSWindow::ResizeDisplay(std::int32_t width, std::int32_t height, std::int32_t depth,
                                      std::int32_t frequency) {
    if (gameWindow_ == nullptr || !IsDisplaySide(width) || !IsDisplaySide(height)) return 1;
    // Starts as failure, so that 1 is returned when the work never reaches the window thread.
    std::intptr_t result = 1;
    RunOnWindowThread(
        [&] {
            const bool failed = gameWindow_->ResizeGameWindow(width, height, depth, frequency) != nullptr;
            // width_ and height_ keep the size the display was opened with, and the image is not
            // made again. A 640 by 480 display resized to a view of 1280 by 960 is stretched to
            // fill it.
            UpdateDisplayTransform();
            return std::intptr_t{failed ? 1 : 0};
        },
        &result);
    return static_cast<std::int32_t>(result);
}

std::int32_t VQSWindow::SetCooperationLevel(std::int32_t level) {
    if (gameWindow_ == nullptr) return 1;
    std::intptr_t result = 1;
    RunOnWindowThread(
        [&] {
            const bool failed = gameWindow_->ChangeCooperationLevel(level) != nullptr;
            // Worked out again after a failed change too, so the stretch follows whatever view the
            // game window now has.
            UpdateDisplayTransform();
            return std::intptr_t{failed ? 1 : 0};
        },
        &result);
    return static_cast<std::int32_t>(result);
}

std::int32_t VQSWindow::SetDisplayModeChangeable(bool changeable) {
    if (gameWindow_ == nullptr) return 1;
    if (gameWindow_->GetChangeDisplayModeFlag() == changeable) return 0;
    RunOnWindowThread(
        [&] {
            // In full screen the flag is changed between two level changes: level 0 drops the
            // full-screen bit, the flag is set, and the saved level is applied again under the new
            // setting. Otherwise setting the flag is enough.
            const std::int32_t level = gameWindow_->GetCooperationLevel();
            if ((level & kGameWindowFullScreen) != 0) {
                gameWindow_->ChangeCooperationLevel(0);
                gameWindow_->SetChangeDisplayModeFlag(changeable);
                gameWindow_->ChangeCooperationLevel(level);
                UpdateDisplayTransform();
            } else {
                gameWindow_->SetChangeDisplayModeFlag(changeable);
            }
            return std::intptr_t{0};
        },
        nullptr);
    return 0;
}

void VQSWindow::UpdateDisplayTransform() {
    VInterface* windowInterface = GetWindowInterface();
    if (gameWindow_ == nullptr || windowInterface == nullptr) return;
    const platform::Point& origin = gameWindow_->GetViewOrigin();
    const DisplaySize& view = gameWindow_->GetViewSize();
    // A 640 by 480 display in a view of 960 by 720 at (160, 0) gets exactly that rectangle. A view
    // of 640 by 480 at (0, 0) passes null for both, which means no stretching.
    if (origin.x != 0 || origin.y != 0 || view.width != width_ || view.height != height_) {
        const ImagePoint position{origin.x, origin.y};
        const ImageSize size{view.width, view.height};
        windowInterface->SetDisplayRect(&position, &size);
    } else {
        windowInterface->SetDisplayRect(nullptr, nullptr);
    }
}

std::int32_t VQSWindow::CallOnWindowThread(std::intptr_t (*function)(void*), void* data,
                                           std::intptr_t* result, bool asynchronous) {
    VInterface* windowInterface = GetWindowInterface();
    if (gameWindow_ == nullptr || windowInterface == nullptr || function == nullptr) return 1;
    // The function and its data pointer are captured by value, since a posted call can run after
    // this one has returned. What data points to must stay valid until then.
    return windowInterface->RunOnWindowThread([function, data] { return function(data); }, result,
                                              asynchronous);
}

void VQSWindow::SetPendingInputFilter(VInputFilter* filter, std::int32_t attachMode) {
    // Nothing is attached yet; AttachDisplay does that. The filter is not owned, so it has to live
    // until the display opens, or until it is replaced here or dropped by CloseDisplayWindow.
    pendingFilter_ = filter;
    pendingAttachMode_ = attachMode;
}
