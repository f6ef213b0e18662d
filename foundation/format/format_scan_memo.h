// The answers of scans over one text, kept for the whole of one replacement. A replacement
// searches again after every match and after every failed try, each time from a later position;
// with the answers kept, every position is read about once instead of once per search, and the
// replacement costs about one search over the text.
//
// Two kinds of answers are kept. A node scan tries its start position and then steps on, each
// step depending only on the position, so its answer from a position is the answer from the next
// one unless the node matches there. A run (blanks, the rest of a word, the text up to a
// character) ends at the same place from every position inside it.
#pragma once
#include <cstdint>

class VFormatNode;

class VFormatScanMemo {
public:
    // The runs whose ends are kept.
    enum RunKind : std::int32_t {
        kRunBlanks = 1,    // blanks
        kRunWord = 2,      // the rest of a word; the key is the word characters kept by the tokenizer
        kRunOperator = 3,  // the rest of an operator run
        kRunToChar = 4,    // characters other than the one given
        kRunDigits = 5,    // decimal digits
        kRunClass = 6,     // members of a character class; the key is its node
    };

    // Positions 0 to length (the end of the text is scanned too).
    explicit VFormatScanMemo(std::uint32_t length) : length_(length) {}
    VFormatScanMemo(const VFormatScanMemo&) = delete;
    VFormatScanMemo& operator=(const VFormatScanMemo&) = delete;
    ~VFormatScanMemo();

    // One slot per position, all unknown at first; null when no room could be made (the readers
    // then work without them). A node scan's slots, for the node scanned in the step mode:
    std::int32_t* NodeSlots(const VFormatNode* node, std::int32_t mode) {
        return Slots(kNodeScan, node, mode);
    }
    // A run's slots:
    std::int32_t* RunSlots(RunKind kind, const void* key, char16_t c) { return Slots(kind, key, c); }

    // A node scan's slot holds nothing yet (0), an answer (a position or -1) or, while a scan
    // runs, a link to the position the scan stepped to from there.
    static bool IsAnswer(std::int32_t slot) { return slot > 0; }
    static bool IsLink(std::int32_t slot) { return slot < 0; }
    static std::int32_t Answer(std::int32_t slot) { return slot - 2; }
    static std::uint32_t Link(std::int32_t slot) { return static_cast<std::uint32_t>(-slot - 1); }
    static std::int32_t FromAnswer(std::int32_t answer) { return answer + 2; }
    static std::int32_t FromLink(std::uint32_t next) { return -static_cast<std::int32_t>(next) - 1; }
    // A run's slot holds nothing yet (0) or where the run from there ends.
    static bool IsRunEnd(std::int32_t slot) { return slot > 0; }
    static std::uint32_t RunEnd(std::int32_t slot) { return static_cast<std::uint32_t>(slot - 1); }
    static std::int32_t FromRunEnd(std::uint32_t end) { return static_cast<std::int32_t>(end) + 1; }

private:
    static constexpr std::int32_t kNodeScan = 0;

    struct Entry {
        std::int32_t use;  // kNodeScan or a run kind
        const void* key;
        std::int32_t value;  // the step mode or the character
        std::int32_t* slots;
    };

    std::int32_t* Slots(std::int32_t use, const void* key, std::int32_t value);

    std::uint32_t length_;
    Entry* entries_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};
