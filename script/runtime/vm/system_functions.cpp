/*
 * Runs the numbered system functions for scripts: Call picks a handler from a table, and each
 * handler checks its argument count, reads its arguments, acts and pushes an Integer or a record.
 * An argument error returns its message before anything is changed or pushed. Handlers keep no
 * state of their own: the running clock and the stop state live in the context, archives, modules
 * and the directory setting go through its environment, and glyph smoothing and processor features
 * are set outside both.
 */
#include "script/runtime/vm/system_functions.h"

#include <algorithm>

#include "foundation/system/glyph_smoothing.h"
#include "foundation/system/processor.h"
#include "platform/clock.h"
#include "platform/system_status.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_structure.h"

namespace {

enum PerformanceSelector : std::int32_t {
    kProcessorFeatures = 0,
    kGlyphSmoothing = 1,
    kAcceptOtherDirectory = 2
};

TZKError PushInteger(VQSContext* context, std::int64_t value) {
    // The null returned here means no error, so a handler can push its result and report success
    // in one return statement.
    PushIntegerResult(context, value);
    return nullptr;
}

// A structure of the given type whose members, in order, are full-width Integers.
struct IntegerMember {
    const char16_t* name;
    std::int64_t value;
};

// N is deduced from the array, so the loop covers exactly the members that the caller listed, in
// that order.
template <std::size_t N>
TZKError PushRecord(VQSContext* context, const char16_t* type, const IntegerMember (&members)[N]) {
    auto* record = new VQSStructure(type);
    if (record == nullptr) return nullptr;
    for (const IntegerMember& member : members) {
        auto* value = new VQSInteger(member.value);
        if (value == nullptr) {
            delete record;
            return nullptr;
        }
        record->SetMember(member.name, value);
    }
    context->PushObject(record);
    return nullptr;
}

// Counts of the system's memory status record are 32 bits wide; a larger count reads as the
// largest, never as a wrapped small one.
std::int64_t ClampCount(std::uint64_t count) {
    // A count of 8589934592 (8 GiB) gives 4294967295, where cutting it to 32 bits would give 0.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
}

}  // namespace

TZKError VQSSystem::Call(VQSContext* context, std::int32_t number, VQSElementArray* arguments) {
    using Handler = TZKError (*)(VQSContext*, VQSElementArray*);
    // The position is the function number, from 0 for GetSystemPerformance to 8 for Exit. The
    // order must match the System member-name table; an entry inserted in the middle would shift
    // the number of every later one.
    static constexpr Handler kHandlers[] = {
        &GetSystemPerformance,
        &SetSystemPerformance,
        &GetCurrentTime,
        &GetLocalTime,
        &GetMemoryStatus,
        &AddModule,
        &OpenToAddArchiveFile,
        &Sleep,
        &Exit,
    };
    // Both bounds are tested before the table is indexed: -1 and 9 alike give the message, with
    // nothing pushed.
    if (number < 0 || number >= static_cast<std::int32_t>(std::size(kHandlers))) {
        return "定義されていないメンバ関数の呼び出しです。";
    }
    return kHandlers[number](context, arguments);
}

bool VQSSystem::IsGlyphSmoothing() {
    // The leading :: reaches the global function; without it the method would call itself without
    // end.
    return ::IsGlyphSmoothing();
}

TZKError VQSSystem::GetSystemPerformance(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 0, 1)) return error;
    std::int32_t selector = 0;
    if (TZKError error = VQSContext::GetArgInteger(&selector, arguments, 0, 0)) return error;
    // Stays 0 for a selector that matches no case, so an unknown selector is answered with 0 and
    // is not an error.
    std::int64_t value = 0;
    if (selector == kProcessorFeatures) {
        value = zrmGetEnabledProcessorType();
    } else if (selector == kGlyphSmoothing) {
        value = ::IsGlyphSmoothing() ? kQSTrue : kQSFalse;
    } else if (selector == kAcceptOtherDirectory) {
        const VQSEnvironment* environment = context->GetEnvironment();
        // The && binds tighter than the ?:, so a context without an environment reads as 0.
        value = environment != nullptr && environment->GetAcceptOtherDirectory() ? 1 : 0;
    }
    return PushInteger(context, value);
}

TZKError VQSSystem::SetSystemPerformance(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 2, 0)) return error;
    std::int32_t selector = 0;
    std::int32_t value = 0;
    if (TZKError error = VQSContext::GetArgInteger(&selector, arguments, 0, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&value, arguments, 1, 0)) return error;
    if (selector == kProcessorFeatures) {
        // This call comes before the read, so the mask below is applied to the features enabled
        // after it and not directly to what an earlier request left.
        zrmEnableProcessorType(0);
        const std::uint32_t detected = zrmGetEnabledProcessorType();
        // Bits that were asked for but not detected drop out: detected 1011 and value 0110
        // (binary) keep 0010. The script gets this kept mask back, not the one it asked for.
        const std::uint32_t kept = detected & static_cast<std::uint32_t>(value);
        if (kept != 0) {
            zrmEnableProcessorType(kept);
        } else {
            // An empty mask needs its own path, because zrmEnableProcessorType(0) is already used
            // above as the step before detection.
            zrmDisableProcessorType(detected);
        }
        return PushInteger(context, static_cast<std::int32_t>(kept));
    }
    if (selector == kGlyphSmoothing) g_glyphSmoothing.store(value != 0);
    if (selector == kAcceptOtherDirectory && context->GetEnvironment() != nullptr) {
        context->GetEnvironment()->SetAcceptOtherDirectory(value != 0);
    }
    // The value comes back as it was passed, also for an unknown selector or when there is no
    // environment to take the setting.
    return PushInteger(context, value);
}

