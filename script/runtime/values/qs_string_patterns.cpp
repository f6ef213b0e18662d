// The String's members that read its text as a text stream: pattern replacement, tokenizing and
// pattern matching.
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"

namespace {

// Steps between pattern matches by whole tokens (SkipToken).
constexpr std::int32_t kReplaceStepMode = 0;

// Only SeparateTokens needs this maker; replacing and matching build their streams directly and
// work while it is null.
VQSString::TokenStreamMaker tokenStreamMaker = nullptr;

}  // namespace

void VQSString::SetTokenStreamMaker(TokenStreamMaker maker) {
    tokenStreamMaker = maker;
}

bool VQSString::ReplacePattern(VWideString* result, const VWideString& pattern,
                               const VWideString& replacement) const {
    VStreamWideString text(text_);
    VStreamWideString patternStream(pattern);
    // Any failure becomes false and its text is lost; MemberReplace then falls back to plain
    // replacement.
    return text.ReplaceFormat(result, &patternStream, replacement.GetText(), kReplaceStepMode) == nullptr;
}

TZKError VQSString::SeparateTokens(VQSElementArray& pieces) const {
    if (tokenStreamMaker == nullptr) return "字句解析機能が利用できません。";
    const std::unique_ptr<VStreamWideString> stream = tokenStreamMaker(text_);
    if (stream == nullptr) return kNoMemoryText;
    for (;;) {
        // The kind is reset for every token, so one left from the round before cannot keep the
        // loop going. A text without tokens adds no piece, whereas SeparateAt adds at least one.
        std::int32_t kind = kTokenNone;
        VWideString token = stream->GetToken(&kind);
        if (kind == kTokenNone) return nullptr;
        // Pieces added before a failure stay in the list; MemberSeparate discards them with its
        // local list.
        if (!AddPiece(pieces, static_cast<VWideString&&>(token))) return kNoMemoryText;
    }
}

TZKError VQSString::MemberIsMatchUsage(VQSValueServices* context, VQSElementArray* arguments) {
    VWideString pattern;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 4)) return error;
    if (TZKError error = VQSValueServices::GetArgString(&pattern, arguments, 1, nullptr)) return error;
    VStreamWideString text(text_);
    VStreamWideString patternStream(pattern);
    VString message;
    VCaptureArray captures;
    // A text that does not match is no script error: the call succeeds and its result String holds
    // the reason. An empty result means a match.
    const TZKError failure = text.MatchFormat(&patternStream, &message, &captures);
    if (failure == nullptr) {
        // The Array and the position are optional and are written only on a match; otherwise they
        // keep their old contents.
        if (auto* array = static_cast<VQSArray*>(VQSValueServices::GetArgObject(arguments, 2, u"Array"))) {
            VQSElementArray pieces;
            for (std::int32_t i = 0; i < captures.GetCount(); ++i) {
                const VWideString* capture = captures.GetAt(i);
                // A capture without text still gets an empty piece, so the Array's indexes stay
                // equal to the capture numbers.
                if (!AddPiece(pieces, capture != nullptr ? *capture : VWideString())) {
                    return kNoMemoryText;
                }
            }
            if (!array->ReplaceElements(pieces)) return kNoMemoryText;
        }
        VQSObject* position = GetRealObject(arguments->GetAt(3));
        if (position != nullptr && position->GetTypeTag() == kQSTypeInteger) {
            // The Integer object passed by the script is changed in place and receives the
            // position that the text stream has reached.
            static_cast<VQSInteger*>(position)->SetValue(static_cast<std::int64_t>(text.GetPosition()));
        }
        message.FreeBuffer();
    } else if (message.IsEmpty()) {
        // The general error text is used only when MatchFormat left no message of its own.
        message.AssignText(GetErrorMessage(failure));
    }
    auto* result = static_cast<VQSString*>(context->AllocateObject(kQSTypeString));
    if (result != nullptr) result->text_.AssignNarrowText(message.GetText());
    context->PushObject(result);
    return nullptr;
}
