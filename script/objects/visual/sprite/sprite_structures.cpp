/*
 * Carries rectangles, points, vectors and sprite parameters between native structs and script
 * structures. Reading passes the value already held as the default, so a partial structure changes
 * only the members it has. New structures go through one helper that takes over the freshly
 * allocated member values, and a null from it becomes an error text when it is pushed.
 */
#include "script/objects/visual/sprite/sprite_structures.h"

#include <initializer_list>
#include <utility>

#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/base/image_sprite.h"

namespace {

using Member = std::pair<const char16_t*, VQSObject*>;

// A structure of the type holding the members; null (and nothing leaked) without memory.
VQSObject* NewStructure(const char16_t* type, std::initializer_list<Member> members) {
    // The caller has already allocated the member values, so each one must end up either stored in
    // the structure or deleted here.
    auto* structure = new VQSStructure(type);
    bool complete = structure != nullptr;
    for (const Member& member : members) {
        // SetMember answers null on success. After the first failure complete stays false and the
        // loop runs on only to delete what is left: if the second of four values is null, the
        // third and fourth are deleted here and the first goes with the structure.
        if (complete && member.second != nullptr &&
            structure->SetMember(member.first, member.second) == nullptr)
            continue;
        complete = false;
        delete member.second;
    }
    if (complete) return structure;
    delete structure;
    return nullptr;
}

ImagePoint ReadPoint(const VQSHash* point, ImagePoint current) {
    if (point == nullptr) return current;
    // Each coordinate falls back on its own: a structure with only x = 5 turns (1, 2) into (5, 2).
    return {point->GetInteger(u"x", current.x), point->GetInteger(u"y", current.y)};
}

float ReadReal(const VQSHash& structure, const char16_t* name, float current) {
    return static_cast<float>(structure.GetReal(name, current));
}

std::uint32_t ReadUnsigned(const VQSHash& structure, const char16_t* name, std::uint32_t current) {
    // Script integers are signed, so the 32 bits travel through int32 unchanged: 0xFFFFFFFF goes
    // in as -1 and comes back as 0xFFFFFFFF.
    return static_cast<std::uint32_t>(structure.GetInteger(name, static_cast<std::int32_t>(current)));
}

void WritePoint(VQSHash* structure, const char16_t* name, ImagePoint point) {
    // Without a nested structure of that name the point is skipped; none is created for it.
    if (VQSHash* nested = FindMemberStructure(*structure, name)) {
        nested->SetInteger(u"x", point.x);
        nested->SetInteger(u"y", point.y);
    }
}

}  // namespace

ImageRect ReadRectStructure(const VQSHash& rect, std::int32_t missing) {
    return {rect.GetInteger(u"left", missing), rect.GetInteger(u"top", missing),
            rect.GetInteger(u"right", missing), rect.GetInteger(u"bottom", missing)};
}

VQSHash* FindMemberStructure(const VQSHash& structure, const char16_t* name) {
    // A member of another class fails the cast and so reads like an absent one.
    return TZKDynamicCast<VQSHash>(VQSObject::GetRealObject(structure.FindValue(name)), "VQSHash");
}

void ReadSpriteParamStructure(const VQSHash& structure, bool withColorParam, VSpriteParam* param) {
    param->nFlags = ReadUnsigned(structure, u"nFlags", param->nFlags);
    param->ptDstPos = ReadPoint(FindMemberStructure(structure, u"ptDstPos"), param->ptDstPos);
    param->ptRevCenter = ReadPoint(FindMemberStructure(structure, u"ptRevCenter"), param->ptRevCenter);
    param->rHorzUnit = ReadReal(structure, u"rHorzUnit", param->rHorzUnit);
    param->rVertUnit = ReadReal(structure, u"rVertUnit", param->rVertUnit);
    param->rRevAngle = ReadReal(structure, u"rRevAngle", param->rRevAngle);
    param->rCrossingAngle = ReadReal(structure, u"rCrossingAngle", param->rCrossingAngle);
    param->rgbDimColor = ReadUnsigned(structure, u"rgbDimColor", param->rgbDimColor);
    param->rgbLightColor = ReadUnsigned(structure, u"rgbLightColor", param->rgbLightColor);
    param->nTransparency = structure.GetInteger(u"nTransparency", param->nTransparency);
    param->rZOrder = ReadReal(structure, u"rZOrder", param->rZOrder);
    // When not asked for, the caller's rgbColorParam1 stays as it was, even if the structure has
    // that member.
    if (withColorParam)
        param->rgbColorParam1 = ReadUnsigned(structure, u"rgbColorParam1", param->rgbColorParam1);
}

void WriteSpriteParamStructure(const VSpriteParam& param, VQSHash* structure) {
    structure->SetInteger(u"nFlags", static_cast<std::int32_t>(param.nFlags));
    WritePoint(structure, u"ptDstPos", param.ptDstPos);
    WritePoint(structure, u"ptRevCenter", param.ptRevCenter);
    structure->SetReal(u"rHorzUnit", param.rHorzUnit);
    structure->SetReal(u"rVertUnit", param.rVertUnit);
    structure->SetReal(u"rRevAngle", param.rRevAngle);
    structure->SetReal(u"rCrossingAngle", param.rCrossingAngle);
    structure->SetInteger(u"rgbDimColor", static_cast<std::int32_t>(param.rgbDimColor));
    structure->SetInteger(u"rgbLightColor", static_cast<std::int32_t>(param.rgbLightColor));
    structure->SetInteger(u"nTransparency", param.nTransparency);
    structure->SetReal(u"rZOrder", param.rZOrder);
    // Stored in every case, whereas reading takes this member only on request.
    structure->SetInteger(u"rgbColorParam1", static_cast<std::int32_t>(param.rgbColorParam1));
}

VQSObject* NewRectStructure(const ImageRect& rect) {
    return NewStructure(u"Rect", {{u"bottom", new VQSInteger(rect.bottom)},
                                  {u"left", new VQSInteger(rect.left)},
                                  {u"right", new VQSInteger(rect.right)},
                                  {u"top", new VQSInteger(rect.top)}});
}

VQSObject* NewPointStructure(ImagePoint point) {
    return NewStructure(u"Point", {{u"x", new VQSInteger(point.x)}, {u"y", new VQSInteger(point.y)}});
}

// Reads three consecutive floats, so xyz must point to at least that many.
VQSObject* NewVectorStructure(const float* xyz) {
    return NewStructure(
        u"Vector", {{u"x", new VQSReal(xyz[0])}, {u"y", new VQSReal(xyz[1])}, {u"z", new VQSReal(xyz[2])}});
}

TZKError PushMemberValue(VQSContext* context, VQSObject* value) {
    // The returned text is itself the error and null means success; nothing is pushed on failure.
    if (value == nullptr) return kNoMemoryText;
    context->PushObject(value);
    return nullptr;
}

TZKError PushNothingResult(VQSContext* context) {
    // A failed allocation arrives as null and takes the same error path as any other value.
    return PushMemberValue(context, context->AllocateObject(kQSTypeReference));
}
