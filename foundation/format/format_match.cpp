// The pattern matcher. Matching goes forward without backtracking: each node is matched once,
// the first alternative that matches is taken, and %s / %x search for the nearest place where the
// rest of the pattern can begin. Recursion follows the nesting of the pattern, which the compiler
// bounds; repetitions are loops that stop when an iteration passes no text.
#include <algorithm>
#include <cstdint>

#include "foundation/format/format_messages.h"
#include "foundation/format/format_node.h"
#include "foundation/format/format_search.h"
#include "foundation/format/stream_runs.h"
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"

namespace {

// Null stands for success throughout the matcher, so the returned message doubles as the failure
// flag. It is the caller's constant, not the copy in `error`, and stays valid whatever happens to
// `error` later.
TZKError Fail(VString* error, const char* message) {
    if (error != nullptr) error->AssignText(message);
    return message;
}

// Both texts must hold at least n units. Case folding covers a to z only ('a' 0x61 becomes 'A'
// 0x41); letters outside ASCII have to be equal as they stand.
bool SameUnits(const char16_t* a, const char16_t* b, std::int32_t n, bool noCase) {
    for (std::int32_t i = 0; i < n; ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (noCase) {
            if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 0x20);
            if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 0x20);
        }
        if (x != y) return false;
    }
    return true;
}

// "<passed> が <expected> と一致しません。", the passed text cut at a NUL.
TZKError Mismatch(VString* error, const char16_t* passed, std::int32_t n, const VWideString& expected) {
    // Callers that pass no `error` only test for null, so a constant spares them the conversions
    // below.
    if (error == nullptr) return "文字列が一致しません。";
    std::int32_t shown = 0;
    while (shown < n && passed[shown] != 0) ++shown;
    error->Assign(VString::VStringFromWideText(passed, shown));
    error->AppendText(" が ");
    error->Append(VString::VStringFromWideText(expected.GetText(), expected.GetLength()));
    error->AppendText(" と一致しません。");
    return error->GetText();
}

// Codes below 128 are looked up in the node's bit set, the others in its text. The comparison with
// the flag inverts the answer for a negated class: a listed character gives true != true, so it is
// refused.
bool IsClassMember(const VFormatNode* node, char16_t c) {
    const bool member = c < 128 ? node->HasClassMember(c) : node->GetNodeText().FindCharFrom(c, 0) >= 0;
    return member != ((node->GetFlags() & kFormatNegated) != 0);
}

// The array that an inner part of the pattern collects its captures into before they are moved
// to the caller's: none when the caller collects none, so that no text is copied for nothing.
VCaptureArray* Collecting(VCaptureArray& inner, const VCaptureArray* captures) {
    return captures != nullptr ? &inner : nullptr;
}

// Appends the captures of `from` to `to` (they are deleted with `from` when `to` is null).
bool MoveCaptures(VCaptureArray& from, VCaptureArray* to) {
    if (to == nullptr || from.GetCount() == 0) return true;
    if (!to->InsertArray(to->GetCount(), from)) return false;
    // `to` owns the captures now, so `from` has to forget them without deleting them. After a
    // failed insertion they stay in `from` and go with it.
    from.RemoveAll();
    return true;
}

bool AddCapture(VCaptureArray* to, const char16_t* text, std::int32_t n) {
    if (to == nullptr) return true;
    auto* capture = new VWideString(VWideString::VWideStringWithLength(text, n));
    if (capture == nullptr) return false;
    // An empty copy of a non-empty text means that its memory could not be obtained; with n = 0 an
    // empty capture is a proper result.
    if (n > 0 && capture->IsEmpty()) {
        delete capture;
        return false;
    }
    if (to->Add(capture) < 0) {
        delete capture;
        return false;
    }
    return true;
}

// Stands in for groups that were not taken. With [(a)](b) and only b present, the captures are ""
// and "b", so b keeps index 1.
bool AddEmptyCaptures(VCaptureArray* to, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (!AddCapture(to, nullptr, 0)) return false;
    }
    return true;
}

}  // namespace

