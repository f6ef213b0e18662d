// The native interface "VQS_INPUT_FILTER_INTERFACE": entries for plug-in modules that forward to
// the filter's own operations, the filter found in the word before the table.
#include "foundation/core/text_compare.h"
#include "script/objects/visual/input/input_filter_interface.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/plugin/plugin_tables.h"

namespace {

// The table has to be one that a filter's GetInterface returned. kEntries is a single constant
// shared by all filters and names none of them.
VQSInputFilter* Self(VQS_INPUT_FILTER_INTERFACE* table) {
    return VQSNativeBlock::OwnerOf<VQSInputFilter>(table);
}

// The initialisers are positional, so their order must be the member order of
// VQS_INPUT_FILTER_INTERFACE. GetInterface also reads the struct as a plain array of entries, so
// it may hold nothing but function pointers.
constexpr VQS_INPUT_FILTER_INTERFACE kEntries = {
    [](VQS_INPUT_FILTER_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context) {
        // A null context is allowed and goes on as null; it is only kept away from
        // GetTableContext.
        return Self(self)->ReadFilterConfig(path, context != nullptr ? GetTableContext(context) : nullptr);
    },
    [](VQS_INPUT_FILTER_INTERFACE* self) { Self(self)->DeleteInputFilter(); },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t mode, VQS_OBJECT* window) -> int32_t {
        // The module passes the other object's table, so its owner is looked up and checked to be
        // a Window. Anything else gives 1 and leaves the filter as it was.
        VQSWindow* target = VQSWindowCast(GetTableOwner(window));
        if (target == nullptr) return 1;
        // With a null holder OpenOnWindow leaves window_ alone, so the script's own reference does
        // not change. A Window whose display is not open yet also gives 0, and the filter then
        // waits for it.
        return Self(self)->OpenOnWindow(
            nullptr, target,
            mode != 0 ? VQSInputFilter::kAttachInterface : VQSInputFilter::kAttachGameWindow);
    },
    [](VQS_INPUT_FILTER_INTERFACE* self) { return Self(self)->CloseFilter(false); },
    [](VQS_INPUT_FILTER_INTERFACE* self, VQS_INPUT_EVENT_RECORD* record, uint32_t milliseconds) -> int32_t {
        // Answered as a timeout before GetInputEvent is called, so no event is asked for that
        // could not be handed over.
        if (record == nullptr) return kInputFilterTimeout;
        VInputEvent event;
        const int result = Self(self)->GetInputEvent(&event, milliseconds, true);
        // The caller's record is written only on result 0; after any other result it still holds
        // its earlier contents.
        if (result == 0) *record = {event.device, event.deviceNumber, event.keyCode};
        return result;
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t limit) { return Self(self)->FlushInputQueue(limit); },
    [](VQS_INPUT_FILTER_INTERFACE* self) -> uint32_t { return Self(self)->GetCapturedJoysticks(); },
    [](VQS_INPUT_FILTER_INTERFACE* self, float* position, int32_t joystick) -> int32_t {
        // The caller provides room for three floats.
        if (position == nullptr) return 1;
        return Self(self)->GetStickPosition(&position[0], &position[1], &position[2], joystick);
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t key, int32_t joystick) -> int32_t {
        return Self(self)->IsJoyButtonPushing(key, joystick) ? 1 : 0;
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t key, int32_t joystick) -> uint32_t {
        return Self(self)->GetJoyButtonPushed(key, joystick);
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t joystick, int32_t key) {
        // This entry takes the joystick before the key, the reverse of the two entries above.
        return Self(self)->FlushJoyButtonPushed(joystick, JoyKeyOrAll(key));
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t* position) {
        if (position == nullptr) return;
        const platform::Point cursor = Self(self)->GetCursorPosition(false);
        position[0] = cursor.x;
        position[1] = cursor.y;
    },
    [](VQS_INPUT_FILTER_INTERFACE* self, int32_t x, int32_t y) -> int32_t {
        return Self(self)->MoveCursorPosition({x, y}, false) ? 1 : 0;
    },
};

}  // namespace

void* VQSInputFilter::GetInterface(const char16_t* name) {
    // The name is matched without regard to case; a null name skips the comparison and goes to the
    // base class.
    if (name != nullptr && CompareWideTextNoCase(name, u"VQS_INPUT_FILTER_INTERFACE") == 0) {
        return native_.Get(this, reinterpret_cast<const VQSNativeBlock::Entry*>(&kEntries),
                           sizeof kEntries / sizeof(VQSNativeBlock::Entry));
    }
    return VQSObject::GetInterface(name);
}
