// The pattern search: the nearest place where the rest of a pattern can begin. The answer of
// every place of the pattern is kept for the search (see VFormatSearch), so each is worked out
// once and cycles through groups that can be empty end; a replacement also keeps the answers of
// node scans across its searches (see VFormatScanMemo).
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "foundation/format/format_node.h"
#include "foundation/format/format_scan_memo.h"
#include "foundation/format/format_search.h"
#include "foundation/format/stream_wide_string.h"

namespace {

// The earlier of two positions, -1 standing for none.
std::int32_t Earlier(std::int32_t a, std::int32_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

std::int32_t VStreamWideString::SearchNodeList(const VFormatNode* group, std::int32_t first,
                                               std::int32_t mode) {
    VFormatSearch search;
    const std::int32_t found = SearchListIn(search, group, first, mode);
    return search.GaveUp() ? -1 : found;
}

std::int32_t VStreamWideString::SearchNode(const VFormatNode* group, std::int32_t index,
                                           const VFormatNode* node, std::int32_t mode) {
    VFormatSearch search;
    const std::int32_t found = SearchNodeIn(search, group, index, node, mode);
    return search.GaveUp() ? -1 : found;
}

std::int32_t VStreamWideString::SearchListIn(VFormatSearch& search, const VFormatNode* group,
                                             std::int32_t first, std::int32_t mode) {
    if (group == nullptr) return -1;
    first = std::max(first, 0);
    const std::int32_t known = search.Find(group, first);
    if (known == VFormatSearch::kPending) return -1;
    if (known != VFormatSearch::kUnknown) return known;
    if (!search.Enter()) return -1;
    if (!search.Store(group, first, VFormatSearch::kPending)) {
        search.Leave();
        return -1;
    }
    std::int32_t answer = -1;
    std::int32_t i = first;
    for (; i < group->GetCount(); ++i) {
        const VFormatNode* node = group->GetAt(i);
        const VFormatNodeType type = node->GetType();
        if (type == kFormatCaptureStart || type == kFormatCaptureEnd || type == kFormatBlanks) continue;
        if (type == kFormatRepeat) {
            if (i == 0) continue;
            answer = Earlier(SearchNodeIn(search, nullptr, -1, group->GetAt(i - 1), mode),
                             SearchListIn(search, group, i + 1, mode));
        } else {
            answer = SearchNodeIn(search, group, i, node, mode);
        }
        break;
    }
    if (i >= group->GetCount()) {
        // The rest of the pattern goes on in the enclosing groups; alternatives are passed through.
        const VFormatNode* inner = group;
        const VFormatNode* outer = group->GetParent();
        if (outer != nullptr && outer->GetType() == kFormatAlternatives) {
            inner = outer;
            outer = outer->GetParent();
        }
        if (outer != nullptr && (outer->GetType() == kFormatGroup || outer->GetType() == kFormatOptional)) {
            answer = SearchListIn(search, outer, outer->IndexOf(inner) + 1, mode);
        }
    }
    search.Store(group, first, answer);
    search.Leave();
    return answer;
}

std::int32_t VStreamWideString::SearchNodeIn(VFormatSearch& search, const VFormatNode* group,
                                             std::int32_t index, const VFormatNode* node, std::int32_t mode) {
    switch (node->GetType()) {
        case kFormatOptional: {
            std::int32_t found = SearchListIn(search, node, 0, mode);
            if (found < 0 && group != nullptr) found = SearchListIn(search, group, index + 1, mode);
            return found;
        }
        case kFormatAlternatives: {
            std::int32_t found = -1;
            for (std::int32_t i = 0; i < node->GetCount(); ++i) {
                found = Earlier(found, SearchListIn(search, node->GetAt(i), 0, mode));
            }
            return found == length_ ? -1 : found;
        }
        default:
            return ScanForNode(node, mode);
    }
}

// The first position from here on where the node matches; the end of the text is tried too.
// During a replacement the answers are kept: a scan stops at the first position already worked
// out, and every position it passed gets its answer.
std::int32_t VStreamWideString::ScanForNode(const VFormatNode* node, std::int32_t mode) {
    std::int32_t* slots = scanMemo_ != nullptr ? scanMemo_->NodeSlots(node, mode) : nullptr;
    const std::uint32_t start = position_;
    std::int32_t found = -1;
    for (;;) {
        const std::uint32_t at = position_;
        assert(at <= static_cast<std::uint32_t>(length_));
        if (slots != nullptr && VFormatScanMemo::IsAnswer(slots[at])) {
            found = VFormatScanMemo::Answer(slots[at]);
            break;
        }
        if (MatchNode(node, nullptr, nullptr) == nullptr) {
            found = static_cast<std::int32_t>(at);
            break;
        }
        position_ = at;
        if (IsAtEnd()) break;
        if (node->GetType() == kFormatClass || node->GetType() == kFormatLiteral) {
            ++position_;
        } else {
            if (mode == kFormatStepScan) {
                ScanToken(nullptr);
            } else {
                SkipToken();
            }
            SkipSpace();
        }
        if (position_ <= at) position_ = at + 1;
        if (slots != nullptr) slots[at] = VFormatScanMemo::FromLink(position_);
    }
    if (slots != nullptr) {
        std::uint32_t at = start;
        while (VFormatScanMemo::IsLink(slots[at])) {
            const std::uint32_t next = VFormatScanMemo::Link(slots[at]);
            assert(next > at);
            slots[at] = VFormatScanMemo::FromAnswer(found);
            at = next;
        }
        slots[at] = VFormatScanMemo::FromAnswer(found);
    }
    position_ = start;
    return found;
}
