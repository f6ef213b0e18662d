// The script members of SuperSprite, read from an "EffectParam" structure or mesh arrays, and the
// class's registration. Its own members come before the Sprite's in the member numbers.
#include <vector>

#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/super/qs_super_sprite.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// The position of a name is its member number, so the order must match kHandlers in
// CallMemberFunction. The null entry ends the list.
const char16_t* const kSuperSpriteMemberNames[] = {
    u"SetEffectParameter",
    u"SetMeshWarpEffect",
    nullptr,
};
// Checks the count, with one extra for the closing null, but not the order: swapped names would
// still compile and call the wrong handler.
static_assert(sizeof kSuperSpriteMemberNames / sizeof kSuperSpriteMemberNames[0] ==
              VQSSuperSprite::kMemberCount + 1);

constexpr char kUnknownMember[] = "定義されていない SuperSprite 型のメンバ関数を呼び出しています。";

// A structure member holding a Point, Size or Vector, read by its member names.
VQSHash* MemberStructure(const VQSHash& structure, const char16_t* tag) {
    // References are followed before the cast. The callers take null to mean that the structure
    // has no usable member of this name.
    return TZKDynamicCast<VQSHash>(VQSObject::GetRealObject(structure.FindValue(tag)), "VQSHash");
}

// The values already in *a and *b serve as defaults, so a missing structure or a missing half of
// the pair leaves them as they are.
void ReadPair(const VQSHash& structure, const char16_t* tag, const char16_t* first, const char16_t* second,
              std::int32_t* a, std::int32_t* b) {
    if (const VQSHash* pair = MemberStructure(structure, tag)) {
        *a = pair->GetInteger(first, *a);
        *b = pair->GetInteger(second, *b);
    }
}

// Vector members are read as integers and kept as floats.
void ReadVector(const VQSHash& structure, const char16_t* tag, float* v) {
    // Differs from ReadPair: once the vector is present, a missing component becomes 0 instead of
    // keeping its default. Without the vector, v stays untouched.
    if (const VQSHash* vector = MemberStructure(structure, tag)) {
        const char16_t* const names[3] = {u"x", u"y", u"z"};
        for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(vector->GetInteger(names[k], 0));
    }
}

VSuperEffectParam ReadEffectParam(const VQSHash& structure) {
    VSuperEffectParam param;
    VWideString type;
    structure.GetString(type, u"strType", u"");
    param.type = FindSuperEffect(type.GetText());
    param.flags = structure.GetInteger(u"nFlags", param.flags);
    param.interval = structure.GetInteger(u"nInterval", param.interval);
    param.degreeStep = structure.GetInteger(u"nDegreeStep", param.degreeStep);
    param.shakingWidth = structure.GetInteger(u"nShakingWidth", param.shakingWidth);
    param.meshSize = structure.GetInteger(u"nMeshSize", param.meshSize);
    param.meshDivision = structure.GetInteger(u"nMeshDivision", param.meshDivision);
    param.frequency = structure.GetInteger(u"nFrequency", param.frequency);
    ReadPair(structure, u"sizeView", u"w", u"h", &param.view.width, &param.view.height);
    ReadPair(structure, u"ptSpeed", u"x", u"y", &param.speed.x, &param.speed.y);
    param.alphaRange = structure.GetInteger(u"nAlphaRange", param.alphaRange);
    param.milliSecPerDegree = structure.GetInteger(u"nMilliSecPerDegree", param.milliSecPerDegree);
    ReadPair(structure, u"ptSmashPoint", u"x", u"y", &param.smashPoint.x, &param.smashPoint.y);
    param.smashDelay = static_cast<float>(structure.GetReal(u"rSmashDelay", 0.0));
    param.smashPower = static_cast<float>(structure.GetReal(u"rSmashPower", 0.0));
    param.randomPower = static_cast<float>(structure.GetReal(u"rRandomPower", 0.0));
    param.deceleration = static_cast<float>(structure.GetReal(u"rDeceleration", 0.0));
    ReadVector(structure, u"vVelocity", param.velocity);
    ReadVector(structure, u"vGravity", param.gravity);
    ReadVector(structure, u"vRevSpeed", param.revSpeed);
    ReadVector(structure, u"vRevRandom", param.revRandom);
    return param;
}

// The numbers of the array as floats, at most `limit` of them (the rest is not needed).
TZKError ReadNumbers(const VQSArray& array, std::int64_t limit, std::vector<float>* out) {
    const VQSElementArray& elements = array.GetElements();
    // The smaller value is chosen in 64 bits before narrowing, because limit is a product of
    // script counts. MemberSetMeshWarpEffect has already checked that the array holds enough, so
    // there the result has exactly limit numbers.
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(elements.GetCount(), limit));
    out->resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        double value = 0.0;
        // Array elements count from 0, while the member functions read their first argument at
        // index 1. The first failing element ends the reading, with the rest of out still zero.
        if (TZKError error = VQSContext::GetArgReal(&value, &elements, i, 0.0)) return error;
        (*out)[static_cast<std::size_t>(i)] = static_cast<float>(value);
    }
    return nullptr;
}

}  // namespace

