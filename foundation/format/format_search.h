// The working state of one pattern search. Every place (group, child index) of the pattern
// answers the same during one search, since the text position does not move, so each answer is
// kept: a place is worked out once, which keeps patterns such as "[ ][ ][ ]..." from taking
// exponential time, and a place met again while it is being worked out (a repetition of a group
// that can be empty, "[ ]*") answers "none" instead of recursing forever. The depth of the
// search's recursion is bounded; a search that reaches the bound gives up and says so.
#pragma once
#include <cstdint>

class VFormatNode;

class VFormatSearch {
public:
    // The deepest recursion of one search; far beyond what a written pattern needs.
    static constexpr std::int32_t kMaxDepth = 400;
    static constexpr std::int32_t kUnknown = -2;  // not yet worked out
    static constexpr std::int32_t kPending = -3;  // being worked out

    VFormatSearch() = default;
    VFormatSearch(const VFormatSearch&) = delete;
    VFormatSearch& operator=(const VFormatSearch&) = delete;
    ~VFormatSearch();

    // The answer kept for the place, kUnknown or kPending.
    std::int32_t Find(const VFormatNode* group, std::int32_t index) const;
    // Keeps an answer (or kPending); false when no room could be made.
    bool Store(const VFormatNode* group, std::int32_t index, std::int32_t answer);

    // Enter before each recursive step and Leave after it; Enter answers false at the bound.
    bool Enter();
    void Leave() { --depth_; }
    // True once the search gave up (the bound, or no memory for its answers).
    bool GaveUp() const { return gaveUp_; }

private:
    struct Entry {
        const VFormatNode* group;
        std::int32_t index;
        std::int32_t answer;
    };
    static constexpr std::uint32_t kInlineSlots = 16;

    std::uint32_t Slot(const Entry* entries, std::uint32_t capacity, const VFormatNode* group,
                       std::int32_t index) const;
    bool Grow();

    Entry inline_[kInlineSlots] = {};
    Entry* entries_ = inline_;
    std::uint32_t capacity_ = kInlineSlots;  // a power of two
    std::uint32_t used_ = 0;
    std::int32_t depth_ = 0;
    bool gaveUp_ = false;
};
