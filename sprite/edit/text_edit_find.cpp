// Searching the text edit's text with the text-pattern language, one paragraph at a time.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/format/format_node.h"
#include "foundation/format/stream_wide_string.h"
#include "foundation/text/narrow_string.h"
#include "sprite/edit/text_edit_sprite.h"

namespace {

struct Match {
    std::int32_t start = -1;
    std::int32_t end = -1;
};

// The matches of the compiled pattern in the matcher's text whose candidates lie from `from` up to
// (not including) `before`: the first one, or the last one when `last` is set.
Match FindInParagraph(VStreamWideString* matcher, const VFormatNode& pattern, std::int32_t from,
                      std::int32_t before, bool last) {
    Match found;
    std::int32_t position = from;
    while (position <= matcher->GetLength()) {
        matcher->SetPosition(static_cast<std::uint32_t>(position));
        const std::int32_t candidate = matcher->SearchNodeList(&pattern, 0, kFormatStepScan);
        if (candidate < 0 || candidate >= before) break;
        matcher->SetPosition(static_cast<std::uint32_t>(candidate));
        if (matcher->MatchNodeList(&pattern, 0, nullptr, nullptr) == nullptr) {
            found = {candidate, static_cast<std::int32_t>(matcher->GetPosition())};
            if (!last) break;
        }
        // The next candidate lies after this one, so the paragraph is searched to its end.
        position = candidate + 1;
    }
    return found;
}

}  // namespace

std::int32_t VTextEditSprite::FindText(const VWideString& pattern, std::int32_t start, std::int32_t direction,
                                       std::int32_t* end, VStreamWideString* matcher) {
    VTextEditSprite* document = Document();
    if (document != this) return document->FindText(pattern, start, direction, end, matcher);
    VStreamWideString own;
    if (matcher == nullptr) matcher = &own;
    VStreamWideString patternText(pattern);
    VFormatNode compiled;
    VString error;
    if (matcher->CompileFormat(&compiled, &patternText, &error) != 0) return -1;
    // Paragraphs: runs of lines that end with a line feed, or with the last line.
    std::vector<std::pair<std::size_t, std::size_t>> paragraphs;  // first line, one past the last
    for (std::size_t i = 0, first = 0; i < m_lines.size(); ++i) {
        if (m_lines[i]->EndsWithLineFeed() || i + 1 == m_lines.size()) {
            paragraphs.emplace_back(first, i + 1);
            first = i + 1;
        }
    }
    if (paragraphs.empty()) return -1;
    const auto startLine = static_cast<std::size_t>(
        std::min(LineFromPosition(start), static_cast<std::int32_t>(m_lines.size()) - 1));
    std::size_t index = 0;
    while (paragraphs[index].second <= startLine) ++index;
    const bool forward = direction >= 0;
    for (std::size_t step = 0;; ++step) {
        const auto [first, last] = paragraphs[index];
        std::u16string text;
        for (std::size_t i = first; i < last; ++i) text += m_lines[i]->text;
        matcher->Assign(
            VWideString::VWideStringWithLength(text.data(), static_cast<std::int32_t>(text.size())));
        const std::int32_t origin = m_lines[first]->start;
        const std::int32_t offset = std::max(start - origin, 0);
        const bool home = step == 0;
        const Match found = forward ? FindInParagraph(matcher, compiled, home ? offset : 0, INT32_MAX, false)
                                    : FindInParagraph(matcher, compiled, 0, home ? offset : INT32_MAX, true);
        if (found.start >= 0) {
            if (end != nullptr) *end = origin + found.end;
            return origin + found.start;
        }
        if (forward ? index + 1 >= paragraphs.size() : index == 0) return -1;
        index = forward ? index + 1 : index - 1;
    }
}
