// The Sprite's member table: its names after the Resource's, the lookup and call that join the two
// tables, the same joining for the classes derived from the Sprite, and the registration.
#include "script/objects/visual/sprite/qs_sprite.h"

#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// Turns a script's member name into a number and a number into a call on the Sprite. The names
// here and the handler table in CallMemberFunction share one order: the index of a name is the
// index of its handler, and both are shifted past the Resource's 21 numbers.
// GetMemberFunctionIndex and CallMemberFunction therefore have to join and split numbers with the
// same order and counts. FindJoinedMember repeats the lookup one level up, for derived classes
// that put a table of their own beside the Sprite's 96 numbers. The lookup reads the names from
// the run time's table, so RegisterSpriteClass has to run first.
const char16_t* const kSpriteMemberNames[] = {
    u"GetInfo",
    u"AttachImage",
    u"CreateSprite",
    u"SetBackColor",
    u"EnableDynamicMode",
    u"CreateZBuffer",
    u"DeleteZBuffer",
    u"GetScreenPosition",
    u"SetScreenPosition",
    u"GetDrawFunctionFlags",
    u"SetDrawFunctionFlags",
    u"GetRenderFunctionFlags",
    u"SetRenderFunctionFlags",
    u"GetParent",
    u"IsVisible",
    u"SetVisible",
    u"GetRectangle",
    u"MovePosition",
    u"GetPosition",
    u"GetTransparency",
    u"SetTransparency",
    u"GetParameter",
    u"SetParameter",
    u"UpdateRect",
    u"Refresh",
    u"GetPriority",
    u"ChangePriority",
    u"AddSprite",
    u"DetachSprite",
    u"DetachAllSprite",
    u"DrawImage",
    u"FillRect",
    u"DrawText",
    u"GetSpriteID",
    u"SetSpriteID",
    u"Enable",
    u"IsEnabled",
    u"GetSpriteText",
    u"SetSpriteText",
    u"SetSpriteFontFace",
    u"SetSpriteImage",
    u"IsHitSprite",
    u"GetSpriteAtPoint",
    u"GetFocus",
    u"SetFocus",
    u"KillFocus",
    u"MoveFocus",
    u"SetCapture",
    u"ReleaseCapture",
    u"GetVertScrollPos",
    u"SetVertScrollPos",
    u"GetVertScrollRange",
    u"SetVertScrollRange",
    u"GetHorzScrollPos",
    u"SetHorzScrollPos",
    u"GetHorzScrollRange",
    u"SetHorzScrollRange",
    u"IsButtonChecked",
    u"CheckButton",
    u"GetButtonViewStyle",
    u"SendCommand",
    u"ModifyAnimationFlags",
    u"BeginAnimation",
    u"EndAnimation",
    u"IsDuringAnimation",
    u"SetAlphaImage",
    u"GetBlendDegree",
    u"SetBlendDegree",
    u"SetBlendingEnvelope",
    u"SetBezierCurve",
    u"BeginActivation",
    u"FlushActivation",
    u"CancelActivation",
    u"IsActivation",
    u"AttachToneFilter",
    nullptr,
};
// The extra entry is the closing null: 75 names and 1 end mark. The check catches a missing or
// surplus name but not two names swapped, which would call each other's handlers.
static_assert(sizeof kSpriteMemberNames / sizeof kSpriteMemberNames[0] == VQSSprite::kMemberCount + 1);

}  // namespace

// Searches the Sprite's own names before the Resource's, so an own name hides an equal one of the
// base. An own index is moved behind the base numbers: "CreateSprite" is entry 2 and becomes 21 +
// 2 = 23.
TZKError VQSSprite::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                           const char16_t* name) {
    std::int32_t own = -1;
    // The comma drops the lookup's return value. Only the index decides, and it starts at -1 so
    // that a miss stays below 0.
    if (FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersSprite), &own, name, nullptr), own >= 0) {
        *number =
            JoinMemberNumber(VQSMemberOrder::kBaseFirst, true, own, kMemberCount, VQSResource::kMemberCount);
        return nullptr;
    }
    // With the base first, the Resource's numbers 0 to 20 are also the Sprite's, so the number it
    // writes needs no shift.
    if (VQSResource::GetMemberFunctionIndex(context, number, name) == nullptr) return nullptr;
    *number = -1;
    // Replaces the Resource's error text, so the message speaks of the Sprite, and the number is
    // -1 whatever the failed lookup left in it.
    return kSpriteUnknownMember;
}

