// The script members of Window: its own 22 come first, the Sprite's follow from number 22.
#include "graphics/gamewindow/game_window.h"
#include "platform/clock.h"
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// An error is a text, and a null TZKError means success. This one is for a call by number; the
// lookup by name passes the Sprite's text instead.
constexpr const char* kUnknownMember = "定義されていない Window 型のメンバ関数を呼び出しています。";
// Returned by GetCommand when its first argument yields no WndSpriteCmd structure to fill.
constexpr const char* kNoStructure = "引数に構造体が指定されていません。";
// Waits of at least this long are taken in slices, so that a script that is being stopped returns.
constexpr std::uint32_t kSlicedWait = 100;
// Milliseconds for one wait on the command queue, and below for one try at the lock. They bound
// how long a stopped script can remain inside a single slice.
constexpr std::uint32_t kCommandSlice = 10;
constexpr std::uint32_t kLockSlice = 33;
constexpr std::int32_t kProcessedMessages = 32;

// A name's position is its member number and has to match the position of its handler in
// CallMemberFunction. A new member needs an entry in both tables and a higher kMemberCount.
const char16_t* const kWindowMemberNames[] = {
    u"CreateDisplay",
    u"CloseDisplay",
    u"GetOptionalFuncFlag",
    u"SetOptionalFuncFlag",
    u"ChangeCooperationLevel",
    u"ChangeDisplaySize",
    u"SetChangeDisplayModeFlag",
    u"GetDisplaySize",
    u"UpdateWindow",
    u"ProcessUserInput",
    u"IsWindowActive",
    u"EnableCommandQueue",
    u"FlushCommandQueue",
    u"QueueCommand",
    u"GetCommand",
    u"CallMouseMove",
    u"Lock",
    u"Unlock",
    u"SyncTimePaint",
    u"AsyncTimePaint",
    u"ShowCursor",
    u"IsShowCursor",
    nullptr,
};
// The closing null counts as an entry, so 22 names make an array of 23.
static_assert(sizeof kWindowMemberNames / sizeof kWindowMemberNames[0] == VQSWindow::kMemberCount + 1);

// Asked again on each round of the sliced waits, because the state can change while the script
// thread is inside a member.
bool IsRunning(VQSContext* context) {
    return context->GetState() == VQSContext::kRunning;
}

// The integer argument at the index when the script gave it, else null.
TZKError GivenInteger(VQSElementArray* arguments, std::int32_t index, std::int32_t* value,
                      const std::int32_t** given) {
    // The script's own arguments start at index 1, so a count of 2 means one argument was given.
    // Past the end, given stays null, which CreateDisplay reads as "use the default".
    if (index >= arguments->GetCount()) return nullptr;
    if (TZKError error = VQSContext::GetArgInteger(value, arguments, index, 0)) return error;
    *given = value;
    return nullptr;
}

}  // namespace

const char16_t* const* GetWindowMemberNames() {
    return kWindowMemberNames;
}

TZKError VQSWindow::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                           const char16_t* name) {
    // The order and the member count have to agree with CallJoinedMember below, or a number found
    // here would run a different member there.
    return FindJoinedMember(context, number, name, VQSMemberOrder::kOwnFirst,
                            VQurelloScript::GetMemberTable(kQSMembersWindow), kMemberCount,
                            kSpriteUnknownMember);
}

TZKError VQSWindow::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                       VQSElementArray* arguments) {
    static constexpr VQSMemberHandler<VQSWindow, VQSContext> kHandlers[] = {
        &VQSWindow::MemberCreateDisplay,
        &VQSWindow::MemberCloseDisplay,
        &VQSWindow::MemberGetOptionalFuncFlag,
        &VQSWindow::MemberSetOptionalFuncFlag,
        &VQSWindow::MemberChangeCooperationLevel,
        &VQSWindow::MemberChangeDisplaySize,
        &VQSWindow::MemberSetChangeDisplayModeFlag,
        &VQSWindow::MemberGetDisplaySize,
        &VQSWindow::MemberUpdateWindow,
        &VQSWindow::MemberProcessUserInput,
        &VQSWindow::MemberIsWindowActive,
        &VQSWindow::MemberEnableCommandQueue,
        &VQSWindow::MemberFlushCommandQueue,
        &VQSWindow::MemberQueueCommand,
        &VQSWindow::MemberGetCommand,
        &VQSWindow::MemberCallMouseMove,
        &VQSWindow::MemberLock,
        &VQSWindow::MemberUnlock,
        &VQSWindow::MemberSyncTimePaint,
        &VQSWindow::MemberAsyncTimePaint,
        &VQSWindow::MemberShowCursor,
        &VQSWindow::MemberIsShowCursor,
    };
    // This checks the number of handlers, not their order. Two swapped entries would still compile
    // and run each other's member.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallJoinedMember(this, kHandlers, VQSMemberOrder::kOwnFirst, context, number, arguments,
                            kUnknownMember);
}

