// The script members of InputFilter: argument checks, the engine filter's operation, the result.
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/input/input_event_structure.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Returned as the member's error, in place of a pushed result, when an argument that must be a
// structure is something else.
constexpr const char* kNotStructure = "引数に構造体への参照が指定されていません。";

// Each name stands at the same position as its handler in CallMemberFunction, because a script
// call is resolved to a number first and dispatched by that number. A new member needs an entry in
// both lists at the same place. The closing null marks the end of the list.
const char16_t* const kInputFilterMemberNames[] = {
    u"LoadInputFilter",
    u"DeleteInputFilter",
    u"OpenFilter",
    u"CloseFilter",
    u"GetInputEvent",
    u"FlushInputQueue",
    u"GetCapturedJoyStick",
    u"GetStickPosition",
    u"IsJoyButtonPushing",
    u"GetJoyButtonPushed",
    u"FlushJoyButtonPushed",
    u"GetCursorPos",
    u"MoveCursorPos",
    u"AddFilter",
    u"RemoveFilter",
    u"GetFilter",
    nullptr,
};
// The extra one is the closing null: 16 names and the null make 17 entries. This catches a missing
// or surplus name, not two names in the wrong order.
static_assert(sizeof kInputFilterMemberNames / sizeof kInputFilterMemberNames[0] ==
              VQSInputFilter::kMemberCount + 1);

// Turns a failed allocation into the out-of-memory error, so handlers can pass a freshly made
// object straight in without testing it. A null return means success, as for the other TZKError
// functions here.
TZKError PushValue(VQSContext* context, VQSObject* value) {
    if (value == nullptr) return kNoMemoryText;
    context->PushObject(value);
    return nullptr;
}

// The value that stands for the Window: the argument when it is one, else the script's global
// "screen" when that is a Window; null for none.
VQSObject* FindWindowArgument(VQSContext* context, VQSElementArray* arguments, std::int32_t index) {
    // The test looks through references, but the argument itself is returned: OpenOnWindow links
    // its reference to the script's value, not to the Window behind it. An argument that is no
    // Window is not an error by itself; the search goes on to "screen".
    VQSObject* argument = arguments->GetAt(index);
    if (VQSWindowCast(VQSObject::GetRealObject(argument)) != nullptr) return argument;
    VQSExecutionImage* image = context->GetImage();
    VQSObject* screen = image != nullptr ? image->FindVariable(u"screen") : nullptr;
    return VQSWindowCast(VQSObject::GetRealObject(screen)) != nullptr ? screen : nullptr;
}

// The key, then the joystick (0 when not given), of the joystick queries.
TZKError ReadKeyAndJoystick(VQSElementArray* arguments, std::int32_t* key, std::int32_t* joystick) {
    // The key is required and the joystick optional. Both callers hand in variables set to 0 and
    // leave at once on an error, so a half-read pair is never used.
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    if (TZKError error = VQSContext::GetArgInteger(key, arguments, 1, 0)) return error;
    return VQSContext::GetArgInteger(joystick, arguments, 2, 0);
}

}  // namespace

// First half of a member call: the name is looked up in the table that RegisterInputFilterClass
// fills, and the number found is what CallMemberFunction later receives. An unknown name gives the
// error text.
TZKError VQSInputFilter::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number,
                                                const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersInputFilter), number, name,
                              "InputFilter の定義されていないメンバ関数を呼び出そうとしています。");
}

TZKError VQSInputFilter::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                            VQSElementArray* arguments) {
    // Indexed by member number, so the order has to follow kInputFilterMemberNames exactly; a
    // swapped pair would still compile and run the wrong member.
    static constexpr VQSMemberHandler<VQSInputFilter, VQSContext> kHandlers[] = {
        &VQSInputFilter::MemberLoadInputFilter,      &VQSInputFilter::MemberDeleteInputFilter,
        &VQSInputFilter::MemberOpenFilter,           &VQSInputFilter::MemberCloseFilter,
        &VQSInputFilter::MemberGetInputEvent,        &VQSInputFilter::MemberFlushInputQueue,
        &VQSInputFilter::MemberGetCapturedJoyStick,  &VQSInputFilter::MemberGetStickPosition,
        &VQSInputFilter::MemberIsJoyButtonPushing,   &VQSInputFilter::MemberGetJoyButtonPushed,
        &VQSInputFilter::MemberFlushJoyButtonPushed, &VQSInputFilter::MemberGetCursorPos,
        &VQSInputFilter::MemberMoveCursorPos,        &VQSInputFilter::MemberAddFilter,
        &VQSInputFilter::MemberRemoveFilter,         &VQSInputFilter::MemberGetFilter,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             "InputFilter の定義されていないメンバ関数を呼び出そうとしました。");
}