TZKError VQSSystem::GetCurrentTime(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 0, 0)) return error;
    // Read once and used for both the difference and the new reference, so no ticks are lost
    // between them. With a reference of 0xFFFFFFF0 and a reading of 0x10, the difference is 0x20,
    // so 32 ticks are added. A gap of a full turn of the counter or more between updates would
    // count short.
    const std::uint32_t now = platform::GetTickCount();
    // The unsigned difference keeps the clock right across the counter's wrap.
    context->SetElapsedTime(context->GetElapsedTime() +
                            static_cast<std::uint32_t>(now - context->GetTimeReference()));
    // Moved up after the addition; otherwise the next call would add the same stretch again.
    context->SetTimeReference(now);
    return PushInteger(context, context->GetElapsedTime());
}

TZKError VQSSystem::GetLocalTime(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 0, 0)) return error;
    // One reading supplies all seven members, so they cannot straddle a change of second or day.
    const platform::CalendarTime now = platform::GetLocalTime();
    const IntegerMember members[] = {
        {u"nYear", now.year}, {u"nMonth", now.month},   {u"nDay", now.day},       {u"nWeek", now.dayOfWeek},
        {u"nHour", now.hour}, {u"nMinute", now.minute}, {u"nSecond", now.second},
    };
    return PushRecord(context, u"Time", members);
}

TZKError VQSSystem::GetMemoryStatus(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 0, 0)) return error;
    const platform::MemoryStatus status = platform::GetMemoryStatus();
    const IntegerMember members[] = {
        {u"nTotalPhys", ClampCount(status.totalPhysical)},
        {u"nAvailPhys", ClampCount(status.availablePhysical)},
        {u"nTotalVirtual", ClampCount(status.totalVirtual)},
        {u"nAvailVirtual", ClampCount(status.availableVirtual)},
    };
    return PushRecord(context, u"MemoryStatus", members);
}

TZKError VQSSystem::AddModule(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    VWideString path;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 0, nullptr)) return error;
    VQSEnvironment* environment = context->GetEnvironment();
    // A context without an environment is no script error: the result is 0 here, but 1 in
    // OpenToAddArchiveFile.
    return PushInteger(context,
                       environment != nullptr ? environment->LoadModule(path.GetText(), context) : 0);
}

TZKError VQSSystem::OpenToAddArchiveFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 2)) return error;
    VWideString path;
    VWideString key;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 0, nullptr)) return error;
    if (TZKError error = VQSContext::GetArgString(&key, arguments, 1, nullptr)) return error;
    VQSEnvironment* environment = context->GetEnvironment();
    if (environment == nullptr) return PushInteger(context, 1);
    // AddArchive takes the path as wide text but the key as narrow text, hence the conversion of
    // the key alone.
    const VString narrowKey = VString::VStringFromWideText(key.GetText(), -1);
    return PushInteger(context, environment->AddArchive(path.GetText(), narrowKey.GetText()));
}

TZKError VQSSystem::Sleep(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    std::int32_t duration = 0;
    if (TZKError error = VQSContext::GetArgInteger(&duration, arguments, 0, 0)) return error;
    constexpr std::int32_t kSlice = 100;
    // From 1000 up the wait is sliced; 1 to 999 is a single wait, and zero or a negative duration
    // does not wait at all.
    if (duration > 999) {
        // Waited in slices, so that a stopped context or a break (a stop or suspension request
        // from another thread) ends the sleep early.
        const std::uint32_t start = platform::GetTickCount();
        while (context->GetState() != VQSContext::kStopped) {
            // Measured from the start instead of adding up slices, so waits that overrun do not
            // lengthen the whole sleep. The unsigned difference also holds across the counter's
            // wrap.
            const std::uint32_t elapsed = platform::GetTickCount() - start;
            // Must precede the subtraction below, which would wrap to a huge value once elapsed
            // passed duration.
            if (elapsed >= static_cast<std::uint32_t>(duration)) break;
            // The last slice is shortened: with a duration of 1050 and 1000 elapsed, it is 50.
            const std::uint32_t slice = std::min<std::uint32_t>(duration - elapsed, kSlice);
            if (context->WaitForObject(nullptr, slice, 1) == VQSContext::kWaitBreak) break;
        }
    } else if (duration > 0) {
        context->WaitForObject(nullptr, static_cast<std::uint32_t>(duration), 1);
    }
    // The result is 0 whether the sleep ran its full length or ended early.
    return PushInteger(context, 0);
}

TZKError VQSSystem::Exit(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 0, 0)) return error;
    // Only marks the context as stopped; the handler still pushes a result and returns normally.
    // The loop in Sleep tests this same state.
    context->SetState(VQSContext::kStopped);
    return PushInteger(context, 0);
}
