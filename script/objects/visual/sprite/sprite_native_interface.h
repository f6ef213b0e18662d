/* The native interface of a script Sprite ("VQS_SPRITE_INTERFACE"), in plain C for plug-in
 * authors: asked for, in any letter case, through VQS_OBJECT::GetInterface of a Sprite or of any
 * class derived from it. Every entry receives the table's address first and works on that sprite
 * directly: no argument is checked and no sprite lock is taken. Another sprite crosses as its own
 * VQS_SPRITE_INTERFACE table, any other script object as its VQS_OBJECT table; images are the
 * engine's image records (ImageBufferInfo). Rectangles are four int32 (left, top, right, bottom,
 * inclusive), points two int32. */
#ifndef QURELLO_SCRIPT_OBJECTS_SPRITE_NATIVE_INTERFACE_H
#define QURELLO_SCRIPT_OBJECTS_SPRITE_NATIVE_INTERFACE_H

#include "script/runtime/plugin/plugin_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The 56-byte drawing parameters of a sprite. */
typedef struct VQS_SPRITE_PARAM {
    uint32_t nFlags;
    int32_t xDstPos, yDstPos;
    int32_t xRevCenter, yRevCenter;
    float rHorzUnit, rVertUnit, rRevAngle, rCrossingAngle;
    uint32_t rgbDimColor, rgbLightColor;
    int32_t nTransparency;
    float rZOrder;
    uint32_t rgbColorParam1;
} VQS_SPRITE_PARAM;

/* clang-format off */
typedef struct VQS_SPRITE_INTERFACE VQS_SPRITE_INTERFACE;
struct VQS_SPRITE_INTERFACE {
    void* (*GetImage)(VQS_SPRITE_INTERFACE* self);
    uintptr_t (*GetWindowHandle)(VQS_SPRITE_INTERFACE* self);
    /* A Resource holding an animation shows it whole; else a Sprite's image is shown borrowed. */
    int32_t (*AttachImage)(VQS_SPRITE_INTERFACE* self, VQS_OBJECT* object);
    int32_t (*SetImage)(VQS_SPRITE_INTERFACE* self, void* image, const int32_t* rect);
    /* 8 bits per pixel for format 2, else 32; 0, or 1 when no image could be made. */
    int32_t (*CreateImage)(VQS_SPRITE_INTERFACE* self, uint32_t format, int32_t width, int32_t height);
    int32_t (*Release)(VQS_SPRITE_INTERFACE* self);
    void (*SetBackColor)(VQS_SPRITE_INTERFACE* self, uint32_t colour, int32_t fill);
    int32_t (*EnableDynamicMode)(VQS_SPRITE_INTERFACE* self, int32_t enable);
    void* (*GetZBufferImage)(VQS_SPRITE_INTERFACE* self);
    int32_t (*CreateZBuffer)(VQS_SPRITE_INTERFACE* self);
    int32_t (*DeleteZBuffer)(VQS_SPRITE_INTERFACE* self);
    const float* (*GetScreenPosition)(VQS_SPRITE_INTERFACE* self);
    void (*SetScreenPosition)(VQS_SPRITE_INTERFACE* self, const float* xyz);
    uint32_t (*GetDrawFunctionFlags)(VQS_SPRITE_INTERFACE* self);
    uint32_t (*GetRenderFunctionFlags)(VQS_SPRITE_INTERFACE* self);
    void (*SetDrawFunctionFlags)(VQS_SPRITE_INTERFACE* self, uint32_t flags);
    void (*SetRenderFunctionFlags)(VQS_SPRITE_INTERFACE* self, uint32_t flags);
    /* The parent script Sprite's object table, or null. */
    VQS_OBJECT* (*GetParent)(VQS_SPRITE_INTERFACE* self);
    int32_t (*IsVisible)(VQS_SPRITE_INTERFACE* self);
    int32_t (*SetVisible)(VQS_SPRITE_INTERFACE* self, int32_t visible);
    void (*GetRect)(VQS_SPRITE_INTERFACE* self, int32_t* rect);
    void (*GetPosition)(VQS_SPRITE_INTERFACE* self, int32_t* point);
    int32_t (*SetPosition)(VQS_SPRITE_INTERFACE* self, int32_t x, int32_t y);
    int32_t (*GetTransparency)(VQS_SPRITE_INTERFACE* self);
    void (*SetTransparency)(VQS_SPRITE_INTERFACE* self, int32_t transparency);
    void (*GetParameter)(VQS_SPRITE_INTERFACE* self, VQS_SPRITE_PARAM* param);
    int32_t (*SetParameter)(VQS_SPRITE_INTERFACE* self, const VQS_SPRITE_PARAM* param);
    /* Null invalidates the whole sprite. */
    int32_t (*UpdateRect)(VQS_SPRITE_INTERFACE* self, const int32_t* rect);
    void (*Refresh)(VQS_SPRITE_INTERFACE* self);
    int32_t (*GetPriority)(VQS_SPRITE_INTERFACE* self);
    void (*ChangePriority)(VQS_SPRITE_INTERFACE* self, int32_t priority);
    void (*AddSprite)(VQS_SPRITE_INTERFACE* self, int32_t priority, VQS_SPRITE_INTERFACE* child);
    int32_t (*DetachSprite)(VQS_SPRITE_INTERFACE* self, VQS_SPRITE_INTERFACE* child);
    int32_t (*DetachAllSprite)(VQS_SPRITE_INTERFACE* self);
    /* The process-wide animation flags become set | (flags & ~mask); the new flags. */
    uint32_t (*ModifyAnimationFlags)(VQS_SPRITE_INTERFACE* self, uint32_t set, uint32_t mask);
    int32_t (*BeginAnimation)(VQS_SPRITE_INTERFACE* self, int32_t loopCount, int32_t startFrame, int32_t endTime, int32_t loopStartFrame, int32_t loopEndFrame);
    int32_t (*EndAnimation)(VQS_SPRITE_INTERFACE* self);
    int32_t (*IsDuringAnimation)(VQS_SPRITE_INTERFACE* self);
    int32_t (*SetAlphaImage)(VQS_SPRITE_INTERFACE* self, void* image, int32_t degree);
    int32_t (*GetBlendDegree)(VQS_SPRITE_INTERFACE* self);
    void (*SetBlendDegree)(VQS_SPRITE_INTERFACE* self, int32_t degree);
    /* Blend degrees divided by 256, 3k + 1 values for k segments. */
    int32_t (*SetBlendingEnvelope)(VQS_SPRITE_INTERFACE* self, const double* values, int32_t count);
    /* Points are two floats each; a null array keeps its curve. */
    int32_t (*SetBezierCurve)(VQS_SPRITE_INTERFACE* self, const float* positions, int32_t positionCount, const double* angles, int32_t angleCount, const float* scales, int32_t scaleCount);
    int32_t (*BeginActivation)(VQS_SPRITE_INTERFACE* self, const int32_t* durations, int32_t count, int32_t loopMode);
    int32_t (*FlushActivation)(VQS_SPRITE_INTERFACE* self);
    int32_t (*CancelActivation)(VQS_SPRITE_INTERFACE* self);
    int32_t (*IsActivation)(VQS_SPRITE_INTERFACE* self);
};
VQS_TABLE_WORDS(VQS_SPRITE_INTERFACE, 47);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