// A file that cannot be opened or holds no configuration is not a script error: the script gets 1
// as the result and the filter keeps its table. Only a bad argument list or path argument ends in
// an error. The calling context goes along as the opener of the file.
TZKError VQSInputFilter::MemberLoadInputFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString path;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    return PushIntegerMemberResult(context, ReadFilterConfig(path.GetText(), context));
}

TZKError VQSInputFilter::MemberDeleteInputFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    DeleteInputFilter();
    return PushIntegerMemberResult(context, 0);
}

// The Window is looked up before the mode is read, so with both at fault the script hears about
// the Window. Leaving the second argument out selects the global "screen".
TZKError VQSInputFilter::MemberOpenFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VQSObject* holder = FindWindowArgument(context, arguments, 2);
    if (holder == nullptr) return "Window オブジェクトが見つかりません。";
    std::int32_t mode = 0;
    // The script's mode is a flag and not an AttachMode value: 0 becomes kAttachGameWindow (1),
    // while anything else, such as 1 or 5, becomes kAttachInterface (2). Passing the number
    // through unchanged would bind the wrong way.
    if (TZKError error = VQSContext::GetArgInteger(&mode, arguments, 1, 0)) return error;
    // The binding's own answer does not reach the script.
    OpenOnWindow(holder, VQSWindowCast(GetRealObject(holder)),
                 mode != 0 ? kAttachInterface : kAttachGameWindow);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSInputFilter::MemberCloseFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // True also clears the Window's reference, so a closed filter no longer keeps that Window
    // alive.
    CloseFilter(true);
    return PushIntegerMemberResult(context, 0);
}

// Waits through WaitForEvent, which cuts long waits into slices and gives up once the context
// stops running. The result is 0 with an event and kInputFilterTimeout without one.
TZKError VQSInputFilter::MemberGetInputEvent(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    // Checked ahead of the wait, so that a call with nowhere to store an event does not wait for
    // one.
    VQSStructure* structure = GetStructureArgument(arguments, 1);
    if (structure == nullptr) return kNotStructure;
    std::int32_t timeout = 0;
    if (TZKError error = VQSContext::GetArgInteger(&timeout, arguments, 2, 0)) return error;
    VInputEvent event;
    // The time-out is taken as unsigned: -1 becomes 4294967295 milliseconds, roughly 49.7 days,
    // and so takes the sliced path, which still ends when the script is stopped.
    const int result = WaitForEvent(&event, static_cast<std::uint32_t>(timeout), context);
    // Without an event the script's structure keeps its earlier members, so scripts must test the
    // result before reading it.
    if (result == 0) WriteInputEventStructure(structure, event);
    return PushIntegerMemberResult(context, result);
}

TZKError VQSInputFilter::MemberFlushInputQueue(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t limit = 0;
    if (TZKError error = VQSContext::GetArgInteger(&limit, arguments, 1, 0)) return error;
    // The limit reaches the engine filter as given, and that filter's answer becomes the script's
    // result.
    return PushIntegerMemberResult(context, FlushInputQueue(limit));
}

TZKError VQSInputFilter::MemberGetCapturedJoyStick(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, GetCapturedJoysticks());
}

TZKError VQSInputFilter::MemberGetStickPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VQSStructure* structure = GetStructureArgument(arguments, 1);
    if (structure == nullptr) return kNotStructure;
    std::int32_t joystick = 0;
    if (TZKError error = VQSContext::GetArgInteger(&joystick, arguments, 2, 0)) return error;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const int result = GetStickPosition(&x, &y, &z, joystick);
    // The position is written only on success; otherwise the structure is left as it was and the
    // script sees just the non-zero result.
    if (result == 0) {
        structure->SetReal(u"x", x);
        structure->SetReal(u"y", y);
        structure->SetReal(u"z", z);
    }
    return PushIntegerMemberResult(context, result);
}