// Matches one node at the current position: on success the position is behind the passed text, on
// failure it is back where it was. Lists go through MatchNodeList, which handles the nodes that
// depend on their neighbours.
TZKError VStreamWideString::MatchNode(const VFormatNode* node, VString* error, VCaptureArray* captures) {
    const std::uint32_t start = position_;
    TZKError result = nullptr;
    switch (node->GetType()) {
        case kFormatToken:
        case kFormatLiteral: {
            const VWideString& expected = node->GetNodeText();
            if (node->GetType() == kFormatToken) {
                // The text decides how far a token reaches: if 3 units are passed where 2 are
                // expected, the length test below fails even when the first 2 agree.
                ScanToken(nullptr);
            } else {
                // Stops at the end of the text: a literal of 5 units with 3 left gives n = 3 and
                // fails on length.
                position_ = std::min<std::uint32_t>(start + static_cast<std::uint32_t>(expected.GetLength()),
                                                    length_);
            }
            // The maximum keeps the unsigned difference from wrapping should the position lie
            // before `start`.
            const std::int32_t n = static_cast<std::int32_t>(std::max(start, position_) - start);
            const char16_t* passed = GetText() + start;
            // The lengths are compared first because SameUnits reads n units from both sides. An
            // empty expected text never matches.
            if (expected.IsEmpty() || n != expected.GetLength() ||
                !SameUnits(passed, expected.GetText(), n, (node->GetFlags() & kFormatNoCase) != 0)) {
                result = Mismatch(error, passed, n, expected);
            }
            break;
        }
        case kFormatBlanks:
            SkipSpace();
            break;
        case kFormatSkipToChar: {
            const char16_t c = node->GetNodeText().CharAt(0);
            SkipToChar(c, 0);
            // Tells a stop at the character from running out of text. The character itself is left
            // for the next node.
            if (PeekChar() != c) {
                if (error == nullptr) {
                    result = "閉じ記号が見つかりません。";
                } else {
                    error->Assign(VString::VStringFromWideText(&c, 1));
                    error->AppendText(" 記号が見つかりません。");
                    result = error->GetText();
                }
            }
            break;
        }
        case kFormatAnyToken:
            // Succeeds even when no text is passed, so a repetition of this node relies on the
            // position check in MatchNodeList to end.
            ScanToken(nullptr);
            break;
        case kFormatNumber: {
            if (SkipSpace() != 0) break;
            if (PeekChar() == u'+' || PeekChar() == u'-') ++position_;
            SkipSpace();
            // Taken behind the sign and its blanks, so "- 12" is accepted while a sign followed by
            // no digit is refused.
            const std::uint32_t digits = position_;
            PassRun(VFormatScanMemo::kRunDigits, nullptr, 0,
                    [](char16_t c) { return c >= u'0' && c <= u'9'; });
            if (position_ == digits) result = Fail(error, "10進数字列ではありません。");
            break;
        }
        case kFormatEnd:
            if (SkipSpace() == 0) result = Fail(error, "末尾に不正な文字を発見しました。");
            break;
        case kFormatClass: {
            const std::uint32_t from = position_;
            if ((node->GetFlags() & kFormatRepeated) != 0) {
                // The run takes every member it can and gives none back: a repeated class of a,
                // followed by a literal a, fails on "aaa".
                PassRun(VFormatScanMemo::kRunClass, node, 0,
                        [node](char16_t c) { return IsClassMember(node, c); });
            } else if (!IsAtEnd() && IsClassMember(node, data_[position_])) {
                ++position_;
            }
            if (position_ == from) result = Fail(error, "文字コードが適合しません。");
            break;
        }
        case kFormatOptional: {
            VCaptureArray found;
            // Reached when a repetition tries the group again. Here a group that does not match is
            // a failure, which ends the repetition; MatchNodeList treats its first occurrence as
            // optional.
            result = MatchNodeList(node, 0, error, Collecting(found, captures));
            if (result == nullptr && !MoveCaptures(found, captures)) result = Fail(error, kFormatNoMemory);
            break;
        }
        case kFormatAlternatives:
            result = MatchAlternatives(node, error, captures);
            break;
        // These succeed without moving, since a skip needs the nodes after it and only
        // MatchNodeList knows them. Repeating one therefore ends at once.
        case kFormatSkip:
        case kFormatScanSkip:
        case kFormatGroup:
            break;
        default:  // a repetition or a capture mark has nothing to match by itself
            result = MakeErrorCode(kErrorCodeGeneral);
            break;
    }
    if (result != nullptr) position_ = start;
    return result;
}