// Undoes the joining of GetMemberFunctionIndex and runs the member. Number 54 is not one of the
// Resource's 21, so it becomes own entry 54 - 21 = 33, MemberGetSpriteID.
TZKError VQSSprite::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                       VQSElementArray* arguments) {
    const VQSMemberRoute route =
        RouteMemberNumber(VQSMemberOrder::kBaseFirst, number, kMemberCount, VQSResource::kMemberCount);
    // The class name in the call keeps it from being virtual. A plain call would enter the most
    // derived override again with a number already cut down to the Resource's range.
    if (route.target == VQSMemberRoute::kBase)
        return VQSResource::CallMemberFunction(context, route.number, arguments);
    // Has to keep the order of kSpriteMemberNames line by line. The table stands inside the member
    // function because the handlers are private and could not be named at namespace scope.
    static constexpr VQSMemberHandler<VQSSprite, VQSContext> kHandlers[] = {
        &VQSSprite::MemberGetInfo,
        &VQSSprite::MemberAttachImage,
        &VQSSprite::MemberCreateSprite,
        &VQSSprite::MemberSetBackColor,
        &VQSSprite::MemberEnableDynamicMode,
        &VQSSprite::MemberCreateZBuffer,
        &VQSSprite::MemberDeleteZBuffer,
        &VQSSprite::MemberGetScreenPosition,
        &VQSSprite::MemberSetScreenPosition,
        &VQSSprite::MemberGetDrawFunctionFlags,
        &VQSSprite::MemberSetDrawFunctionFlags,
        &VQSSprite::MemberGetRenderFunctionFlags,
        &VQSSprite::MemberSetRenderFunctionFlags,
        &VQSSprite::MemberGetParent,
        &VQSSprite::MemberIsVisible,
        &VQSSprite::MemberSetVisible,
        &VQSSprite::MemberGetRectangle,
        &VQSSprite::MemberMovePosition,
        &VQSSprite::MemberGetPosition,
        &VQSSprite::MemberGetTransparency,
        &VQSSprite::MemberSetTransparency,
        &VQSSprite::MemberGetParameter,
        &VQSSprite::MemberSetParameter,
        &VQSSprite::MemberUpdateRect,
        &VQSSprite::MemberRefresh,
        &VQSSprite::MemberGetPriority,
        &VQSSprite::MemberChangePriority,
        &VQSSprite::MemberAddSprite,
        &VQSSprite::MemberDetachSprite,
        &VQSSprite::MemberDetachAllSprite,
        &VQSSprite::MemberDrawImage,
        &VQSSprite::MemberFillRect,
        &VQSSprite::MemberDrawText,
        &VQSSprite::MemberGetSpriteID,
        &VQSSprite::MemberSetSpriteID,
        &VQSSprite::MemberEnable,
        &VQSSprite::MemberIsEnabled,
        &VQSSprite::MemberGetSpriteText,
        &VQSSprite::MemberSetSpriteText,
        &VQSSprite::MemberSetSpriteFontFace,
        &VQSSprite::MemberSetSpriteImage,
        &VQSSprite::MemberIsHitSprite,
        &VQSSprite::MemberGetSpriteAtPoint,
        &VQSSprite::MemberGetFocus,
        &VQSSprite::MemberSetFocus,
        &VQSSprite::MemberKillFocus,
        &VQSSprite::MemberMoveFocus,
        &VQSSprite::MemberSetCapture,
        &VQSSprite::MemberReleaseCapture,
        &VQSSprite::MemberGetVertScrollPos,
        &VQSSprite::MemberSetVertScrollPos,
        &VQSSprite::MemberGetVertScrollRange,
        &VQSSprite::MemberSetVertScrollRange,
        &VQSSprite::MemberGetHorzScrollPos,
        &VQSSprite::MemberSetHorzScrollPos,
        &VQSSprite::MemberGetHorzScrollRange,
        &VQSSprite::MemberSetHorzScrollRange,
        &VQSSprite::MemberIsButtonChecked,
        &VQSSprite::MemberCheckButton,
        &VQSSprite::MemberGetButtonViewStyle,
        &VQSSprite::MemberSendCommand,
        &VQSSprite::MemberModifyAnimationFlags,
        &VQSSprite::MemberBeginAnimation,
        &VQSSprite::MemberEndAnimation,
        &VQSSprite::MemberIsDuringAnimation,
        &VQSSprite::MemberSetAlphaImage,
        &VQSSprite::MemberGetBlendDegree,
        &VQSSprite::MemberSetBlendDegree,
        &VQSSprite::MemberSetBlendingEnvelope,
        &VQSSprite::MemberSetBezierCurve,
        &VQSSprite::MemberBeginActivation,
        &VQSSprite::MemberFlushActivation,
        &VQSSprite::MemberCancelActivation,
        &VQSSprite::MemberIsActivation,
        &VQSSprite::MemberAttachToneFilter,
    };
    // Together with the check on the name table, this ties both tables to kMemberCount, so a
    // member added to just one of them does not compile.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    // Has to come before the table call, since an invalid route carries no usable own number.
    if (route.target == VQSMemberRoute::kInvalid) return kSpriteUnknownMember;
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), route.number, arguments,
                             kSpriteUnknownMember);
}

// Looks in the derived class's table first, whichever order the numbers have, so a derived name
// hides the Sprite's. For a class with 10 members of its own, base first gives its entry 0 the
// number 96, while own first moves the Sprite's GetInfo from 21 to 31.
TZKError VQSSprite::FindJoinedMember(VQSValueServices* context, std::int32_t* number, const char16_t* name,
                                     VQSMemberOrder order, const VQSStrTagArray* ownTable,
                                     std::int32_t ownCount, TZKError unknownText) {
    std::int32_t own = -1;
    if (FindMemberFunction(ownTable, &own, name, nullptr), own >= 0) {
        *number = JoinMemberNumber(order, true, own, ownCount, kMemberTotal);
        return nullptr;
    }
    std::int32_t base = -1;
    // Named with the class so that the call is not virtual, as a derived override that uses this
    // function would otherwise be entered again without end. The number that comes back already
    // covers the Resource and the Sprite, hence kMemberTotal as the base count.
    if (VQSSprite::GetMemberFunctionIndex(context, &base, name) == nullptr) {
        *number = JoinMemberNumber(order, false, base, ownCount, kMemberTotal);
        return nullptr;
    }
    *number = -1;
    // The Sprite's own error text is dropped here in favour of the caller's.
    return unknownText;
}

// Stores the names under kQSMembersSprite, the same key GetMemberFunctionIndex looks them up with,
// and gives the factory a function that makes an empty Sprite and does not use the context.
void RegisterSpriteClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersSprite, kSpriteMemberNames);
    RegisterBuiltinClass(u"Sprite", [](VQSContext*) -> VQSObject* { return new VQSSprite; });
}