TZKError VQSInputFilter::MemberIsJoyButtonPushing(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t key = 0, joystick = 0;
    if (TZKError error = ReadKeyAndJoystick(arguments, &key, &joystick)) return error;
    // A held button is reported as -1, the integer with all bits set, and not as 1.
    return PushIntegerMemberResult(context, IsJoyButtonPushing(key, joystick) ? -1 : 0);
}

TZKError VQSInputFilter::MemberGetJoyButtonPushed(VQSContext* context, VQSElementArray* arguments) {
    std::int32_t key = 0, joystick = 0;
    if (TZKError error = ReadKeyAndJoystick(arguments, &key, &joystick)) return error;
    return PushIntegerMemberResult(context, GetJoyButtonPushed(key, joystick));
}

// Both arguments are optional and come as joystick, then key, the reverse of the order that
// ReadKeyAndJoystick takes.
TZKError VQSInputFilter::MemberFlushJoyButtonPushed(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 2)) return error;
    // The key starts at -1, not 0, because 0 is a real key. With no arguments JoyKeyOrAll turns -1
    // into kInputJoyKeyCount, which clears every key of joystick 0; a key of 5 stays 5.
    std::int32_t joystick = 0, key = -1;
    if (TZKError error = VQSContext::GetArgInteger(&joystick, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&key, arguments, 2, -1)) return error;
    return PushIntegerMemberResult(context, FlushJoyButtonPushed(joystick, JoyKeyOrAll(key)));
}

TZKError VQSInputFilter::MemberGetCursorPos(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // True asks for display buffer coordinates, which apply when a sprite interface feeds the
    // filter. MemberMoveCursorPos uses the same setting, so a point read here can be handed back
    // there.
    const platform::Point cursor = GetCursorPosition(true);
    auto* point = new VQSStructure(u"Point");
    // Without memory the members are skipped and PushValue reports the failure.
    if (point != nullptr) {
        point->SetInteger(u"x", cursor.x);
        point->SetInteger(u"y", cursor.y);
    }
    return PushValue(context, point);
}

TZKError VQSInputFilter::MemberMoveCursorPos(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    platform::Point point{0, 0};
    if (TZKError error = VQSContext::GetArgInteger(&point.x, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&point.y, arguments, 2, 0)) return error;
    // The system's answer is dropped: the script gets 0 even when the cursor did not move.
    MoveCursorPosition(point, true);
    return PushIntegerMemberResult(context, 0);
}

// Both structures must be present before anything is added. Members they lack read as 0 or empty
// text, so an incomplete structure still makes an assignment.
TZKError VQSInputFilter::MemberAddFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    const VQSStructure* input = GetStructureArgument(arguments, 1);
    const VQSStructure* output = GetStructureArgument(arguments, 2);
    if (input == nullptr || output == nullptr) return kNotStructure;
    return PushIntegerMemberResult(
        context, AddFilter(ReadInputEventStructure(*input), ReadInputEventStructure(*output)));
}

TZKError VQSInputFilter::MemberRemoveFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    const VQSStructure* input = GetStructureArgument(arguments, 1);
    if (input == nullptr) return kNotStructure;
    // The whole event is read, its command included, and handed over as the key of the assignment
    // to remove.
    return PushIntegerMemberResult(context, RemoveFilter(ReadInputEventStructure(*input)));
}

TZKError VQSInputFilter::MemberGetFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    const VQSStructure* input = GetStructureArgument(arguments, 1);
    if (input == nullptr) return kNotStructure;
    // Kept in a variable because it serves twice, as the lookup key and as the answer when no
    // assignment is found.
    const VInputEvent event = ReadInputEventStructure(*input);
    VInputEvent output;
    // An event without an assignment comes back as itself, so the script always receives a new
    // "InputEvent" structure and cannot tell from it alone whether a mapping exists. If that
    // structure cannot be allocated, PushValue returns the memory error.
    return PushValue(context, MakeInputEventStructure(GetFilter(event, &output) ? output : event));
}

void RegisterInputFilterClass() {
    // Fills the table that GetMemberFunctionIndex searches; without it no member name of this
    // class would resolve.
    VQurelloScript::RegisterMemberNames(kQSMembersInputFilter, kInputFilterMemberNames);
    // The factory ignores the context it is given: a new filter starts closed, with no Window.
    RegisterBuiltinClass(u"InputFilter", [](VQSContext*) -> VQSObject* { return new VQSInputFilter; });
}
