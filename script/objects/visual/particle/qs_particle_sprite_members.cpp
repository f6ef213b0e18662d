// The ParticleSprite's members (numbered before the Sprite's), their argument checks and the
// registration of the class.
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/particle/particle_param_reader.h"
#include "script/objects/visual/particle/qs_particle_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// Script calls reach the particle cloud through this code. A member name is turned into a number,
// the number picks a handler, and the handler checks its argument count, reads integers and
// structures with their defaults, changes the cloud under the sprite lock and pushes an integer
// result. Argument errors return before the lock is taken, so a call refused for its arguments
// leaves the cloud as it was. The name list and the handler list run in parallel and have to
// change together.
constexpr const char* kUnknownMember = "定義されていない ParticleSprite 型のメンバ関数を呼び出しています。";

// The position in this list is the member's number and must match kHandlers in CallMemberFunction:
// "CreateParticle" stands at 5 here and MemberCreateParticle at 5 there. The closing null ends the
// list.
const char16_t* const kParticleSpriteMemberNames[] = {
    u"SetParticleImageLimit", u"SetParticleImage", u"SetParticleParameter", u"SetParticleGeneratorMask",
    u"SetParticleRectangle",  u"CreateParticle",   u"SetParticleGenerator", nullptr,
};
// The one extra entry is the closing null, so seven names make eight entries. Two swapped names
// would still pass.
static_assert(sizeof kParticleSpriteMemberNames / sizeof kParticleSpriteMemberNames[0] ==
              VQSParticleSprite::kMemberCount + 1);

// The handlers take null as "not given" and keep their defaults, so an unsuitable structure raises
// no error.
const VQSHash* StructureArgument(VQSElementArray* arguments, std::int32_t index, const char16_t* type) {
    return TZKDynamicCast<VQSHash>(VQSContext::GetArgObject(arguments, index, type), "VQSHash");
}

VQSResource* ResourceArgument(VQSElementArray* arguments, std::int32_t index) {
    return TZKDynamicCast<VQSResource>(VQSContext::GetArgObject(arguments, index, u"Resource"),
                                       "VQSResource");
}

}  // namespace

TZKError VQSParticleSprite::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                                   const char16_t* name) {
    // The order and the count given here must be the ones CallMemberFunction gives, or a number
    // found by name would run another handler.
    return FindJoinedMember(context, number, name, VQSMemberOrder::kOwnFirst,
                            VQurelloScript::GetMemberTable(kQSMembersParticleSprite), kMemberCount,
                            kUnknownMember);
}