// A failed alternative restores the position, so each one starts at the same place. The choice is
// final even if the rest of the pattern fails later. When none matches, the error is that of the
// last one tried.
TZKError VStreamWideString::MatchAlternatives(const VFormatNode* node, VString* error,
                                              VCaptureArray* captures) {
    TZKError result = MakeErrorCode(kErrorCodeGeneral);
    VCaptureArray found;
    std::int32_t chosen = 0;
    for (; chosen < node->GetCount(); ++chosen) {
        result = MatchNodeList(node->GetAt(chosen), 0, error, Collecting(found, captures));
        if (result == nullptr) break;
        // A failed alternative may have collected captures before it failed; they must not mix
        // with those of the next.
        found.DeleteAll();
    }
    if (result != nullptr) return result;
    // Clears the message that an earlier, failed alternative may have left.
    if (error != nullptr) error->AssignText("");
    // Alternatives not taken give empty strings, so every capture keeps its number.
    bool stored = true;
    // Goes through the alternatives in pattern order: when the second of {(a)|(b)(c)} is taken,
    // the captures are "", b and c.
    for (std::int32_t i = 0; i < node->GetCount() && stored; ++i) {
        stored = i == chosen ? MoveCaptures(found, captures)
                             : AddEmptyCaptures(captures, VFormatNode::CountCaptures(node->GetAt(i)));
    }
    return stored ? nullptr : Fail(error, kFormatNoMemory);
}

// Matches the children from `first` on, each where the one before stopped. A failure restores the
// position but leaves captures already added in `captures`; callers that can go on after a failure
// therefore pass an array of their own.
TZKError VStreamWideString::MatchNodeList(const VFormatNode* group, std::int32_t first, VString* error,
                                          VCaptureArray* captures) {
    const std::uint32_t start = position_;
    // Wider than a position, so that -1 can mean "no open capture" beside every 32-bit value.
    std::int64_t captureStart = -1;
    TZKError result = nullptr;
    for (std::int32_t i = std::max(first, 0); i < group->GetCount() && result == nullptr; ++i) {
        const VFormatNode* node = group->GetAt(i);
        switch (node->GetType()) {
            case kFormatSkip:
            case kFormatScanSkip: {
                VFormatSearch search;
                // Only the start of the rest is searched for, and the first place found is final:
                // skipping to a, then b, in "a x a b" stops at the first a and fails at x.
                const std::int32_t found = SearchListIn(search, group, i + 1, node->GetType());
                if (found >= 0 && !search.GaveUp()) {
                    position_ = static_cast<std::uint32_t>(found);
                } else {
                    result =
                        Fail(error, search.GaveUp() ? kFormatTooComplex : "適合する書式が見つかりません。");
                }
                break;
            }
            case kFormatRepeat: {
                if (i == 0) break;
                // The step before has already matched this node once, so the loop adds only
                // further times.
                const VFormatNode* repeated = group->GetAt(i - 1);
                for (;;) {
                    // An iteration that passes no text would come back the same forever: it ends
                    // the repetition, and its captures are dropped.
                    const std::uint32_t before = position_;
                    VCaptureArray found;
                    // No message is asked for, because a failed try is the normal end of a
                    // repetition.
                    if (MatchNode(repeated, nullptr, Collecting(found, captures)) != nullptr ||
                        position_ == before) {
                        break;
                    }
                    // Each iteration appends its own captures: three passes of [(a)]* give three,
                    // and the indexes of later captures shift accordingly.
                    if (!MoveCaptures(found, captures)) {
                        result = Fail(error, kFormatNoMemory);
                        break;
                    }
                }
                break;
            }
            case kFormatCaptureStart:
                captureStart = position_;
                break;
            case kFormatCaptureEnd:
                if (captureStart >= 0 && captures != nullptr) {
                    const std::uint32_t from = static_cast<std::uint32_t>(captureStart);
                    if (!AddCapture(captures, GetText() + from,
                                    static_cast<std::int32_t>(std::max(from, position_) - from))) {
                        result = Fail(error, kFormatNoMemory);
                    }
                    captureStart = -1;
                }
                break;
            case kFormatOptional: {
                // An optional group that does not match is no failure: its message is not made.
                VCaptureArray found;
                // The list restores the position when it fails, so the next node starts where the
                // group would have.
                const bool stored = MatchNodeList(node, 0, nullptr, Collecting(found, captures)) == nullptr
                                        ? MoveCaptures(found, captures)
                                        : AddEmptyCaptures(captures, VFormatNode::CountCaptures(node));
                if (!stored) result = Fail(error, kFormatNoMemory);
                break;
            }
            case kFormatAlternatives:
                result = MatchAlternatives(node, error, captures);
                break;
            case kFormatGroup:
                // A failure here fails this list too, so captures can go straight to the caller's
                // array.
                result = MatchNodeList(node, 0, error, captures);
                break;
            default:
                // Node types that can hold captures are handled above, so none are passed on.
                result = MatchNode(node, error, nullptr);
                break;
        }
    }
    if (result != nullptr) position_ = start;
    return result;
}
