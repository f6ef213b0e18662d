// The MessageSprite's members: their names after the Sprite's, argument checks, the sprite lock
// and results; and the class's registration.
#include <limits>

#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/message/qs_message_sprite.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/sprite/sprite_structures.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// A name's place here decides its member number after the Sprite's: CreateMessage is 96,
// ClearMessage 99 and GetCharacterCount 109. The order must match kHandlers in CallMemberFunction,
// or a script's call would reach another member. The null ends the list.
const char16_t* const kMessageSpriteMemberNames[] = {
    u"CreateMessage",      u"OutputMessage",     u"FlushMessage",
    u"ClearMessage",       u"IsMessagePending",  u"AttachMessageStyle",
    u"SetDefaultMsgSpeed", u"SetMessageEffect",  u"SetShadowTransparency",
    u"SetFontBordering",   u"SetFontStyle",      u"GetCursorPos",
    u"MoveCursorPos",      u"GetCharacterCount", nullptr,
};
// One more than the member count, for the closing null: 14 names make 15 entries.
static_assert(sizeof kMessageSpriteMemberNames / sizeof kMessageSpriteMemberNames[0] ==
              VQSMessageSprite::kMemberCount + 1);

// Used for a lookup by name; the next text is used for a call by number.
constexpr char kUnknownMemberName[] =
    "MessageSprite 型の定義されていないメンバ関数を呼び出そうとしています。";
constexpr char kUnknownMemberNumber[] =
    "MessageSprite 型の定義されていないメンバ関数を呼び出そうとしました。";
constexpr char kNoResourceManager[] = "引数に ResourceManager オブジェクトが指定されていません。";

// Marks the members of a Rect that the script left out.
constexpr std::int32_t kMissing = std::numeric_limits<std::int32_t>::min();

// Only the marker is replaced, so a 0 or a negative edge given by the script is kept.
std::int32_t OrDefault(std::int32_t value, std::int32_t defaultValue) {
    return value == kMissing ? defaultValue : value;
}

}  // namespace

// The Sprite's members are numbered first, so this class's names are joined on behind them and the
// inherited numbers stay the same.
TZKError VQSMessageSprite::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                                  const char16_t* name) {
    return FindJoinedMember(context, number, name, VQSMemberOrder::kBaseFirst,
                            VQurelloScript::GetMemberTable(kQSMembersMessageSprite), kMemberCount,
                            kUnknownMemberName);
}

TZKError VQSMessageSprite::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                              VQSElementArray* arguments) {
    // Indexed by the member number less the Sprite's count, in the order of
    // kMessageSpriteMemberNames.
    static constexpr VQSMemberHandler<VQSMessageSprite, VQSContext> kHandlers[] = {
        &VQSMessageSprite::MemberCreateMessage,         &VQSMessageSprite::MemberOutputMessage,
        &VQSMessageSprite::MemberFlushMessage,          &VQSMessageSprite::MemberClearMessage,
        &VQSMessageSprite::MemberIsMessagePending,      &VQSMessageSprite::MemberAttachMessageStyle,
        &VQSMessageSprite::MemberSetDefaultMsgSpeed,    &VQSMessageSprite::MemberSetMessageEffect,
        &VQSMessageSprite::MemberSetShadowTransparency, &VQSMessageSprite::MemberSetFontBordering,
        &VQSMessageSprite::MemberSetFontStyle,          &VQSMessageSprite::MemberGetCursorPos,
        &VQSMessageSprite::MemberMoveCursorPos,         &VQSMessageSprite::MemberGetCharacterCount,
    };
    // Checks the count only; a swapped pair of handlers would still compile.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallJoinedMember(this, kHandlers, VQSMemberOrder::kBaseFirst, context, number, arguments,
                            kUnknownMemberNumber);
}

// Takes width, height, an optional Rect and an optional clip flag, numbered from 1. All of them
// are read before anything changes, so a bad argument leaves the present message alone.
TZKError VQSMessageSprite::MemberCreateMessage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 4)) return error;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t clip = 0;
    if (TZKError error = VQSContext::GetArgInteger(&width, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&height, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&clip, arguments, 4, 0)) return error;
    ImageRect area{};
    // When no Rect is found the pointer stays null, and CreateMessageArea then chooses its own
    // area.
    const auto* rect = TZKDynamicCast<VQSHash>(VQSContext::GetArgObject(arguments, 3, u"Rect"), "VQSHash");
    if (rect != nullptr) {
        // Each edge left out falls back to the surface's own: for 640 by 480 with only left = 20
        // the area is 20, 0, 639, 479. The bottom counts only with clipping, since
        // CreateMessageArea replaces it otherwise.
        const ImageRect given = ReadRectStructure(*rect, kMissing);
        area = {OrDefault(given.left, 0), OrDefault(given.top, 0), OrDefault(given.right, width - 1),
                OrDefault(given.bottom, height - 1)};
    }
    // Taken once the arguments are read and held to the end of the function, so the surface and
    // the characters are replaced and the result is pushed under one lock. The other members that
    // take it follow the same order.
    VQSSpriteLockScope lock;
    return PushIntegerMemberResult(
        context, CreateMessageArea(width, height, rect != nullptr ? &area : nullptr, clip != 0));
}

