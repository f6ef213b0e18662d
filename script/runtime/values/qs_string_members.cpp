// The String's member functions.
#include <string_view>

#include "foundation/file/file_path.h"
#include "foundation/text/narrow_string.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// One evaluator serves all Strings. It is null until SetCalculator is called, and MemberCalculate
// answers with an error while it is null.
VQSString::Calculator calculator = nullptr;

// A new String holding the text, pushed as the call's result (null when memory runs out).
void PushText(VQSValueServices* context, VWideString text) {
    // AllocateObject may give null. The null is pushed all the same, and since nothing is reported
    // back, the calling member still returns success.
    auto* result = static_cast<VQSString*>(context->AllocateObject(kQSTypeString));
    if (result != nullptr) result->GetText() = static_cast<VWideString&&>(text);
    context->PushObject(result);
}

// The members without arguments: one changes the text in place and gives an Integer 0, the
// other gives a new String.
template <typename Change>
TZKError WithoutArguments(VQSValueServices* context, VQSElementArray* arguments, Change change) {
    // Position 0 of the list holds the String itself and is counted, so 1 means that the script
    // passed nothing. The count is checked before the change runs: a call with a wrong count
    // leaves the text as it was.
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    change();
    PushIntegerResult(context, 0);
    return nullptr;
}

// The text is made only after the count has passed, and it goes straight into the new String that
// PushText creates.
template <typename Make>
TZKError TextWithoutArguments(VQSValueServices* context, VQSElementArray* arguments, Make make) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    PushText(context, make());
    return nullptr;
}

// The argument as a String object when it is one (after references), else null.
VQSString* StringArgument(const VQSElementArray* arguments, std::int32_t index) {
    // The type tag must be tested before the cast, as a script can pass an object of another type.
    // MemberCalculate takes null to mean that no message is wanted.
    VQSObject* value = VQSObject::GetRealObject(arguments->GetAt(index));
    return value != nullptr && value->GetTypeTag() == kQSTypeString ? static_cast<VQSString*>(value)
                                                                    : nullptr;
}

}  // namespace

// Replaces the evaluator for all Strings at once; setting null makes MemberCalculate unavailable
// again.
void VQSString::SetCalculator(Calculator evaluator) {
    calculator = evaluator;
}

// The number found here is what CallMemberFunction later receives to pick a handler, so the names
// in the String member table and kHandlers must keep the same order.
TZKError VQSString::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersString), number, name,
                              "定義されていないメンバ関数を呼び出しています。");
}

TZKError VQSString::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                       VQSElementArray* arguments) {
    // A handler's position is its member number: 0 is MemberGetLength and 3 is MemberLeft.
    // Inserting or moving an entry shifts the numbers after it, so the member table has to change
    // together with this list.
    static const VQSMemberHandler<VQSString> kHandlers[] = {
        &VQSString::MemberGetLength,
        &VQSString::MemberChar,
        &VQSString::MemberSetChar,
        &VQSString::MemberLeft,
        &VQSString::MemberRight,
        &VQSString::MemberMiddle,
        &VQSString::MemberMakeUpper,
        &VQSString::MemberMakeLower,
        &VQSString::MemberTrimLeft,
        &VQSString::MemberTrimRight,
        &VQSString::MemberOffsetFilePath,
        &VQSString::MemberParseFileDrive,
        &VQSString::MemberParseFileDirectory,
        &VQSString::MemberParseFileName,
        &VQSString::MemberParseFileTitle,
        &VQSString::MemberParseFileExtension,
        &VQSString::MemberFind,
        &VQSString::MemberReplace,
        &VQSString::MemberSeparate,
        &VQSString::MemberCalculate,
        &VQSString::MemberIsMatchUsage,
        &VQSString::MemberCall,
    };
    return CallMemberHandler(this, kHandlers, context, number, arguments,
                             "不正なメンバ関数を呼び出そうとしました。");
}

TZKError VQSString::MemberGetLength(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    // The length counts UTF-16 units, so a character stored as a surrogate pair counts as two.
    PushIntegerResult(context, text_.GetLength());
    return nullptr;
}