TZKError VQSParticleSprite::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                               VQSElementArray* arguments) {
    // Handlers stand in the order of kParticleSpriteMemberNames. The assertion below catches a
    // missing entry but not a wrong order.
    static constexpr VQSMemberHandler<VQSParticleSprite, VQSContext> kHandlers[] = {
        &VQSParticleSprite::MemberSetParticleImageLimit, &VQSParticleSprite::MemberSetParticleImage,
        &VQSParticleSprite::MemberSetParticleParameter,  &VQSParticleSprite::MemberSetParticleGeneratorMask,
        &VQSParticleSprite::MemberSetParticleRectangle,  &VQSParticleSprite::MemberCreateParticle,
        &VQSParticleSprite::MemberSetParticleGenerator,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallJoinedMember(this, kHandlers, VQSMemberOrder::kOwnFirst, context, number, arguments,
                            kUnknownMember);
}

TZKError VQSParticleSprite::MemberSetParticleImageLimit(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t count = 1;
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // A call without arguments asks for one layer.
    if (TZKError error = VQSContext::GetArgInteger(&count, arguments, 1, 1)) return error;
    {
        VQSSpriteLockScope lock;
        SetParticleImageLimit(count);
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSParticleSprite::MemberSetParticleImage(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t layer = 0;
    if (TZKError error = CheckMemberArguments(arguments, 0, 3)) return error;
    // The layer number is the third argument but is read first, because reading an integer can
    // fail, while a missing structure only gives null.
    if (TZKError error = VQSContext::GetArgInteger(&layer, arguments, 3, 0)) return error;
    // No Point and an empty Point differ: without one, a null hot spot is passed on and the
    // image's centre is used, while a Point holding only x = 10 gives the hot spot (10, 0).
    const VQSHash* point = StructureArgument(arguments, 2, u"Point");
    const ImagePoint hotSpot = point != nullptr
                                   ? ImagePoint{point->GetInteger(u"x", 0), point->GetInteger(u"y", 0)}
                                   : ImagePoint{0, 0};
    // Declared outside the lock's scope so that the result is pushed after the lock is let go.
    std::int32_t result = 0;
    {
        VQSSpriteLockScope lock;
        result = SetParticleImage(ResourceArgument(arguments, 1), point != nullptr ? &hotSpot : nullptr,
                                  layer, context);
    }
    return PushIntegerMemberResult(context, result);
}

TZKError VQSParticleSprite::MemberSetParticleParameter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    // An argument that is no ParticleParam changes nothing, and the call still answers 0.
    if (const VQSHash* structure = StructureArgument(arguments, 1, u"ParticleParam")) {
        // The structure is read before the lock is taken, so the window's thread waits only for
        // the assignment.
        const ParticleParam param = ReadParticleParam(*structure);
        VQSSpriteLockScope lock;
        system_.SetParameter(param);
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSParticleSprite::MemberSetParticleGeneratorMask(VQSContext* context, VQSElementArray* arguments) {
    ParticleMask mask;
    if (TZKError error = CheckMemberArguments(arguments, 0, 7)) return error;
    // Both integers are read before the structures because only they can end the call with an
    // error.
    if (TZKError error = VQSContext::GetArgInteger(&mask.mode, arguments, 5, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&mask.count, arguments, 6, 0)) return error;
    if (const VQSHash* origin = StructureArgument(arguments, 2, u"Point")) {
        mask.originX = origin->GetInteger(u"x", 0);
        mask.originY = origin->GetInteger(u"y", 0);
    }
    // Defaults have two levels: without a Size the mask keeps its own initial scale, while a Size
    // that lacks h gets 65536 for it. The step below works alike.
    if (const VQSHash* scale = StructureArgument(arguments, 3, u"Size")) {
        mask.scaleW = scale->GetInteger(u"w", 65536);
        mask.scaleH = scale->GetInteger(u"h", 65536);
    }
    if (const VQSHash* step = StructureArgument(arguments, 4, u"Size")) {
        mask.stepW = step->GetInteger(u"w", 65536);
        mask.stepH = step->GetInteger(u"h", 65536);
    }
    // A Vector2D without fields gives the direction (1, 0). The values are narrowed to float for
    // the mask.
    if (const VQSHash* direction = StructureArgument(arguments, 7, u"Vector2D")) {
        mask.directionX = static_cast<float>(direction->GetReal(u"x", 1.0));
        mask.directionY = static_cast<float>(direction->GetReal(u"y", 0.0));
    }
    {
        VQSSpriteLockScope lock;
        SetParticleGeneratorMask(ResourceArgument(arguments, 1), mask, context);
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSParticleSprite::MemberSetParticleRectangle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    if (const VQSHash* rect = StructureArgument(arguments, 1, u"Rect")) {
        VQSSpriteLockScope lock;
        // Fields left out do not keep their former values: a Rect with only left = 100 stores
        // (100, 0, 640, 480). The lock keeps Save, which holds it too, from writing a half-changed
        // rectangle.
        particleRect_ = ImageRect{rect->GetInteger(u"left", 0), rect->GetInteger(u"top", 0),
                                  rect->GetInteger(u"right", 640), rect->GetInteger(u"bottom", 480)};
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSParticleSprite::MemberCreateParticle(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t count = 0;
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&count, arguments, 1, 0)) return error;
    {
        VQSSpriteLockScope lock;
        CreateParticles(count);
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSParticleSprite::MemberSetParticleGenerator(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t rate = 0;
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&rate, arguments, 1, 0)) return error;
    {
        // The window's thread reads the rate at every tick.
        VQSSpriteLockScope lock;
        system_.SetRate(rate);
    }
    return PushIntegerMemberResult(context, 0);
}

// Both steps are needed: the names fill the table that GetMemberFunctionIndex looks up under the
// same key, and the function lets the factory make an object from the type name.
void RegisterParticleSpriteClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersParticleSprite, kParticleSpriteMemberNames);
    RegisterBuiltinClass(u"ParticleSprite", [](VQSContext*) -> VQSObject* { return new VQSParticleSprite; });
}
