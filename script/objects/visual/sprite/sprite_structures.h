// The script structures that the sprite members read and answer: Rect, Point, Vector, SpriteParam,
// and the results every sprite member pushes.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/image/image_buffer.h"

struct VSpriteParam;
class VQSContext;
class VQSHash;
class VQSObject;

// A Rect's members, each missing one given the value.
ImageRect ReadRectStructure(const VQSHash& rect, std::int32_t missing);
// The nested structure of that member name, or null.
VQSHash* FindMemberStructure(const VQSHash& structure, const char16_t* name);
// Replaces each parameter whose member is present; rgbColorParam1 only when asked.
void ReadSpriteParamStructure(const VQSHash& structure, bool withColorParam, VSpriteParam* param);
// Writes all 14 parameters into the structure, the Points into its ptDstPos and ptRevCenter
// structures when it has them.
void WriteSpriteParamStructure(const VSpriteParam& param, VQSHash* structure);

// New structures of the type with their members in name order; null without memory.
VQSObject* NewRectStructure(const ImageRect& rect);
VQSObject* NewPointStructure(ImagePoint point);
VQSObject* NewVectorStructure(const float* xyz);

// Pushes the value as the member's result (a message when it is null: memory ran out).
TZKError PushMemberValue(VQSContext* context, VQSObject* value);
// Pushes the value-less result.
TZKError PushNothingResult(VQSContext* context);
