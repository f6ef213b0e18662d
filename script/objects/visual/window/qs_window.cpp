// The Window's value operations, the process-wide window list with the main window's lock, and the
// registration of the class.
#include "script/objects/visual/window/qs_window.h"

#include <vector>

#include "foundation/core/text_compare.h"
#include "graphics/gamewindow/game_window.h"
#include "script/runtime/threads/script_thread.h"
#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// The open Windows in the order they opened; the first is the main window. Under the global lock.
VQSWindow* firstWindow = nullptr;
VQSWindow* lastWindow = nullptr;
std::int32_t windowCount = 0;

// The trees this thread acquired as the main window's lock, innermost last: each stays alive until
// its release, even when its Window closes meanwhile.
thread_local std::vector<std::shared_ptr<VQSWindowTree>> acquiredTrees;

// Returns the main window's tree without locking it, or null when no window is open or the main
// window has no tree. The shared pointer is taken under the global lock, so the window cannot
// leave the list between finding it and holding its tree.
VQSSpriteTreeLock* AcquireMainLock() {
    std::shared_ptr<VQSWindowTree> tree;
    {
        VQSGlobalLock lock;
        if (firstWindow != nullptr) tree = firstWindow->HoldTree();
    }
    if (tree == nullptr) return nullptr;
    // One entry per acquisition: a tree acquired twice is listed twice and needs two releases.
    acquiredTrees.push_back(tree);
    return tree.get();
}

void ReleaseMainLock(VQSSpriteTreeLock* lock) {
    // Searched from the newest entry, so nested acquisitions unwind innermost first. It must run
    // on the acquiring thread, as the list is per thread.
    for (auto it = acquiredTrees.rbegin(); it != acquiredTrees.rend(); ++it) {
        if (it->get() == lock) {
            // The tree may go here, on the thread that held it last.
            acquiredTrees.erase(std::next(it).base());
            return;
        }
    }
    QS_ASSERT(false && "a main lock released that this thread did not acquire");
}

constexpr VQSSpriteLockSource kMainLockSource = {&AcquireMainLock, &ReleaseMainLock};

}  // namespace

VQSWindow::VQSWindow() {
    SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
}

VQSWindow::~VQSWindow() {
    CloseDisplayWindow();
}

const char16_t* VQSWindow::GetTypeName() const {
    return u"Window";
}

VQSObject* VQSWindow::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"Window") == 0) return this;
    return VQSSprite::QueryType(name);
}

VQSObject* VQSWindow::Duplicate() {
    // A fresh Window without a tree; nothing of this one is carried over.
    return new VQSWindow;
}

// The returned copy keeps the tree alive for as long as the caller holds it, even if the Window
// drops its own.
std::shared_ptr<VQSWindowTree> VQSWindow::HoldTree() const {
    return tree_;
}

VQSWindow::VInterface* VQSWindow::GetWindowInterface() const {
    // A raw pointer that does not keep the tree alive, unlike HoldTree.
    return tree_ != nullptr ? static_cast<VInterface*>(tree_->GetInterface()) : nullptr;
}

void VQSWindow::JoinWindowList() {
    VQSGlobalLock lock;
    // Leaving first keeps a window from being linked or counted twice. Joining again moves it to
    // the end: with A and B open, A rejoining makes B the main window.
    LeaveListLocked();
    previous_ = lastWindow;
    next_ = nullptr;
    if (lastWindow != nullptr) {
        lastWindow->next_ = this;
    } else {
        firstWindow = this;
    }
    lastWindow = this;
    listed_ = true;
    ++windowCount;
}

void VQSWindow::LeaveWindowList() {
    VQSGlobalLock lock;
    LeaveListLocked();
}

// The caller holds the global lock. A missing neighbour means this window is at an end of the
// list, so firstWindow or lastWindow is updated instead; when the main window leaves, the next
// oldest takes its place. A window not listed is ignored, so repeated calls do no harm.
void VQSWindow::LeaveListLocked() {
    if (!listed_) return;
    (previous_ != nullptr ? previous_->next_ : firstWindow) = next_;
    (next_ != nullptr ? next_->previous_ : lastWindow) = previous_;
    previous_ = next_ = nullptr;
    listed_ = false;
    --windowCount;
    QS_ASSERT(windowCount >= 0);
}

VQSWindow* VQSWindow::GetMainWindow() {
    VQSGlobalLock lock;
    return firstWindow;
}

std::int32_t VQSWindow::GetWindowCount() {
    VQSGlobalLock lock;
    return windowCount;
}

// --- the sprite lock ---

std::int32_t VQSWindow::LockSpriteTree(std::int32_t milliseconds) {
    // The local reference keeps the tree alive through the wait, even if the Window closes
    // meanwhile. Without a tree nothing is locked and the result is 0.
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    return tree != nullptr ? tree->LockSpriteTree(milliseconds) : 0;
}

std::int32_t VQSWindow::UnlockSpriteTree() {
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    // Without a tree the result is 1, not 0 as in the locking calls.
    return tree != nullptr ? tree->UnlockSpriteTree() : 1;
}

std::int32_t VQSWindow::EnterSpriteLock() {
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    return tree != nullptr ? tree->EnterSpriteLock() : 0;
}

std::int32_t VQSWindow::LeaveSpriteLock() {
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    return tree != nullptr ? tree->LeaveSpriteLock() : 1;
}

bool VQSWindow::IsLockedByCallingThread() const {
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    // A Window without a tree counts as not locked.
    return tree != nullptr && tree->IsHeldByCallingThread();
}

void VQSWindow::FreeAllThreadLockRecords() {
    VQSWindowTree::FreeAllThreadLockRecords();
}

void RegisterWindowClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersWindow, GetWindowMemberNames());
    RegisterBuiltinClass(u"Window", [](VQSContext*) -> VQSObject* { return new VQSWindow; });
    InstallSpriteLockSource(&kMainLockSource);
    // Runs as each script thread ends, to free the lock records kept per thread.
    VQSThread::SetEndHook(&VQSWindow::FreeAllThreadLockRecords);
}
