// An adaptive frequency table for the arithmetic codes: up to 257 entries (the bytes and the
// escape -1) kept in non-increasing frequency order, and the child slots through which the
// context-tree byte code hangs further models below this one.
#pragma once
#include <cstdint>

constexpr std::int32_t kEscapeSymbol = -1;
// Totals are halved on reaching this, which keeps range * total within 32 bits in the coders.
constexpr std::uint32_t kFrequencyTotalLimit = 0x2000;
constexpr std::int32_t kFrequencyEntryCount = 257;
constexpr std::int32_t kFrequencyChildCount = 128;
// Entries are summed in blocks of this many, so that a search skips whole blocks.
constexpr std::int32_t kFrequencyBlockSize = 16;
constexpr std::int32_t kFrequencyBlockCount =
    (kFrequencyEntryCount + kFrequencyBlockSize - 1) / kFrequencyBlockSize;

struct JVKOPFrequencyEntry {
    std::uint16_t frequency;
    std::int16_t symbol;
};

struct JVKOPFrequencyChild {
    std::uint16_t count;
    std::int16_t child;  // node model number, -1 for none
};

class JVKOPFrequencyModel {
public:
    // All 256 byte symbols and the escape, each with frequency 1; no children.
    void Initialize();
    // A context-tree node under the model: the source's byte entries of frequency 16 or more, in
    // its order, each with a sixteenth of its frequency, then the escape; no children.
    void InitializeNode(const JVKOPFrequencyModel& source);
    // Adds one to the entry and moves it in front of every entry with a smaller frequency;
    // halves the model when the total reaches the limit.
    void IncreaseFrequency(std::int32_t index);
    void HalveFrequencies();
    // The index of the first entry with the symbol, or -1.
    std::int32_t FindSymbol(std::int32_t symbol) const;
    // The same, with the sum of the frequencies of the entries before it.
    std::int32_t FindSymbol(std::int32_t symbol, std::uint32_t* cumulative) const;
    // The index of the entry whose share of the total holds the target (below the total), with
    // the sum of the frequencies of the entries before it.
    std::int32_t FindTarget(std::uint32_t target, std::uint32_t* cumulative) const;
    // Appends the symbol with frequency 1 (no halving).
    void AddSymbol(std::int32_t symbol);
    // Doublings of the symbol's frequency needed to reach the total: its cost in whole bits. The
    // symbol must be present.
    std::int32_t EstimateCodeLength(std::int32_t symbol) const;
    // The same for the entry at the index.
    std::int32_t EstimateEntryCodeLength(std::int32_t index) const;

    std::uint32_t GetTotal() const { return total_; }
    std::uint32_t GetCount() const { return count_; }
    const JVKOPFrequencyEntry& GetEntry(std::int32_t index) const { return entries_[index]; }
    JVKOPFrequencyChild& GetChild(std::int32_t slot) { return children_[slot]; }
    const JVKOPFrequencyChild& GetChild(std::int32_t slot) const { return children_[slot]; }

private:
    // Sums the blocks again from the entries.
    void SumBlocks();

    std::uint32_t total_;
    std::uint32_t count_;
    JVKOPFrequencyEntry entries_[kFrequencyEntryCount];
    JVKOPFrequencyChild children_[kFrequencyChildCount];
    // The entry of each symbol (the escape at 0, byte b at b + 1), -1 when it is not listed: kept
    // with every move so that coders find a symbol without a scan.
    std::int16_t positions_[kFrequencyEntryCount];
    // The sum of each block of entries, 0 for the blocks past the count.
    std::uint16_t blockTotals_[kFrequencyBlockCount];
};
