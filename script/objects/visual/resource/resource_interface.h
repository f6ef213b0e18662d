/* The native interface of a script Resource ("VQS_RESOURCE_INTERFACE"), in plain C for plug-in
 * authors: asked for through VQS_OBJECT::GetInterface of a Resource or any sprite. Every entry
 * receives the table's address first. A context crosses as its VQS_CONTEXT_INTERFACE table (null:
 * files open as plain disk files); another Resource as its own VQS_RESOURCE_INTERFACE table. Results
 * are 0 for success and non-zero for failure, as the script members give them. */
#ifndef QURELLO_SCRIPT_OBJECTS_RESOURCE_INTERFACE_H
#define QURELLO_SCRIPT_OBJECTS_RESOURCE_INTERFACE_H

#include "script/runtime/plugin/plugin_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */
typedef struct VQS_RESOURCE_INTERFACE VQS_RESOURCE_INTERFACE;
struct VQS_RESOURCE_INTERFACE {
    int32_t (*LoadImage)(VQS_RESOURCE_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context);
    int32_t (*LoadSound)(VQS_RESOURCE_INTERFACE* self, const char16_t* path, int32_t threshold, VQS_CONTEXT_INTERFACE* context);
    int32_t (*LoadMidi)(VQS_RESOURCE_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context);
    int32_t (*AttachSound)(VQS_RESOURCE_INTERFACE* self, VQS_RESOURCE_INTERFACE* other);
    void (*Release)(VQS_RESOURCE_INTERFACE* self);
    int32_t (*PlayFrom)(VQS_RESOURCE_INTERFACE* self, int32_t start, int32_t end, int32_t loop, int32_t loopPoint, int32_t group);
    int32_t (*Stop)(VQS_RESOURCE_INTERFACE* self);
    int32_t (*Pause)(VQS_RESOURCE_INTERFACE* self);
    int32_t (*Restart)(VQS_RESOURCE_INTERFACE* self);
    int32_t (*GetVolume)(VQS_RESOURCE_INTERFACE* self, float* left, float* right);
    int32_t (*SetVolume)(VQS_RESOURCE_INTERFACE* self, float left, float right);
    int32_t (*IsPlaying)(VQS_RESOURCE_INTERFACE* self);
    /* Four points of one curve segment: x0, y0, ... x3, y3 (x the left, y the right volume). */
    int32_t (*SetVolumeEnvelope)(VQS_RESOURCE_INTERFACE* self, const float* points, int32_t duration);
    void (*CancelVolumeEnvelope)(VQS_RESOURCE_INTERFACE* self);
    int32_t (*IsPendingEnvelope)(VQS_RESOURCE_INTERFACE* self);
    float (*GetTotalVolume)(VQS_RESOURCE_INTERFACE* self, int32_t group);
    int32_t (*SetTotalVolume)(VQS_RESOURCE_INTERFACE* self, int32_t group, float volume);
    /* Takes over an engine object of kind 1 (image), 2 (sound) or 3 (MIDI music) with its name. */
    int32_t (*AttachResource)(VQS_RESOURCE_INTERFACE* self, void* object, int32_t kind, const char16_t* name);
    /* The held engine object (image, sound, MIDI music or a borrowed object), or null. */
    void* (*GetResource)(VQS_RESOURCE_INTERFACE* self);
};
VQS_TABLE_WORDS(VQS_RESOURCE_INTERFACE, 19);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
