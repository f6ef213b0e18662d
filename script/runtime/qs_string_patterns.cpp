// The String's members that work with the text stream: pattern replacement, tokenizing and
// pattern matching.
#include "script/runtime/qs_context.h"
#include "script/runtime/qs_string.h"

bool VQSString::ReplacePattern(VWideString*, const VWideString&, const VWideString&) const {
    return false;
}

bool VQSString::SeparateTokens(VQSElementArray&) const {
    return false;
}

TZKError VQSString::MemberIsMatchUsage(VQSContext*, VQSElementArray*) {
    return "書式構文のエラー：";
}
