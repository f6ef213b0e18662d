// The whole-pattern operations: compile a pattern, then match, search or replace with it, and
// the expansion of captures into a replacement template.
#include <algorithm>
#include <cstdint>

#include "foundation/format/format_messages.h"
#include "foundation/format/format_node.h"
#include "foundation/format/format_scan_memo.h"
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"

TZKError VStreamWideString::MatchFormat(VStreamWideString* pattern, VString* error, VCaptureArray* captures) {
    if (captures != nullptr) captures->DeleteAll();
    VFormatNode root;
    VString message;
    if (CompileFormat(&root, pattern, &message) != 0) {
        if (error == nullptr) return kFormatSyntaxError;
        error->AssignText(kFormatSyntaxErrorPrefix);
        error->Append(message);
        return error->GetText();
    }
    return MatchNodeList(&root, 0, error, captures);
}

std::int32_t VStreamWideString::SearchFormat(VStreamWideString* pattern, std::int32_t mode) {
    VFormatNode root;
    VString message;
    if (CompileFormat(&root, pattern, &message) != 0) return -1;
    return SearchNodeList(&root, 0, mode);
}

TZKError VStreamWideString::ReplaceFormat(VWideString* result, VStreamWideString* pattern,
                                          const char16_t* replacement, std::int32_t mode) {
    VFormatNode root;
    VString message;
    if (CompileFormat(&root, pattern, &message) != 0) return kFormatSyntaxError;
    // Every search of this loop starts later in the same text: the scans share their answers.
    VFormatScanMemo memo(static_cast<std::uint32_t>(length_));
    VFormatScanMemo* const outerMemo = scanMemo_;
    scanMemo_ = &memo;
    // The text is gathered here, piece by piece without copies of the pieces, and handed over
    // at the end.
    VStreamWideString gathered;
    VCaptureArray captures;
    bool stored = result->AssignText(nullptr);
    std::uint32_t copied = position_;  // the text before it is in the result
    for (std::int32_t found = SearchNodeList(&root, 0, mode); found >= 0 && stored;
         found = SearchNodeList(&root, 0, mode)) {
        const auto at = static_cast<std::uint32_t>(found);
        position_ = at;
        // A try is made without messages and without captures, which would copy text that a
        // failed try throws away; a match is then made again collecting its captures.
        captures.DeleteAll();
        bool matched = MatchNodeList(&root, 0, nullptr, nullptr) == nullptr;
        if (matched) {
            position_ = at;
            matched = MatchNodeList(&root, 0, nullptr, &captures) == nullptr;
        }
        if (matched) {
            VWideString expanded(replacement);
            ExpandCaptures(&expanded, &captures);
            stored = gathered.AppendUnits(data_ + copied, static_cast<std::int32_t>(at - copied)) &&
                     gathered.Append(expanded);
            copied = position_;
        }
        // A failed or empty match would be found again at the same place: move on one character.
        if (position_ == at) {
            if (IsAtEnd()) break;
            ++position_;
        }
    }
    stored = stored &&
             gathered.AppendUnits(GetText() + copied, length_ - static_cast<std::int32_t>(copied)) &&
             result->Append(gathered);
    position_ = copied;
    scanMemo_ = outerMemo;
    return stored ? nullptr : kFormatNoMemory;
}

TZKError VStreamWideString::ExpandCaptures(VWideString* replacement, const VCaptureArray* captures) {
    const char16_t* text = replacement->GetText();
    const std::int32_t length = replacement->GetLength();
    const std::int32_t count = captures != nullptr ? captures->GetCount() : 0;
    VStreamWideString out;  // appended to without copies of the pieces
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t open = i;
        while (open < length && text[open] != u'%') ++open;
        std::int32_t close = open + 1;
        while (close < length && text[close] != u'%') ++close;
        if (close >= length) break;  // no closing %: the rest stays as it is
        out.AppendUnits(text + i, open - i);
        if (close == open + 1) {
            out.AppendChar(u'%');
        } else {
            std::int32_t k = open + 1;
            while (k < close && IsBlank(text[k])) ++k;
            const bool negative = k < close && text[k] == u'-';
            if (k < close && (text[k] == u'+' || text[k] == u'-')) ++k;
            std::int64_t index = -1;
            for (; k < close && text[k] >= u'0' && text[k] <= u'9'; ++k) {
                index = std::min<std::int64_t>(std::max<std::int64_t>(index, 0) * 10 + (text[k] - u'0'),
                                               INT32_MAX);
            }
            if (negative && index > 0) index = -index;
            const VWideString* capture =
                index >= 0 && index < count ? captures->GetAt(static_cast<std::int32_t>(index)) : nullptr;
            if (capture != nullptr) out.Append(*capture);
        }
        i = close + 1;
    }
    out.AppendUnits(text + i, length - i);
    replacement->Assign(out);
    return nullptr;
}
