// The answers of node scans, kept for the whole of one replacement. A scan for a node tries its
// start position and then steps on, and each step depends only on the position, so the answer
// from a position is the answer from the next one unless the node matches there. A replacement
// searches again after every match and after every failed try, each time from a later position:
// with the answers kept, every position is tried once per node instead of once per search, and
// the replacement costs about one search over the text.
#pragma once
#include <cstdint>

class VFormatNode;

class VFormatScanMemo {
public:
    // Positions 0 to length (the end of the text is scanned too).
    explicit VFormatScanMemo(std::uint32_t length) : length_(length) {}
    VFormatScanMemo(const VFormatScanMemo&) = delete;
    VFormatScanMemo& operator=(const VFormatScanMemo&) = delete;
    ~VFormatScanMemo();

    // The slots of the node scanned in the step mode, one per position, all unknown at first;
    // null when no room could be made (the scan then works without them).
    std::int32_t* Slots(const VFormatNode* node, std::int32_t mode);

    // A slot holds nothing yet (0), an answer (a position or -1) or, while a scan runs, a link to
    // the position the scan stepped to from there.
    static bool IsAnswer(std::int32_t slot) { return slot > 0; }
    static bool IsLink(std::int32_t slot) { return slot < 0; }
    static std::int32_t Answer(std::int32_t slot) { return slot - 2; }
    static std::uint32_t Link(std::int32_t slot) { return static_cast<std::uint32_t>(-slot - 1); }
    static std::int32_t FromAnswer(std::int32_t answer) { return answer + 2; }
    static std::int32_t FromLink(std::uint32_t next) { return -static_cast<std::int32_t>(next) - 1; }

private:
    struct Entry {
        const VFormatNode* node;
        std::int32_t mode;
        std::int32_t* slots;
    };

    std::uint32_t length_;
    Entry* entries_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};
