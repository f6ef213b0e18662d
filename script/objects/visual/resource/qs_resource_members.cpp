// The script members of Resource: argument checks, the call of the Resource's operation, and the
// result pushed for the script.
#include <vector>

#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Texts a member returns as its TZKError. A null TZKError means success throughout, which is why
// the calls below are tested with "if (TZKError error = ...)". A failed load or play is not
// reported this way: it reaches the script as a nonzero Integer result.
constexpr const char* kNotStringArgument = "文字列型引数に不正な型のオブジェクトが渡されました。";
constexpr const char* kWrongArgumentType = "引数の型が不正です。";
constexpr const char* kNoArgument = "引数が指定されていません。";
constexpr const char* kBadArrayElement = "Array 型の引数の要素が不正です。";
constexpr const char* kUnknownMember = "Resource 型の定義されていないメンバ関数を呼び出そうとしています。";

// Must stay in the same order as kHandlers in CallMemberFunction, since the two tables are matched
// by position: LoadImage is 0 in both and IsPendingEnvelope is 20. A new member needs an entry at
// the same place in each.
const char16_t* const kResourceMemberNames[] = {
    u"LoadImage",
    u"LoadSound",
    u"LoadMidi",
    u"Release",
    u"AttachSound",
    u"Play",
    u"PlayFrom",
    u"SetRewindingPortion",
    u"Stop",
    u"Pause",
    u"Restart",
    u"GetVolume",
    u"SetVolume",
    u"GetTotalVolume",
    u"SetTotalVolume",
    u"IsPlaying",
    u"GetPlayingPosition",
    u"GetInfo",
    u"SetVolumeEnvelope",
    u"CancelVolumeEnvelope",
    u"IsPendingEnvelope",
    nullptr,
};
// The extra one is the closing nullptr: 21 names make 22 entries. This catches a missing name, but
// not two names that have changed places.
static_assert(sizeof kResourceMemberNames / sizeof kResourceMemberNames[0] == VQSResource::kMemberCount + 1);

// Takes the outcome of an allocation as it is, so that callers can pass a new value without
// testing it: null becomes the out-of-memory error and nothing is pushed.
TZKError PushValue(VQSContext* context, VQSObject* value) {
    if (value == nullptr) return kNoMemoryText;
    context->PushObject(value);
    return nullptr;
}

// The first argument as a path or as the current file of a File; exactly one of them is set on
// success.
struct SourceArgument {
    // Holds the argument only while file is null; the callers choose the loader by testing file,
    // not by testing this for emptiness.
    VWideString path;
    TZKFileObject* file = nullptr;
};

// Tries the argument as a File first and reads it as a string only when it is none, so a loader
// member accepts either form in the same position.
TZKError ReadSourceArgument(VQSElementArray* arguments, SourceArgument* source) {
    if (VQSObject* value = VQSContext::GetArgObject(arguments, 1, u"File")) {
        // A File without a current file ends in an error here. It does not fall through to the
        // string reading below.
        source->file = VQSFileCast(value) != nullptr ? VQSFileCast(value)->GetCurrentFile() : nullptr;
        return source->file != nullptr ? nullptr : kNotStringArgument;
    }
    return VQSContext::GetArgString(&source->path, arguments, 1, nullptr);
}

// Returns the script's own Real rather than its number, because GetVolume writes its results into
// the arguments. Null for an argument that is not a Real.
VQSReal* RealArgument(VQSElementArray* arguments, std::int32_t index) {
    VQSObject* value = VQSContext::GetArgObject(arguments, index, u"Real");
    return value != nullptr ? TZKDynamicCast<VQSReal>(value, "VQSReal") : nullptr;
}

}  // namespace

// Searches the table that RegisterResourceClass filled under kQSMembersResource, so the class must
// be registered first. The number found is the one CallMemberFunction later takes.
TZKError VQSResource::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersResource), number, name,
                              kUnknownMember);
}

TZKError VQSResource::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                         VQSElementArray* arguments) {
    // Indexed by member number, in the order of kResourceMemberNames. A handler out of place would
    // run under another member's name with no error from the compiler, as all have the same type.
    static constexpr VQSMemberHandler<VQSResource, VQSContext> kHandlers[] = {
        &VQSResource::MemberLoadImage,
        &VQSResource::MemberLoadSound,
        &VQSResource::MemberLoadMidi,
        &VQSResource::MemberRelease,
        &VQSResource::MemberAttachSound,
        &VQSResource::MemberPlay,
        &VQSResource::MemberPlayFrom,
        &VQSResource::MemberSetRewindingPortion,
        &VQSResource::MemberStop,
        &VQSResource::MemberPause,
        &VQSResource::MemberRestart,
        &VQSResource::MemberGetVolume,
        &VQSResource::MemberSetVolume,
        &VQSResource::MemberGetTotalVolume,
        &VQSResource::MemberSetTotalVolume,
        &VQSResource::MemberIsPlaying,
        &VQSResource::MemberGetPlayingPosition,
        &VQSResource::MemberGetInfo,
        &VQSResource::MemberSetVolumeEnvelope,
        &VQSResource::MemberCancelVolumeEnvelope,
        &VQSResource::MemberIsPendingEnvelope,
    };
    // Ties the handlers to the same kMemberCount as the names, so a member added to one table
    // alone does not compile.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments, kUnknownMember);
}