TZKError VQSString::MemberChar(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    // The index may be left out and is then 0, which asks for the first unit. The result is the
    // unit's code as an Integer, not a String of one character.
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    PushIntegerResult(context, text_.CharAt(index));
    return nullptr;
}

TZKError VQSString::MemberSetChar(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 3, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    // The new unit is worked out before the index is tested, so a value that is missing or of the
    // wrong type is an error even when the index lies outside the text.
    VQSObject* value = GetRealObject(arguments->GetAt(2));
    if (value == nullptr) return "引数が指定されていません。";
    char16_t unit;
    if (value->GetTypeTag() == kQSTypeInteger) {
        // The cast keeps the low 16 bits only: 0x10041 is stored as 0x0041.
        unit = static_cast<char16_t>(static_cast<VQSInteger*>(value)->GetValue());
    } else if (value->GetTypeTag() == kQSTypeString) {
        // Only the first unit of the String counts. It is read before the buffer below is touched,
        // so the argument may be this very String.
        unit = static_cast<VQSString*>(value)->text_.CharAt(0);
    } else {
        return "2 番目の引数が整数型でも文字列型でもありません。";
    }
    // The unsigned comparison covers both ends: an index of -1 becomes 4294967295 and fails like
    // one that is too large. An index outside the text changes nothing, and the call still gives
    // 0.
    if (static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(text_.GetLength())) {
        // The buffer is asked for at the present length, because one existing unit is overwritten
        // and the text neither grows nor shrinks.
        char16_t* units = text_.ReserveBuffer(static_cast<std::uint32_t>(text_.GetLength()));
        if (units == nullptr) return kNoMemoryText;
        units[index] = unit;
    }
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSString::MemberLeft(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t count = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&count, arguments, 1, 0)) return error;
    // The count is handed on as the script gave it, negative or too large included; its limits are
    // left to Left.
    PushText(context, text_.Left(count));
    return nullptr;
}

TZKError VQSString::MemberRight(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t count = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&count, arguments, 1, 0)) return error;
    PushText(context, text_.Right(count));
    return nullptr;
}

TZKError VQSString::MemberMiddle(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t start = 0;
    // A count of -1 stands for everything from start to the end of the text; SeparateAt relies on
    // the same meaning for its last piece. It is also the default when the script gives no count.
    std::int32_t count = -1;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 3)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&start, arguments, 1, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&count, arguments, 2, -1)) return error;
    PushText(context, text_.Middle(start, count));
    return nullptr;
}

TZKError VQSString::MemberMakeUpper(VQSValueServices* context, VQSElementArray* arguments) {
    // The change is made in this object's own text, so whoever else holds the same String sees it
    // too. The script gets the Integer 0 back, not the changed text.
    return WithoutArguments(context, arguments, [this] { text_.MakeUpper(); });
}

TZKError VQSString::MemberMakeLower(VQSValueServices* context, VQSElementArray* arguments) {
    return WithoutArguments(context, arguments, [this] { text_.MakeLower(); });
}

TZKError VQSString::MemberTrimLeft(VQSValueServices* context, VQSElementArray* arguments) {
    return WithoutArguments(context, arguments, [this] { text_.TrimLeft(); });
}

TZKError VQSString::MemberTrimRight(VQSValueServices* context, VQSElementArray* arguments) {
    return WithoutArguments(context, arguments, [this] { text_.TrimRight(); });
}

TZKError VQSString::MemberOffsetFilePath(VQSValueServices* context, VQSElementArray* arguments) {
    VWideString path;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgString(&path, arguments, 1, nullptr)) return error;
    // The order matters: this String's text is the base path and the argument is the path combined
    // with it.
    PushText(context, CombineFilePath(text_.GetText(), path.GetText()));
    return nullptr;
}

TZKError VQSString::MemberParseFileDrive(VQSValueServices* context, VQSElementArray* arguments) {
    return TextWithoutArguments(context, arguments, [this] { return GetPathDrivePart(text_.GetText()); });
}

TZKError VQSString::MemberParseFileDirectory(VQSValueServices* context, VQSElementArray* arguments) {
    return TextWithoutArguments(context, arguments, [this] { return text_.GetFileDirectory(); });
}