TZKError VQSWindow::MemberCreateDisplay(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 6)) return error;
    VWideString caption;
    const VWideString* givenCaption = nullptr;
    // The caption is tested for presence instead of being defaulted, because an empty default
    // would wipe out the configured caption.
    if (arguments->GetCount() > 1) {
        if (TZKError error = VQSContext::GetArgString(&caption, arguments, 1, u"")) return error;
        givenCaption = &caption;
    }
    std::int32_t values[5] = {};
    const std::int32_t* given[5] = {};
    for (std::int32_t i = 0; i < 5; ++i) {
        // Arguments 2 to 6 are flags, width, height, depth and frequency. A script that gives a
        // caption, flags and a width has a count of 4, so indices 2 and 3 are filled and height,
        // depth and frequency stay null.
        if (TZKError error = GivenInteger(arguments, i + 2, &values[i], &given[i])) return error;
    }
    // The result of opening goes to the script as a number, 0 or 1; a failed opening is not a
    // script error.
    return PushIntegerMemberResult(
        context, CreateDisplay(context, givenCaption, given[0], given[1], given[2], given[3], given[4]));
}

TZKError VQSWindow::MemberCloseDisplay(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, CloseDisplayWindow());
}

TZKError VQSWindow::MemberGetOptionalFuncFlag(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Without a game window the script reads 0, the same as when no flag is set.
    return PushIntegerMemberResult(context, gameWindow_ != nullptr ? gameWindow_->GetOptionalFuncFlag() : 0);
}

TZKError VQSWindow::MemberSetOptionalFuncFlag(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flags = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 1, 0)) return error;
    // Without a game window the flags are dropped, not kept for a later opening, and the script
    // still gets 0.
    if (gameWindow_ != nullptr) gameWindow_->SetOptionalFuncFlag(flags);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberChangeCooperationLevel(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // The configured level is both the starting value and the default, so a call without arguments
    // returns to the configuration's level.
    std::int32_t level = environment_ != nullptr ? environment_->GetCooperationLevel() : 0;
    if (TZKError error = VQSContext::GetArgInteger(&level, arguments, 1, level)) return error;
    // The outcome of the change is not passed on; the script gets 0 whether or not it succeeded.
    if (gameWindow_ != nullptr) SetCooperationLevel(level);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberChangeDisplaySize(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 4)) return error;
    // These sizes serve when the display was opened without a configuration. Missing arguments
    // fall back to the configured size, not to the present one, so giving a width alone also
    // resets the height.
    std::int32_t values[4] = {640, 480, 0, 0};
    if (environment_ != nullptr) {
        values[0] = environment_->GetDisplayWidth();
        values[1] = environment_->GetDisplayHeight();
        values[2] = environment_->GetDisplayDepth();
        values[3] = environment_->GetDisplayFrequency();
    }
    for (std::int32_t i = 0; i < 4; ++i) {
        if (TZKError error = VQSContext::GetArgInteger(&values[i], arguments, i + 1, values[i])) return error;
    }
    // A size that no display may have is refused; else the change itself answers nothing.
    const bool refused = values[0] < kMinDisplaySide || values[0] > kMaxDisplaySide ||
                         values[1] < kMinDisplaySide || values[1] > kMaxDisplaySide;
    // A width of 0 answers 1. A permitted size answers 0 even when no game window exists and
    // nothing is resized.
    if (!refused && gameWindow_ != nullptr) ResizeDisplay(values[0], values[1], values[2], values[3]);
    return PushIntegerMemberResult(context, refused ? 1 : 0);
}