// Wrong arguments stop with an error, while the loader's own code is pushed as the result, so a
// script can test for an image that did not load. Only the path form needs the context, as a File
// brings its file already open.
TZKError VQSResource::MemberLoadImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    SourceArgument source;
    if (TZKError error = ReadSourceArgument(arguments, &source)) return error;
    if (source.file == nullptr)
        return PushIntegerMemberResult(context, LoadImageFile(source.path.GetText(), context));
    return PushIntegerMemberResult(context, LoadImageFromFile(source.file));
}

TZKError VQSResource::MemberLoadSound(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    SourceArgument source;
    // Stays -1 when the script gives no threshold, the same value Load starts from when it reads a
    // saved record.
    std::int32_t threshold = -1;
    if (TZKError error = ReadSourceArgument(arguments, &source)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&threshold, arguments, 2, -1)) return error;
    if (source.file == nullptr)
        return PushIntegerMemberResult(context, LoadSoundFile(source.path.GetText(), threshold, context));
    return PushIntegerMemberResult(context, LoadSoundFromFile(source.file, threshold));
}

TZKError VQSResource::MemberLoadMidi(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    SourceArgument source;
    if (TZKError error = ReadSourceArgument(arguments, &source)) return error;
    if (source.file == nullptr)
        return PushIntegerMemberResult(context, LoadMidiFile(source.path.GetText(), context));
    return PushIntegerMemberResult(context, LoadMidiFromFile(source.file));
}

// ReleaseResource reports nothing, so the result is 0 even when the Resource held nothing.
TZKError VQSResource::MemberRelease(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    ReleaseResource();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSResource::MemberAttachSound(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* value = VQSContext::GetArgObject(arguments, 1, u"Resource");
    VQSResource* other = TZKDynamicCast<VQSResource>(value, "VQSResource");
    // Something other than a Resource gives the result 1 instead of an error, so the script goes
    // on running.
    if (other == nullptr) return PushIntegerMemberResult(context, 1);
    // AttachSoundSource answers with a TZKError; ResourceResultCode turns it into the Integer the
    // script expects.
    return PushIntegerMemberResult(context, ResourceResultCode(AttachSoundSource(other)));
}

// Both arguments may be left out: the loop point is then -1 and the group 0, the same values
// PlayFrom falls back to for them.
TZKError VQSResource::MemberPlay(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 2)) return error;
    std::int32_t loopPoint = -1;
    std::int32_t group = 0;
    if (TZKError error = VQSContext::GetArgInteger(&loopPoint, arguments, 1, -1)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&group, arguments, 2, 0)) return error;
    return PushIntegerMemberResult(context, ResourceResultCode(StartPlaying(loopPoint, group)));
}

TZKError VQSResource::MemberPlayFrom(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 5)) return error;
    // Defaults in argument order: start, end, loop, loop point, group. PlayFrom(1000) therefore
    // plays from 1000 with end -1, no loop, loop point -1 and group 0.
    std::int32_t values[5] = {0, -1, 0, -1, 0};
    for (std::int32_t i = 0; i < 5; ++i) {
        // Each slot is both the fallback and the target, so an omitted argument keeps its default.
        // Arguments count from 1, hence i + 1.
        if (TZKError error = VQSContext::GetArgInteger(&values[i], arguments, i + 1, values[i])) return error;
    }
    return PushIntegerMemberResult(context, ResourceResultCode(StartPlayingFrom(
                                                values[0], values[1], values[2] != 0, values[3], values[4])));
}

TZKError VQSResource::MemberSetRewindingPortion(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 3)) return error;
    // Range start, range end and a flag, of which any nonzero value counts as true.
    // SetRewindingRange already returns an Integer code, so its result is pushed without
    // ResourceResultCode.
    std::int32_t values[3] = {-1, -1, 0};
    for (std::int32_t i = 0; i < 3; ++i) {
        if (TZKError error = VQSContext::GetArgInteger(&values[i], arguments, i + 1, values[i])) return error;
    }
    return PushIntegerMemberResult(context, SetRewindingRange(values[0], values[1], values[2] != 0));
}

TZKError VQSResource::MemberStop(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The envelope goes first: this waits for its thread to end, so no further point is applied
    // while or after the sound stops. The volume stays at the last point applied, as only
    // FinishVolumeEnvelope moves it to the curve's end.
    StopVolumeEnvelope();
    return PushIntegerMemberResult(context, StopPlaying());
}

TZKError VQSResource::MemberPause(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, ResourceResultCode(PausePlaying()));
}

TZKError VQSResource::MemberRestart(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, ResourceResultCode(RestartPlaying()));
}

