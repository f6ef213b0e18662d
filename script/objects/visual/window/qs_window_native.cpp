// The native interface "VQS_WINDOW_INTERFACE": entries for plug-in modules that forward to the
// Window's own operations, the Window found in the word before the table.
#include "foundation/core/text_compare.h"
#include "graphics/gamewindow/game_window.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/objects/visual/window/window_interface.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_string.h"

namespace {

// An entry is handed nothing but the table's address, so this is its only way back to the Window.
// The address must be that of a table which GetInterface gave out for a Window; kEntries itself
// has no owner to find.
VQSWindow* Self(VQS_WINDOW_INTERFACE* table) {
    return VQSNativeBlock::OwnerOf<VQSWindow>(table);
}

// Replaces the library's String object by a new one with the text; null when none can be made.
void ReplaceText(VQS_OBJECT** handle, const VWideString& text) {
    // The old String is deleted before the handle is overwritten, so the handle must hold null or
    // a live object on entry. A plug-in therefore clears both handles of its command record before
    // the first GetCommand; a leftover value would be called through as an object.
    if (*handle != nullptr) (*handle)->Delete(*handle);
    *handle = HandOverObject(new VQSString(text.GetText()));
}

// The entries are matched to the members of VQS_WINDOW_INTERFACE by position alone, so their order
// must follow the struct in window_interface.h. Neighbours of the same signature, such as
// EnableCommandQueue and FlushCommandQueue, would compile just as well when swapped.
constexpr VQS_WINDOW_INTERFACE kEntries = {
    [](VQS_WINDOW_INTERFACE* self) -> uintptr_t {
        const VGameWindow* window = Self(self)->GetGameWindow();
        return window != nullptr ? window->GetHandle() : 0;
    },
    [](VQS_WINDOW_INTERFACE* self, const char* caption, int32_t flags, int32_t width, int32_t height,
       int32_t depth, int32_t frequency) {
        // The last argument is the window's icon. The entry has no parameter for one and passes 0,
        // whereas CommitAllReference passes the environment's icon.
        return Self(self)->OpenDisplay(caption, flags, width, height, depth, frequency, 0);
    },
    [](VQS_WINDOW_INTERFACE* self) { return Self(self)->CloseDisplayWindow(); },
    [](VQS_WINDOW_INTERFACE* self) -> int32_t {
        const VGameWindow* window = Self(self)->GetGameWindow();
        return window != nullptr ? window->GetOptionalFuncFlag() : 0;
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t flags) {
        if (VGameWindow* window = Self(self)->GetGameWindow()) window->SetOptionalFuncFlag(flags);
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t level) { return Self(self)->SetCooperationLevel(level); },
    [](VQS_WINDOW_INTERFACE* self, int32_t width, int32_t height, int32_t depth, int32_t frequency) {
        return Self(self)->ResizeDisplay(width, height, depth, frequency);
    },
    [](VQS_WINDOW_INTERFACE* self, VQS_WINDOW_SIZE* size) {
        const VGameWindow* window = Self(self)->GetGameWindow();
        const DisplaySize display = window != nullptr ? window->GetDisplaySize() : DisplaySize{0, 0};
        *size = VQS_WINDOW_SIZE{display.width, display.height};
    },
    [](VQS_WINDOW_INTERFACE* self) {
        if (VGameWindow* window = Self(self)->GetGameWindow()) window->UpdateWindow();
    },
    [](VQS_WINDOW_INTERFACE* self) -> int32_t {
        const VGameWindow* window = Self(self)->GetGameWindow();
        return window != nullptr && window->IsWindowActive() ? 1 : 0;
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t enable) {
        if (VWindowSpriteInterface* tree = Self(self)->GetWindowInterface())
            tree->EnableCommandQueue(enable != 0);
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t enable) {
        if (VWindowSpriteInterface* tree = Self(self)->GetWindowInterface())
            tree->FlushCommandQueue(enable != 0);
    },
    [](VQS_WINDOW_INTERFACE* self, VQS_WINDOW_COMMAND* command, int32_t wait, int32_t remove) -> int32_t {
        // GetCommand can wait, and the Window may close meanwhile. The shared pointer keeps the
        // tree and its interface alive until this entry returns, which a bare GetWindowInterface
        // pointer would not do.
        const std::shared_ptr<VQSWindowTree> tree = Self(self)->HoldTree();
        if (tree == nullptr) return 1;
        VWndSpriteCmd taken;
        // The wait goes on as an unsigned number, so -1 arrives as 4294967295.
        const std::int32_t result =
            tree->GetInterface()->GetCommand(&taken, static_cast<std::uint32_t>(wait), remove != 0);
        // The record is written only after a command was taken. On a time-out (4) its handles
        // still name the Strings of the previous command.
        if (result != 0) return result;
        ReplaceText(&command->id, taken.strID);
        ReplaceText(&command->fullId, taken.strFullID);
        command->notification = taken.nNotification;
        command->parameter = taken.nParameter;
        return 0;
    },
    [](VQS_WINDOW_INTERFACE* self, const char16_t* id, int32_t notification, int32_t parameter) {
        // A null id is queued as empty text, so no string is built from a null pointer.
        if (VWindowSpriteInterface* tree = Self(self)->GetWindowInterface())
            tree->QueueCommand(VWideString(id != nullptr ? id : u""), notification, parameter);
    },
    [](VQS_WINDOW_INTERFACE* self) {
        if (VWindowSpriteInterface* tree = Self(self)->GetWindowInterface()) tree->CallMouseMove();
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t milliseconds) { return Self(self)->LockSpriteTree(milliseconds); },
    [](VQS_WINDOW_INTERFACE* self) -> int32_t {
        // While the display is closed this answers 0, not 1 as SyncTimePaint does, and
        // UnlockSpriteTree is not called.
        return Self(self)->GetWindowInterface() != nullptr ? Self(self)->UnlockSpriteTree() : 0;
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t milliseconds) -> int32_t {
        VWindowSpriteInterface* tree = Self(self)->GetWindowInterface();
        return tree != nullptr ? tree->SyncTimePaint(static_cast<std::uint32_t>(milliseconds)) : 1;
    },
    [](VQS_WINDOW_INTERFACE* self) {
        if (VWindowSpriteInterface* tree = Self(self)->GetWindowInterface()) tree->AsyncTimePaint();
    },
    [](VQS_WINDOW_INTERFACE* self, int32_t show) { Self(self)->SetCursorShown(show != 0); },
    [](VQS_WINDOW_INTERFACE* self) -> int32_t { return Self(self)->IsCursorShown() ? 1 : 0; },
    [](VQS_WINDOW_INTERFACE* self, intptr_t (*function)(void*), void* data, intptr_t* result,
       int32_t asynchronous) {
        // With asynchronous set the function may still have to run when this returns, so whatever
        // data points to must outlive the call.
        return Self(self)->CallOnWindowThread(function, data, result, asynchronous != 0);
    },
};

}  // namespace

// Answers the Window's own table for its exact name and leaves other names, null included, to the
// Sprite.
void* VQSWindow::GetInterface(const char16_t* name) {
    if (name != nullptr && CompareWideText(name, u"VQS_WINDOW_INTERFACE") == 0) {
        // The block gets the Window along with the entries, which is what lets Self find it again.
        // The count is the table's size in entries: with pointers of eight bytes, 176 / 8 = 22.
        return native_.Get(this, reinterpret_cast<const VQSNativeBlock::Entry*>(&kEntries),
                           sizeof kEntries / sizeof(VQSNativeBlock::Entry));
    }
    return VQSSprite::GetInterface(name);
}
