/* The native interface of a script Window ("VQS_WINDOW_INTERFACE"), in plain C for plug-in authors:
 * asked for through VQS_OBJECT::GetInterface of a Window, in exactly that letter case. Every entry
 * receives the table's address first. Entries that need the open display do nothing, or answer 1,
 * while it is closed. */
#ifndef QURELLO_SCRIPT_OBJECTS_WINDOW_INTERFACE_H
#define QURELLO_SCRIPT_OBJECTS_WINDOW_INTERFACE_H

#include "script/runtime/plugin/plugin_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */
/* A command of the window's queue. GetCommand deletes the String objects that the record names
 * and stores new ones (owned by the library) with the texts of the command taken. */
typedef struct VQS_WINDOW_COMMAND {
    VQS_OBJECT* id;      /* the last part of the full ID */
    VQS_OBJECT* fullId;  /* the IDs from the window to the control, joined with backslashes */
    int32_t notification;
    int32_t parameter;
} VQS_WINDOW_COMMAND;

typedef struct VQS_WINDOW_SIZE {
    int32_t width;
    int32_t height;
} VQS_WINDOW_SIZE;

typedef struct VQS_WINDOW_INTERFACE VQS_WINDOW_INTERFACE;
struct VQS_WINDOW_INTERFACE {
    /* The window's handle of the window layer, 0 while closed. */
    uintptr_t (*GetWindowHandle)(VQS_WINDOW_INTERFACE* self);
    /* The caption is Shift-JIS. 0 opened, 1 failed. */
    int32_t (*CreateDisplay)(VQS_WINDOW_INTERFACE* self, const char* caption, int32_t flags, int32_t width, int32_t height, int32_t depth, int32_t frequency);
    int32_t (*CloseDisplay)(VQS_WINDOW_INTERFACE* self);
    int32_t (*GetOptionalFuncFlag)(VQS_WINDOW_INTERFACE* self);
    void (*SetOptionalFuncFlag)(VQS_WINDOW_INTERFACE* self, int32_t flags);
    int32_t (*ChangeCooperationLevel)(VQS_WINDOW_INTERFACE* self, int32_t level);
    int32_t (*ChangeDisplaySize)(VQS_WINDOW_INTERFACE* self, int32_t width, int32_t height, int32_t depth, int32_t frequency);
    /* The game window's logical display size, {0, 0} while closed. */
    void (*GetDisplaySize)(VQS_WINDOW_INTERFACE* self, VQS_WINDOW_SIZE* size);
    void (*UpdateWindow)(VQS_WINDOW_INTERFACE* self);
    int32_t (*IsWindowActive)(VQS_WINDOW_INTERFACE* self);
    void (*EnableCommandQueue)(VQS_WINDOW_INTERFACE* self, int32_t enable);
    void (*FlushCommandQueue)(VQS_WINDOW_INTERFACE* self, int32_t enable);
    /* 0 when a command was taken, 4 when none came within the wait, 1 while closed. */
    int32_t (*GetCommand)(VQS_WINDOW_INTERFACE* self, VQS_WINDOW_COMMAND* command, int32_t wait, int32_t remove);
    void (*QueueCommand)(VQS_WINDOW_INTERFACE* self, const char16_t* id, int32_t notification, int32_t parameter);
    void (*CallMouseMove)(VQS_WINDOW_INTERFACE* self);
    /* The sprite tree's lock (-1: no time limit): 0, or 4 on time-out. */
    int32_t (*Lock)(VQS_WINDOW_INTERFACE* self, int32_t milliseconds);
    int32_t (*Unlock)(VQS_WINDOW_INTERFACE* self);
    int32_t (*SyncTimePaint)(VQS_WINDOW_INTERFACE* self, int32_t milliseconds);
    void (*AsyncTimePaint)(VQS_WINDOW_INTERFACE* self);
    void (*ShowCursor)(VQS_WINDOW_INTERFACE* self, int32_t show);
    int32_t (*IsShowCursor)(VQS_WINDOW_INTERFACE* self);
    /* Runs function(data) on the window's thread, waiting for its result unless asynchronous:
     * 0, or 1 while closed or when it could not be handed over. */
    int32_t (*CallOnWindowThread)(VQS_WINDOW_INTERFACE* self, intptr_t (*function)(void* data), void* data, intptr_t* result, int32_t asynchronous);
};
VQS_TABLE_WORDS(VQS_WINDOW_INTERFACE, 22);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