TZKError VQSMessageSprite::MemberOutputMessage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString text;
    if (TZKError error = VQSContext::GetArgString(&text, arguments, 1, u"")) return error;
    VQSSpriteLockScope lock;
    // The script gets the number of characters consumed, which it can compare with the length of
    // its text.
    return PushIntegerMemberResult(context, ParseMessage(text));
}

TZKError VQSMessageSprite::MemberFlushMessage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    // Ends the fade for all pending characters at once and scrolls as far as needed; the result is
    // 0.
    return PushIntegerMemberResult(context, FlushCharacters());
}

TZKError VQSMessageSprite::MemberClearMessage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    return PushIntegerMemberResult(context, ClearCharacters());
}

TZKError VQSMessageSprite::MemberIsMessagePending(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // True is -1, with all bits set, so that a bitwise NOT of it gives 0.
    return PushIntegerMemberResult(context, m_message.IsPending() ? -1 : 0);
}

TZKError VQSMessageSprite::MemberAttachMessageStyle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    auto* manager = TZKDynamicCast<VQSResourceManager>(
        VQSContext::GetArgObject(arguments, 1, u"ResourceManager"), "VQSResourceManager");
    // A wrong object is an error that the script's call reports, while a style name that is not
    // found is an ordinary result of 1.
    if (manager == nullptr) return kNoResourceManager;
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 2, u"")) return error;
    VQSSpriteLockScope lock;
    return PushIntegerMemberResult(context, AttachMessageStyle(manager, name, context));
}

TZKError VQSMessageSprite::MemberSetDefaultMsgSpeed(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 3)) return error;
    std::int32_t delay = 0;
    std::int32_t duration = 0;
    // 256 is the neutral ratio: without the third argument the delay is used as given, while a
    // delay of 30 with 512 becomes 60.
    std::int32_t ratio = 256;
    if (TZKError error = VQSContext::GetArgInteger(&delay, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&duration, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&ratio, arguments, 3, 256)) return error;
    VQSSpriteLockScope lock;
    m_message.SetDefaultSpeed(delay, duration, ratio);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMessageSprite::MemberSetMessageEffect(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 5)) return error;
    // Filled apart from the message's own effect, so an argument error halfway through leaves the
    // current one in force.
    VMessageEffect effect;
    // In the order of the script's arguments. Each value is also its own default, so arguments
    // left out keep what a new VMessageEffect holds, and a call with none puts the whole effect
    // back to that. For example, 0 and -20 set only the offsets: characters start 20 pixels above
    // their place and drop into it.
    double* const values[] = {&effect.dx, &effect.dy, &effect.zoomX, &effect.zoomY, &effect.rotation};
    for (std::int32_t i = 0; i < 5; ++i) {
        if (TZKError error = VQSContext::GetArgReal(values[i], arguments, i + 1, *values[i])) return error;
    }
    VQSSpriteLockScope lock;
    m_message.SetEffect(effect);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMessageSprite::MemberSetShadowTransparency(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // A call without an argument therefore applies kStyleInvisible to the shadow.
    std::int32_t transparency = kStyleInvisible;
    if (TZKError error = VQSContext::GetArgInteger(&transparency, arguments, 1, kStyleInvisible))
        return error;
    VQSSpriteLockScope lock;
    m_message.SetShadowTransparency(transparency);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMessageSprite::MemberSetFontBordering(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    std::int32_t flag = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    VQSSpriteLockScope lock;
    // Any value but 0 turns bordering on; a call without an argument turns it off.
    m_message.SetBordering(flag != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMessageSprite::MemberSetFontStyle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 1, u"")) return error;
    VQSSpriteLockScope lock;
    // The result is SetFontStyle's own answer, passed on to the script unchanged.
    return PushIntegerMemberResult(context, m_message.SetFontStyle(name));
}

TZKError VQSMessageSprite::MemberGetCursorPos(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The script receives a new Point made from the present cursor; to move the cursor it has to
    // call MoveCursorPos.
    return PushMemberValue(context, NewPointStructure(m_message.GetCursor()));
}

TZKError VQSMessageSprite::MemberMoveCursorPos(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Both coordinates are read before the cursor moves, so a bad second argument does not leave
    // it half moved.
    if (TZKError error = VQSContext::GetArgInteger(&x, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&y, arguments, 2, 0)) return error;
    m_message.MoveCursor(x, y);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMessageSprite::MemberGetCharacterCount(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Counts the characters still held, pending ones included. Those that ScrollUp has deleted
    // above the top no longer count, so the number can fall while a long message scrolls.
    return PushIntegerMemberResult(context, m_message.GetCharacterCount());
}

void RegisterMessageSpriteClass() {
    // Registered under the same table key that GetMemberFunctionIndex looks up, so the names must
    // be in place before a script's member can be found.
    VQurelloScript::RegisterMemberNames(kQSMembersMessageSprite, kMessageSpriteMemberNames);
    // A new object has no surface or style yet; the script supplies them with CreateMessage and
    // AttachMessageStyle.
    RegisterBuiltinClass(u"MessageSprite", [](VQSContext*) -> VQSObject* { return new VQSMessageSprite; });
}