TZKError VQSString::MemberParseFileName(VQSValueServices* context, VQSElementArray* arguments) {
    return TextWithoutArguments(context, arguments, [this] {
        // The name is taken from a local copy of the text and built into a VWideString of its own
        // before that copy goes out of scope.
        VWideString path(text_);
        return VWideString(path.GetFileName());
    });
}

TZKError VQSString::MemberParseFileTitle(VQSValueServices* context, VQSElementArray* arguments) {
    return TextWithoutArguments(context, arguments, [this] { return text_.GetFileTitle(); });
}

TZKError VQSString::MemberParseFileExtension(VQSValueServices* context, VQSElementArray* arguments) {
    return TextWithoutArguments(context, arguments, [this] {
        // As with the file name, the result must become a separate VWideString while the local
        // path still exists.
        VWideString path(text_);
        return VWideString(path.GetFileExtension());
    });
}

TZKError VQSString::MemberFind(VQSValueServices* context, VQSElementArray* arguments) {
    VWideString pattern;
    std::int32_t start = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 3)) return error;
    if (TZKError error = VQSValueServices::GetArgString(&pattern, arguments, 1, nullptr)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&start, arguments, 2, 0)) return error;
    // -1 is the answer both for a text that does not occur and for a start outside this String.
    std::int32_t found = -1;
    // A negative start turns into a huge unsigned number and fails here. A start equal to the
    // length fails as well: in a text of 3 units, start 3 gives -1 even for an empty search text,
    // and an empty String gives -1 for every search.
    if (static_cast<std::uint32_t>(start) < static_cast<std::uint32_t>(text_.GetLength())) {
        // Only an absent search text (no object, or a reference to none) is the null text, found
        // at 0; an empty String of any making is found at the start.
        if (GetRealObject(arguments->GetAt(1)) == nullptr) {
            // The start plays no part here: with start 2 the result is still 0.
            found = 0;
        } else {
            // The views carry their lengths, so the search does not depend on terminators. The
            // position found counts from the beginning of the text, not from start: "bc" in
            // "abcabc" from 2 gives 4.
            const std::u16string_view text(text_.GetText(), static_cast<std::size_t>(text_.GetLength()));
            const std::size_t at = text.find(
                std::u16string_view(pattern.GetText(), static_cast<std::size_t>(pattern.GetLength())),
                static_cast<std::size_t>(start));
            if (at != std::u16string_view::npos) found = static_cast<std::int32_t>(at);
        }
    }
    PushIntegerResult(context, found);
    return nullptr;
}

TZKError VQSString::MemberReplace(VQSValueServices* context, VQSElementArray* arguments) {
    VWideString oldText;
    VWideString newText;
    std::int32_t usePattern = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 3, 4)) return error;
    if (TZKError error = VQSValueServices::GetArgString(&oldText, arguments, 1, nullptr)) return error;
    if (TZKError error = VQSValueServices::GetArgString(&newText, arguments, 2, nullptr)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&usePattern, arguments, 3, 0)) return error;
    VWideString result;
    // The pattern way is tried only when the fourth entry is not 0. If it fails, its error is
    // dropped and the same two texts go through the plain replacement, so the script cannot tell
    // the two cases apart.
    if (usePattern == 0 || !ReplacePattern(&result, oldText, newText)) {
        // An empty old text replaces nothing, so the scan always ends.
        result = text_.Replace(oldText.GetText(), newText.GetText());
    }
    PushText(context, static_cast<VWideString&&>(result));
    return nullptr;
}

TZKError VQSString::MemberSeparate(VQSValueServices* context, VQSElementArray* arguments) {
    VWideString separator;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 3)) return error;
    auto* array = static_cast<VQSArray*>(VQSValueServices::GetArgObject(arguments, 1, u"Array"));
    if (array == nullptr) return "引数に Array オブジェクトが指定されていません";
    // A separator that is left out stays empty, which selects tokenizing below.
    if (TZKError error = VQSValueServices::GetArgString(&separator, arguments, 2, nullptr)) return error;
    // The pieces are gathered apart and handed over together: a failure adds nothing.
    VQSElementArray pieces;
    // SeparateAt must not be given an empty separator: find would return c itself, c would never
    // advance, and empty pieces would be added without end.
    if (separator.IsEmpty()) {
        if (TZKError error = SeparateTokens(pieces)) return error;
    } else if (!SeparateAt(pieces, separator)) {
        return kNoMemoryText;
    }
    VQSElementArray& elements = array->GetElements();
    // The pieces go behind the elements the Array already has, so repeated calls accumulate.
    // MemberIsMatchUsage, in contrast, replaces the contents.
    if (!elements.MoveRange(pieces, 0, pieces.GetCount(), elements.GetCount())) return kNoMemoryText;
    PushIntegerResult(context, 0);
    return nullptr;
}

