// The script members of ToneFilter: argument checks, the table operation, and the Integer result.
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// A name's position here is the number by which CallMemberFunction picks its handler, so the order
// must match kHandlers. The null ends the list.
const char16_t* const kToneFilterMemberNames[] = {
    u"LoadFilterFile",
    u"SetGeneralTone",
    u"MorphingFilter",
    nullptr,
};
// The extra one is the closing null. This checks the count only; a swapped order would still
// compile.
static_assert(sizeof kToneFilterMemberNames / sizeof kToneFilterMemberNames[0] ==
              VQSToneFilter::kMemberCount + 1);

}  // namespace

TZKError VQSToneFilter::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number,
                                               const char16_t* name) {
    // The table searched is the one RegisterToneFilterClass registers under the same key, so
    // registration has to come before any lookup.
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersToneFilter), number, name,
                              "ToneFilter の定義されていないメンバ関数を呼び出そうとしています。");
}

TZKError VQSToneFilter::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                           VQSElementArray* arguments) {
    // Indexed by the number GetMemberFunctionIndex gave for the name; a new member needs an entry
    // here, in the name list and in kMemberCount.
    static constexpr VQSMemberHandler<VQSToneFilter, VQSContext> kHandlers[] = {
        &VQSToneFilter::MemberLoadFilterFile,
        &VQSToneFilter::MemberSetGeneralTone,
        &VQSToneFilter::MemberMorphingFilter,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             "ToneFilter の定義されていないメンバ関数を呼び出そうとしました。");
}

TZKError VQSToneFilter::MemberLoadFilterFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString path;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    // A file that cannot be read is no script error: the script gets the Integer 1 and the filter
    // keeps its tables.
    return PushIntegerMemberResult(context, ReadFilterFile(path.GetText(), context));
}

TZKError VQSToneFilter::MemberSetGeneralTone(VQSContext* context, VQSElementArray* arguments) {
    // The flags may be left out, hence eight or nine arguments; the loop still asks for nine
    // values, with 0 as the default.
    if (TZKError error = CheckMemberArguments(arguments, 8, 9)) return error;
    // Parameter and curve type for red, green, blue and alpha, then the flags.
    std::int32_t values[9];
    // All values are fetched before any table changes, so a bad argument leaves the filter as it
    // was. Script arguments count from 1, the array from 0.
    for (std::int32_t k = 0; k < 9; ++k)
        if (TZKError error = VQSContext::GetArgInteger(&values[k], arguments, k + 1, 0)) return error;
    MakeGeneralTone(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                    static_cast<std::uint32_t>(values[8]));
    // The result is 0 even when a curve type was unknown and its table stayed unchanged.
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSToneFilter::MemberMorphingFilter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 3, 3)) return error;
    const VQSToneFilter* a = VQSToneFilterCast(VQSContext::GetArgObject(arguments, 1, u"ToneFilter"));
    const VQSToneFilter* b = VQSToneFilterCast(VQSContext::GetArgObject(arguments, 2, u"ToneFilter"));
    // Both objects are checked before use, as the cast gives null for another class.
    if (a == nullptr || b == nullptr) return "引数に ToneFilter オブジェクトが渡されていません。";
    std::int32_t degree = 0;
    if (TZKError error = VQSContext::GetArgInteger(&degree, arguments, 3, 0)) return error;
    // This filter receives the blend and may itself be one of the two arguments, since MorphTables
    // builds the result aside.
    MorphTables(*a, *b, degree);
    return PushIntegerMemberResult(context, 0);
}

void RegisterToneFilterClass() {
    // The names go in under the key that GetMemberFunctionIndex looks up; the factory then makes
    // each new filter with identity tables.
    VQurelloScript::RegisterMemberNames(kQSMembersToneFilter, kToneFilterMemberNames);
    RegisterBuiltinClass(u"ToneFilter", [](VQSContext*) -> VQSObject* { return new VQSToneFilter; });
}