// The two arguments are outputs: the script passes Reals, and their values are replaced by the
// current channel volumes.
TZKError VQSResource::MemberGetVolume(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VQSReal* left = RealArgument(arguments, 1);
    VQSReal* right = RealArgument(arguments, 2);
    // Both are checked before either is written, so a wrong second argument leaves the first one
    // unchanged.
    if (left == nullptr || right == nullptr) return kWrongArgumentType;
    float leftVolume = 0.0f;
    float rightVolume = 0.0f;
    GetChannelVolume(&leftVolume, &rightVolume);
    left->SetValue(leftVolume);
    right->SetValue(rightVolume);
    return PushIntegerMemberResult(context, 0);
}

// Goes through the same SetChannelVolume that the envelope's thread calls for its points, so while
// an envelope runs its next point replaces the volume set here.
TZKError VQSResource::MemberSetVolume(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    double left = 0.0;
    double right = 0.0;
    if (TZKError error = VQSContext::GetArgReal(&left, arguments, 1, 0.0)) return error;
    if (TZKError error = VQSContext::GetArgReal(&right, arguments, 2, 0.0)) return error;
    return PushIntegerMemberResult(context,
                                   SetChannelVolume(static_cast<float>(left), static_cast<float>(right)));
}

// The volume belongs to the group and not to this Resource: any Resource can be asked for any
// group. It is pushed as a Real, where most members push an Integer.
TZKError VQSResource::MemberGetTotalVolume(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t group = 0;
    if (TZKError error = VQSContext::GetArgInteger(&group, arguments, 1, 0)) return error;
    return PushValue(context, context->NewRealValue(GetGroupVolume(group)));
}

// Sets the volume of a whole group, whichever Resource the member is called on, and pushes the
// code SetGroupVolume returns.
TZKError VQSResource::MemberSetTotalVolume(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t group = 0;
    double volume = 0.0;
    if (TZKError error = VQSContext::GetArgInteger(&group, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgReal(&volume, arguments, 2, 0.0)) return error;
    return PushIntegerMemberResult(context, SetGroupVolume(group, static_cast<float>(volume)));
}

TZKError VQSResource::MemberIsPlaying(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, IsSoundPlaying() ? kQSTrue : kQSFalse);
}

TZKError VQSResource::MemberGetPlayingPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, static_cast<std::int32_t>(GetPlayPosition()));
}

// MakeInfo builds a new structure at each call, a snapshot that does not follow later changes. Its
// null result becomes the out-of-memory error in PushValue.
TZKError VQSResource::MemberGetInfo(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushValue(context, MakeInfo());
}

// Turns an Array of Hashes into curve points. The Array is read in full before StartVolumeEnvelope
// is called, so a bad element leaves an envelope that is already running untouched.
TZKError VQSResource::MemberSetVolumeEnvelope(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VQSArray* array = VQSArrayCast(VQSContext::GetArgObject(arguments, 1, u"Array"));
    if (array == nullptr) return kNoArgument;
    std::int32_t duration = 0;
    if (TZKError error = VQSContext::GetArgInteger(&duration, arguments, 2, 0)) return error;
    const VQSElementArray& elements = array->GetElements();
    std::vector<VFloatPoint> points;
    points.reserve(static_cast<std::size_t>(elements.GetCount()));
    for (std::int32_t i = 0; i < elements.GetCount(); ++i) {
        auto* point = TZKDynamicCast<VQSHash>(GetRealObject(elements.GetAt(i)), "VQSHash");
        if (point == nullptr) return kBadArrayElement;
        // A coordinate the Hash lacks counts as 1.0, full volume: a Hash with only x = 0.5 gives
        // the point (0.5, 1.0).
        points.push_back(
            {static_cast<float>(point->GetReal(u"x", 1.0)), static_cast<float>(point->GetReal(u"y", 1.0))});
    }
    // The vector may end with this call, as StartVolumeEnvelope copies the points for its thread.
    // Too few points, an empty Array included, give the result 1; a duration of 0 or less sets the
    // fourth point at once.
    return PushIntegerMemberResult(
        context, StartVolumeEnvelope(points.data(), static_cast<std::int32_t>(points.size()), duration));
}

TZKError VQSResource::MemberCancelVolumeEnvelope(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Returns only after the thread has ended, and does nothing harmful when none runs. The
    // channels keep the volume of the last point applied.
    StopVolumeEnvelope();
    return PushIntegerMemberResult(context, 0);
}

// True already right after SetVolumeEnvelope returns, as the envelope is marked as running before
// its thread starts. One with no duration is applied at once and is never pending.
TZKError VQSResource::MemberIsPendingEnvelope(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, IsEnvelopeRunning() ? kQSTrue : kQSFalse);
}

void RegisterResourceClass() {
    // Registered under the key GetMemberFunctionIndex looks up. The table is passed without a
    // count, so its closing nullptr marks the end.
    VQurelloScript::RegisterMemberNames(kQSMembersResource, kResourceMemberNames);
    RegisterBuiltinClass(u"Resource", [](VQSContext*) -> VQSObject* { return new VQSResource; });
}