// Cuts the text at each separator and keeps empty pieces, so n separators give n + 1 pieces. With
// "," the text "a,b,,c" is cut at 1, 3 and 4 and gives "a", "b", "" and "c". False means that
// memory ran out; pieces may then hold a part of the result, which the caller drops.
bool VQSString::SeparateAt(VQSElementArray& pieces, const VWideString& separator) const {
    const std::u16string_view text(text_.GetText(), static_cast<std::size_t>(text_.GetLength()));
    const std::u16string_view mark(separator.GetText(), static_cast<std::size_t>(separator.GetLength()));
    std::size_t c = 0;
    while (c < text.size()) {
        const std::size_t i = text.find(mark, c);
        if (i == std::u16string_view::npos) break;
        if (!AddPiece(pieces, text_.Middle(static_cast<std::int32_t>(c), static_cast<std::int32_t>(i - c)))) {
            return false;
        }
        // The search goes on behind the whole separator, so matches do not overlap: "aaa" cut at
        // "aa" gives "" and "a".
        c = i + mark.size();
    }
    // The rest is added even when it is empty: "a," ends the loop with c at 2 and still gets an
    // empty last piece, and an empty text gives one empty piece.
    return AddPiece(pieces, text_.Middle(static_cast<std::int32_t>(c), -1));
}

// Wraps the text in a new String and hands its ownership to the list. When the list cannot take
// it, the String is deleted here, so the caller has nothing to release after a false.
bool VQSString::AddPiece(VQSElementArray& pieces, VWideString text) {
    auto* piece = new VQSString();
    if (piece == nullptr) return false;
    piece->text_ = static_cast<VWideString&&>(text);
    if (pieces.Add(piece) >= 0) return true;
    delete piece;
    return false;
}

TZKError VQSString::MemberCalculate(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    if (calculator == nullptr) return "定数式の評価機能が利用できません。";
    // The message String is optional; an argument of another type is ignored rather than reported.
    VQSString* message = StringArgument(arguments, 1);
    VQSObject* value = nullptr;
    const TZKError failure = calculator(context, text_.GetText(), &value);
    if (failure != nullptr) {
        // The evaluator may have set a value before it failed. That value has no other owner at
        // this point, so it is deleted and cleared before the result is chosen.
        delete value;
        value = nullptr;
        // The message is written only after the evaluation has ended, so a script may pass the
        // String that holds the expression itself.
        if (message != nullptr) message->text_.AssignNarrowText(GetErrorMessage(failure));
    } else if (message != nullptr) {
        // Emptying the message on success keeps the text of an earlier failure from being taken
        // for a new one.
        message->text_.FreeBuffer();
    }
    // A failed evaluation still succeeds as a call: its result is an empty Reference.
    if (value == nullptr) value = context->AllocateObject(kQSTypeReference);
    // An evaluator that reports success without giving a value also ends with the empty Reference.
    context->PushObject(value);
    return nullptr;
}

TZKError VQSString::MemberCall(VQSValueServices* context, VQSElementArray* arguments) {
    if (text_.IsEmpty()) return "不正な関数の呼び出しです。";
    // The called function takes the arguments followed by this String; the name is copied
    // because the call may release this String's holder.
    const VWideString name(text_);
    if (arguments->GetCount() > 0) {
        // The list turns from [this, a, b] into [a, b, this]. The String is added at the end
        // before it leaves the front, so the list holds it throughout, and a failed Add leaves the
        // order untouched.
        if (arguments->Add(arguments->GetAt(0)) < 0) return kNoMemoryText;
        arguments->RemoveAt(0);
    }
    // Nothing is pushed here, unlike in the other members, and an error from the call is passed on
    // unchanged.
    return context->CallGlobalFunction(name.GetText());
}