TZKError VQSSuperSprite::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                                const char16_t* name) {
    // kOwnFirst must be the same here and in CallMemberFunction, or a number found by name would
    // lead to another function. The table is the one RegisterSuperSpriteClass registers.
    return FindJoinedMember(context, number, name, VQSMemberOrder::kOwnFirst,
                            VQurelloScript::GetMemberTable(kQSMembersSuperSprite), kMemberCount,
                            kUnknownMember);
}

TZKError VQSSuperSprite::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                            VQSElementArray* arguments) {
    // Listed in the order of kSuperSpriteMemberNames: number 0 sets an effect record and number 1
    // a mesh warp.
    static constexpr VQSMemberHandler<VQSSuperSprite, VQSContext> kHandlers[] = {
        &VQSSuperSprite::MemberSetEffectParameter,
        &VQSSuperSprite::MemberSetMeshWarpEffect,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallJoinedMember(this, kHandlers, VQSMemberOrder::kOwnFirst, context, number, arguments,
                            kUnknownMember);
}

TZKError VQSSuperSprite::MemberSetEffectParameter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    const auto* structure =
        TZKDynamicCast<VQSHash>(VQSContext::GetArgObject(arguments, 1, u"EffectParam"), "VQSHash");
    if (structure == nullptr) return "引数に EffectParam が指定されていません。";
    // The script values are read before the lock is taken, so a missing EffectParam returns with
    // the old effect still running and the lock is held only for the exchange.
    VSuperEffectParam param = ReadEffectParam(*structure);
    VQSObject* resource = VQSContext::GetArgObject(arguments, 2, u"Resource");
    {
        // Covers dropping, linking and installing as one step. In between, effect_ still names the
        // old effect although its state is gone, and a draw at that moment would use it.
        VQSSpriteLockScope lock;
        DropEffectState();
        // Bound after the old state went, so the Resource stays alive while the effect uses it.
        if (resource != nullptr) {
            resource_.LinkTarget(resource, context);
            // The pointer is borrowed from the Resource and relies on resource_ keeping that
            // alive.
            param.image = GetEffectResourceImage(resource);
        }
        // InstallRecord is called directly, since ApplyEffect would drop the state again and
        // release the Resource just linked.
        InstallRecord(param);
    }
    return PushIntegerMemberResult(context, 0);
}

// Arguments are the key frame list, the frame count, columns, rows and an optional source grid. A
// missing list or an unreadable number is a script error, while counts that do not fit the arrays
// give the script the result 1.
TZKError VQSSuperSprite::MemberSetMeshWarpEffect(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 4, 5)) return error;
    const auto* points =
        TZKDynamicCast<VQSArray>(VQSContext::GetArgObject(arguments, 1, u"Array"), "VQSArray");
    if (points == nullptr) return "メッシュリストが指定されていません。";
    std::int32_t frames = 0, columns = 0, rows = 0;
    if (TZKError error = VQSContext::GetArgInteger(&frames, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&columns, arguments, 3, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&rows, arguments, 4, 0)) return error;
    const auto* source =
        TZKDynamicCast<VQSArray>(VQSContext::GetArgObject(arguments, 5, u"Array"), "VQSArray");
    // The counts multiplied in 64 bits and checked against the arrays before anything is read.
    const std::int64_t perFrame = MeshPointCount(columns, rows) * 2;
    // Longer arrays are accepted, as ReadNumbers stops at the needed count. The source grid is one
    // frame's worth of points, whatever the frame count.
    if (perFrame < 0 || frames <= 0 || points->GetElements().GetCount() < perFrame * frames ||
        (source != nullptr && source->GetElements().GetCount() < perFrame))
        return PushIntegerMemberResult(context, 1);
    std::vector<float> keyFrames, sourcePoints;
    if (TZKError error = ReadNumbers(*points, perFrame * frames, &keyFrames)) return error;
    // Without a source grid sourcePoints stays empty, and SetMeshWarp receives an empty span.
    if (source != nullptr)
        if (TZKError error = ReadNumbers(*source, perFrame, &sourcePoints)) return error;
    bool installed = false;
    {
        // Both lists are complete by now, so a bad element has already returned without disturbing
        // the running effect.
        VQSSpriteLockScope lock;
        installed = SetMeshWarp(columns, rows, frames, keyFrames, sourcePoints);
    }
    return PushIntegerMemberResult(context, installed ? 0 : 1);
}

ImageBuffer* GetEffectResourceImage(VQSObject* object) {
    object = VQSObject::GetRealObject(object);
    // The Sprite cast is tried first, so a Sprite lends its own image without its Resource kind
    // being looked at.
    if (VQSSprite* sprite = VQSSpriteCast(object)) return sprite->GetImage();
    const auto* resource = TZKDynamicCast<VQSResource>(object, "VQSResource");
    if (resource == nullptr || resource->GetKind() != VQSResource::kImage) return nullptr;
    const auto* image = TZKDynamicCast<VZRImage>(resource->GetHeldObject(), "VZRImage");
    return image != nullptr ? image->GetImage() : nullptr;
}

void RegisterSuperSpriteClass() {
    // GetMemberFunctionIndex looks names up in this table, so it must be registered before a
    // script can call the members.
    VQurelloScript::RegisterMemberNames(kQSMembersSuperSprite, kSuperSpriteMemberNames);
    RegisterBuiltinClass(u"SuperSprite", [](VQSContext*) -> VQSObject* { return new VQSSuperSprite; });
}