TZKError VQSWindow::MemberSetChangeDisplayModeFlag(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // The default of -1 counts as true, so a call without an argument permits mode changes. The
    // script gets 1 when there is no game window.
    std::int32_t flag = -1;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, -1)) return error;
    return PushIntegerMemberResult(context, SetDisplayModeChangeable(flag != 0));
}

TZKError VQSWindow::MemberGetDisplaySize(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The size reported is the one the display was opened with, which ChangeDisplaySize does not
    // alter. After the display has closed, both fields are 0.
    auto* size = new VQSStructure(u"Size");
    if (size == nullptr) return kNoMemoryText;
    size->SetInteger(u"h", height_);
    size->SetInteger(u"w", width_);
    // The result is an object, so it is pushed directly and not through the helper for integers.
    context->PushObject(size);
    return nullptr;
}

TZKError VQSWindow::MemberUpdateWindow(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // A thread that holds the lock would wait for the window thread's paint, which waits for it.
    if (gameWindow_ != nullptr && !IsLockedByCallingThread()) gameWindow_->UpdateWindow();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberProcessUserInput(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // Without an argument the limit is 30 milliseconds. A negative number becomes a very large
    // unsigned one below: -1 turns into 4294967295.
    std::int32_t milliseconds = 30;
    if (TZKError error = VQSContext::GetArgInteger(&milliseconds, arguments, 1, 30)) return error;
    if (VInterface* windowInterface = GetWindowInterface())
        windowInterface->ProcessWindowMessages(kProcessedMessages, static_cast<std::uint32_t>(milliseconds));
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberIsWindowActive(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // A closed display, or one without a game window, counts as inactive.
    const bool active = gameWindow_ != nullptr && gameWindow_->IsWindowActive();
    return PushIntegerMemberResult(context, active ? kQSTrue : kQSFalse);
}

TZKError VQSWindow::MemberEnableCommandQueue(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // As with the other optional flags here, a missing argument is -1 and so counts as true:
    // EnableCommandQueue() switches the queue on, and 0 has to be given to switch it off.
    std::int32_t flag = -1;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, -1)) return error;
    if (VInterface* windowInterface = GetWindowInterface()) windowInterface->EnableCommandQueue(flag != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberFlushCommandQueue(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    std::int32_t flag = -1;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, -1)) return error;
    // A closed display has no interface and so nothing to flush; the script gets 0 all the same.
    if (VInterface* windowInterface = GetWindowInterface()) windowInterface->FlushCommandQueue(flag != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberQueueCommand(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 3)) return error;
    VWideString id;
    std::int32_t notification = 0;
    std::int32_t parameter = 0;
    // The identifier is required; the notification and the parameter are 0 when left out.
    if (TZKError error = VQSContext::GetArgString(&id, arguments, 1, u"")) return error;
    if (TZKError error = VQSContext::GetArgInteger(&notification, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&parameter, arguments, 3, 0)) return error;
    // While the display is closed the command is dropped, and the script cannot tell this from the
    // result.
    if (VInterface* windowInterface = GetWindowInterface())
        windowInterface->QueueCommand(id, notification, parameter);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberGetCommand(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 3)) return error;
    auto* record = static_cast<VQSStructure*>(VQSContext::GetArgObject(arguments, 1, u"WndSpriteCmd"));
    if (record == nullptr) return kNoStructure;
    std::int32_t wait = 0;
    // The third argument may be left out and then counts as 1, so GetCommand is asked to remove
    // the command it returns.
    std::int32_t remove = 1;
    if (TZKError error = VQSContext::GetArgInteger(&wait, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&remove, arguments, 3, 1)) return error;
    // Holding the tree keeps the interface alive through the whole wait, even if another thread
    // closes the display meanwhile. A closed display looks to the script like a wait that ran out.
    const std::shared_ptr<VQSWindowTree> tree = HoldTree();
    if (tree == nullptr) return PushIntegerMemberResult(context, kCommandTimeout);
    VWindowSpriteInterface* windowInterface = tree->GetInterface();
    VWndSpriteCmd command;
    // Read as unsigned, a wait of -1 becomes 4294967295 and takes the sliced path, where it
    // amounts to waiting until a command comes or the script stops.
    const auto limit = static_cast<std::uint32_t>(wait);
    std::int32_t result = kCommandTimeout;
    if (limit < kSlicedWait) {
        result = windowInterface->GetCommand(&command, limit, remove != 0);
    } else {
        // With a wait of 250 the queue is asked in steps of 10 milliseconds until a command
        // arrives or 250 have passed. The time is checked after each step, so the total can run
        // over by about one step. Unsigned subtraction keeps the elapsed time right when the tick
        // counter wraps.
        const std::uint32_t start = platform::GetTickCount();
        while (IsRunning(context)) {
            result = windowInterface->GetCommand(&command, kCommandSlice, remove != 0);
            if (result == 0 || platform::GetTickCount() - start >= limit) break;
        }
        if (!IsRunning(context)) result = kCommandTimeout;
    }
    // The script's structure is written only when a command arrived; otherwise its fields keep
    // their earlier values.
    if (result == 0) {
        record->SetString(u"strID", command.strID.GetText());
        record->SetString(u"strFullID", command.strFullID.GetText());
        record->SetInteger(u"nNotification", command.nNotification);
        record->SetInteger(u"nParameter", command.nParameter);
    }
    return PushIntegerMemberResult(context, result);
}

