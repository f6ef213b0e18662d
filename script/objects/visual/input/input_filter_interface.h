/* The native interface of a script InputFilter ("VQS_INPUT_FILTER_INTERFACE"), in plain C for
 * plug-in authors: asked for through VQS_OBJECT::GetInterface of an InputFilter. Every entry
 * receives the table's address first. A context crosses as its VQS_CONTEXT_INTERFACE table (null:
 * files open as plain disk files), a Window as its VQS_OBJECT table. */
#ifndef QURELLO_SCRIPT_OBJECTS_INPUT_FILTER_INTERFACE_H
#define QURELLO_SCRIPT_OBJECTS_INPUT_FILTER_INTERFACE_H

#include "script/runtime/plugin/plugin_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One input event without its command: device type, device number, key code. */
typedef struct VQS_INPUT_EVENT_RECORD {
    int32_t device;
    int32_t deviceNumber;
    int32_t keyCode;
} VQS_INPUT_EVENT_RECORD;

/* clang-format off */
typedef struct VQS_INPUT_FILTER_INTERFACE VQS_INPUT_FILTER_INTERFACE;
struct VQS_INPUT_FILTER_INTERFACE {
    /* 0 loaded; 1 when the file does not open or holds no configuration. */
    int32_t (*LoadInputFilter)(VQS_INPUT_FILTER_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context);
    void (*DeleteInputFilter)(VQS_INPUT_FILTER_INTERFACE* self);
    /* Mode non-zero: fed by the Window's sprite interface, else the game window's messages. 1 when
     * the object is no Window; 0 when the Window binds the filter once its display opens. */
    int32_t (*OpenFilter)(VQS_INPUT_FILTER_INTERFACE* self, int32_t mode, VQS_OBJECT* window);
    int32_t (*CloseFilter)(VQS_INPUT_FILTER_INTERFACE* self);
    /* One wait that a message for the calling thread also ends: 0 with the event, else 4. */
    int32_t (*GetInputEvent)(VQS_INPUT_FILTER_INTERFACE* self, VQS_INPUT_EVENT_RECORD* event, uint32_t milliseconds);
    int32_t (*FlushInputQueue)(VQS_INPUT_FILTER_INTERFACE* self, int32_t limit);
    uint32_t (*GetCapturedJoyStick)(VQS_INPUT_FILTER_INTERFACE* self);
    /* x, y, z. */
    int32_t (*GetStickPosition)(VQS_INPUT_FILTER_INTERFACE* self, float* position, int32_t joystick);
    int32_t (*IsJoyButtonPushing)(VQS_INPUT_FILTER_INTERFACE* self, int32_t key, int32_t joystick);
    uint32_t (*GetJoyButtonPushed)(VQS_INPUT_FILTER_INTERFACE* self, int32_t key, int32_t joystick);
    /* A key outside 0 ... 35 clears the counts of every key. */
    int32_t (*FlushJoyButtonPushed)(VQS_INPUT_FILTER_INTERFACE* self, int32_t joystick, int32_t key);
    /* x, y in the bound game window's client coordinates (screen coordinates unbound). */
    void (*GetCursorPos)(VQS_INPUT_FILTER_INTERFACE* self, int32_t* position);
    int32_t (*SetCursorPos)(VQS_INPUT_FILTER_INTERFACE* self, int32_t x, int32_t y);
};
VQS_TABLE_WORDS(VQS_INPUT_FILTER_INTERFACE, 13);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
