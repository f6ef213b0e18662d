/* The native interface of a script File ("VQS_FILE_INTERFACE"), in plain C for plug-in authors:
 * asked for through VQS_OBJECT::GetInterface of a File. Every entry receives the table's address
 * first. Script values and contexts cross as their VQS_OBJECT and VQS_CONTEXT_INTERFACE tables.
 * Results of the save and load entries are the engine's error results: 0, 1 or a message. */
#ifndef QURELLO_SCRIPT_OBJECTS_FILE_INTERFACE_H
#define QURELLO_SCRIPT_OBJECTS_FILE_INTERFACE_H

#include "script/runtime/plugin/plugin_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */
typedef struct VQS_FILE_INTERFACE VQS_FILE_INTERFACE;
struct VQS_FILE_INTERFACE {
    int32_t (*Open)(VQS_FILE_INTERFACE* self, const char16_t* path, uint32_t flags, VQS_CONTEXT_INTERFACE* context);
    int32_t (*Close)(VQS_FILE_INTERFACE* self);
    int32_t (*SetCharacterEncoding)(VQS_FILE_INTERFACE* self, const char* name);
    const char* (*GetCharacterEncoding)(VQS_FILE_INTERFACE* self);
    uint32_t (*GetLength)(VQS_FILE_INTERFACE* self);
    uint32_t (*GetPosition)(VQS_FILE_INTERFACE* self);
    uint32_t (*Seek)(VQS_FILE_INTERFACE* self, int32_t offset, int32_t origin);
    int32_t (*IsEndOfFile)(VQS_FILE_INTERFACE* self);
    void (*SetEndOfFile)(VQS_FILE_INTERFACE* self);
    VQS_RESULT (*ReadText)(VQS_FILE_INTERFACE* self, VQS_OBJECT* target);
    uint32_t (*WriteText)(VQS_FILE_INTERFACE* self, VQS_OBJECT* value);
    uint32_t (*Read)(VQS_FILE_INTERFACE* self, VQS_OBJECT* target, int32_t length);
    uint32_t (*Write)(VQS_FILE_INTERFACE* self, VQS_OBJECT* value, int32_t length);
    VQS_RESULT (*LoadContextTitle)(VQS_FILE_INTERFACE* self, VQS_OBJECT** title, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*LoadObject)(VQS_FILE_INTERFACE* self, VQS_OBJECT** object, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*LoadContext)(VQS_FILE_INTERFACE* self, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*SaveThumbnailImage)(VQS_FILE_INTERFACE* self, VQS_OBJECT* sprite, int32_t width, int32_t height);
    VQS_RESULT (*SaveObject)(VQS_FILE_INTERFACE* self, VQS_OBJECT* object, VQS_OBJECT* title, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*SaveContext)(VQS_FILE_INTERFACE* self, VQS_OBJECT* title, VQS_CONTEXT_INTERFACE* context);
    int32_t (*DumpObject)(VQS_FILE_INTERFACE* self, VQS_OBJECT* object, VQS_CONTEXT_INTERFACE* context);
    int32_t (*DumpContext)(VQS_FILE_INTERFACE* self, VQS_CONTEXT_INTERFACE* context);
    VQS_STREAM_INTERFACE* (*GetStreamInterface)(VQS_FILE_INTERFACE* self);
};
VQS_TABLE_WORDS(VQS_FILE_INTERFACE, 22);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