TZKError VQSWindow::MemberCallMouseMove(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VInterface* windowInterface = GetWindowInterface();
    // This needs a real game window, so a display opened on an interface alone ignores the call.
    if (gameWindow_ != nullptr && windowInterface != nullptr) windowInterface->CallMouseMove();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberLock(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    std::int32_t milliseconds = -1;
    if (TZKError error = VQSContext::GetArgInteger(&milliseconds, arguments, 1, -1)) return error;
    // The default of -1 turns into the largest unsigned value, which is at least kSlicedWait.
    // Waiting without end therefore goes through the loop below and can still be left when the
    // script stops.
    const auto limit = static_cast<std::uint32_t>(milliseconds);
    if (limit < kSlicedWait) return PushIntegerMemberResult(context, LockSpriteTree(milliseconds));
    const std::uint32_t start = platform::GetTickCount();
    // The first try comes before any look at the script's state, so a lock that is free is taken
    // at once.
    std::int32_t result = LockSpriteTree(static_cast<std::int32_t>(kLockSlice));
    while (result != 0 && IsRunning(context)) {
        std::uint32_t slice = kLockSlice;
        if (limit != platform::kInfinite) {
            const std::uint32_t elapsed = platform::GetTickCount() - start;
            if (elapsed >= limit) break;
            // The last slice is cut to the time that is left. With a limit of 150 and 132
            // milliseconds gone, the next try waits 18 and not 33. An infinite limit skips this
            // and uses full slices.
            slice = std::min(slice, limit - elapsed);
        }
        result = LockSpriteTree(static_cast<std::int32_t>(slice));
    }
    // When the limit passes or the script stops, this is the nonzero result of the last try, and
    // the lock is not held. A script has to check for 0 before it relies on the lock or calls
    // Unlock.
    return PushIntegerMemberResult(context, result);
}

TZKError VQSWindow::MemberUnlock(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The tree's answer is passed on, so a script can see an Unlock that failed. Without a display
    // this is 1, although Lock answers 0 there.
    return PushIntegerMemberResult(context, UnlockSpriteTree());
}

TZKError VQSWindow::MemberSyncTimePaint(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t milliseconds = 0;
    if (TZKError error = VQSContext::GetArgInteger(&milliseconds, arguments, 1, 0)) return error;
    // The argument is handed on as unsigned milliseconds. Without an interface there is nothing to
    // set, and the call still answers 0.
    if (VInterface* windowInterface = GetWindowInterface())
        windowInterface->SyncTimePaint(static_cast<std::uint32_t>(milliseconds));
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberAsyncTimePaint(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    if (VInterface* windowInterface = GetWindowInterface()) windowInterface->AsyncTimePaint();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberShowCursor(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flag = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    // The flag is stored before CallMouseMove, so whatever that call sets off already finds the
    // new value.
    SetCursorShown(flag != 0);
    if (VInterface* windowInterface = GetWindowInterface()) windowInterface->CallMouseMove();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSWindow::MemberIsShowCursor(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // This is the stored wish of the script, not the state of the system's cursor. Closing the
    // display resets it to false; a value set while no display is open is kept when one is opened.
    return PushIntegerMemberResult(context, IsCursorShown() ? kQSTrue : kQSFalse);
}
