// The MovieSprite's members (numbered before the Sprite's), their argument checks and the
// registration of the class.
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/movie/qs_movie_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"

namespace {

// Makes the movie operations callable from scripts by name and number. A name is looked up in the
// table that registration hands to the run time, the number found picks a handler, and the handler
// checks its arguments, calls the movie operation and pushes an integer result. Argument errors
// come back as a TZKError, while a movie that fails to open or play reports it through the pushed
// integer. Registration has to come first, since the lookup reads the table stored under the same
// kQSMembersMovieSprite key.
constexpr const char* kUnknownMember = "定義されていない MovieSprite 型のメンバ関数を呼び出しています。";

// A name's place here decides its number, so the order must match kHandlers in CallMemberFunction:
// PlayMovie is third in both.
const char16_t* const kMovieSpriteMemberNames[] = {
    u"OpenMovie", u"CloseMovie",      u"PlayMovie",     u"StopMovie",    u"IsMoviePlaying",
    u"SeekFrame", u"GetCurrentFrame", u"GetTotalFrame", u"GetTotalTime", nullptr,
};
// Nine names and the closing nullptr make ten entries. This catches a missing name, but not two
// names in the wrong order.
static_assert(sizeof kMovieSpriteMemberNames / sizeof kMovieSpriteMemberNames[0] ==
              VQSMovieSprite::kMemberCount + 1);

}  // namespace

TZKError VQSMovieSprite::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                                const char16_t* name) {
    // The kOwnFirst order must be the one CallMemberFunction uses, or a number found here would
    // run a different member there.
    return FindJoinedMember(context, number, name, VQSMemberOrder::kOwnFirst,
                            VQurelloScript::GetMemberTable(kQSMembersMovieSprite), kMemberCount,
                            kUnknownMember);
}

TZKError VQSMovieSprite::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                            VQSElementArray* arguments) {
    static constexpr VQSMemberHandler<VQSMovieSprite, VQSContext> kHandlers[] = {
        &VQSMovieSprite::MemberOpenMovie,       &VQSMovieSprite::MemberCloseMovie,
        &VQSMovieSprite::MemberPlayMovie,       &VQSMovieSprite::MemberStopMovie,
        &VQSMovieSprite::MemberIsMoviePlaying,  &VQSMovieSprite::MemberSeekFrame,
        &VQSMovieSprite::MemberGetCurrentFrame, &VQSMovieSprite::MemberGetTotalFrame,
        &VQSMovieSprite::MemberGetTotalTime,
    };
    // A new member needs a name, a handler at the same place and a higher kMemberCount; with the
    // own members first, it also shifts the numbers of the Sprite's members.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallJoinedMember(this, kHandlers, VQSMemberOrder::kOwnFirst, context, number, arguments,
                            kUnknownMember);
}

TZKError VQSMovieSprite::MemberOpenMovie(VQSContext* context, VQSElementArray* arguments) {
    VWideString path;
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    // A file that does not open is no script error: the script receives 1, or the player's error
    // code, and has to test it. Any movie open before is closed even then.
    return PushIntegerMemberResult(context, OpenMovie(path.GetText(), context));
}

TZKError VQSMovieSprite::MemberCloseMovie(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Runs without asking whether a movie is open, and also releases the sprite's resource, so the
    // result is 0 in either case.
    CloseMovie();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMovieSprite::MemberPlayMovie(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t flags = 0;
    std::int32_t group = -1;
    if (TZKError error = CheckMemberArguments(arguments, 0, 2)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 1, 0)) return error;
    // The default of -1 is no sound group, so PlayMovie keeps the group set earlier. PlayMovie(2,
    // 1) loops the movie and moves its sound to group 1.
    if (TZKError error = VQSContext::GetArgInteger(&group, arguments, 2, -1)) return error;
    return PushIntegerMemberResult(context, PlayMovie(static_cast<std::uint32_t>(flags), group));
}

TZKError VQSMovieSprite::MemberStopMovie(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    StopMovie();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSMovieSprite::MemberIsMoviePlaying(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Save makes this same query before it reads the state, so that a play which ended by itself
    // counts as stopped.
    return PushIntegerMemberResult(context, IsMoviePlaying() ? kQSTrue : kQSFalse);
}

TZKError VQSMovieSprite::MemberSeekFrame(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t frame = 0;
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // Without an argument the movie goes back to frame 0. A seek stops a running play and does not
    // resume it.
    if (TZKError error = VQSContext::GetArgInteger(&frame, arguments, 1, 0)) return error;
    return PushIntegerMemberResult(context, SeekFrame(frame));
}

TZKError VQSMovieSprite::MemberGetCurrentFrame(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, movie_.GetCurrentFrame());
}

TZKError VQSMovieSprite::MemberGetTotalFrame(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, movie_.GetTotalFrame());
}

TZKError VQSMovieSprite::MemberGetTotalTime(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, movie_.GetTotalTime());
}

void RegisterMovieSpriteClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersMovieSprite, kMovieSpriteMemberNames);
    // The new sprite starts closed, with both volumes at 1.0 and no sound group, just like one
    // made by Duplicate.
    RegisterBuiltinClass(u"MovieSprite", [](VQSContext*) -> VQSObject* { return new VQSMovieSprite; });
}
