// An adaptive frequency table for the arithmetic codes: up to 257 entries (the bytes and the
// escape -1) kept in non-increasing frequency order, and the child slots through which the
// context-tree byte code hangs further models below this one.
#pragma once
#include <cassert>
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
    // The symbol's place in positions_.
    static std::int32_t Slot(std::int32_t symbol) { return symbol + 1; }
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

// The coders' per-symbol steps, inline so that each coder's loop keeps the model in registers.

inline void JVKOPFrequencyModel::IncreaseFrequency(std::int32_t index) {
    assert(index >= 0 && static_cast<std::uint32_t>(index) < count_);
    const JVKOPFrequencyEntry entry = entries_[index];
    const std::uint16_t frequency = static_cast<std::uint16_t>(entry.frequency + 1);
    std::int32_t i = index;
    while (i > 0 && entries_[i - 1].frequency < frequency) {
        // The entries passed have the entry's old frequency: only the place it lands on changes.
        assert(entries_[i - 1].frequency == entry.frequency);
        entries_[i] = entries_[i - 1];
        positions_[Slot(entries_[i].symbol)] = static_cast<std::int16_t>(i);
        --i;
    }
    entries_[i] = {frequency, entry.symbol};
    positions_[Slot(entry.symbol)] = static_cast<std::int16_t>(i);
    ++blockTotals_[i / kFrequencyBlockSize];
    if (++total_ >= kFrequencyTotalLimit) HalveFrequencies();
}

inline std::int32_t JVKOPFrequencyModel::FindSymbol(std::int32_t symbol) const {
    assert(symbol >= kEscapeSymbol && symbol <= 255);
    return positions_[Slot(symbol)];
}

inline std::int32_t JVKOPFrequencyModel::FindSymbol(std::int32_t symbol, std::uint32_t* cumulative) const {
    const std::int32_t index = FindSymbol(symbol);
    std::uint32_t sum = 0;
    const std::int32_t block = index < 0 ? 0 : index / kFrequencyBlockSize;
    for (std::int32_t b = 0; b < block; ++b) sum += blockTotals_[b];
    for (std::int32_t i = block * kFrequencyBlockSize; i < index; ++i) sum += entries_[i].frequency;
    *cumulative = sum;
    return index;
}

inline std::int32_t JVKOPFrequencyModel::FindTarget(std::uint32_t target, std::uint32_t* cumulative) const {
    assert(target < total_);
    std::uint32_t low = 0;
    std::int32_t b = 0;
    while (target >= low + blockTotals_[b]) low += blockTotals_[b++];
    std::int32_t index = b * kFrequencyBlockSize;
    while (target >= low + entries_[index].frequency) low += entries_[index++].frequency;
    *cumulative = low;
    return index;
}

inline std::int32_t JVKOPFrequencyModel::EstimateCodeLength(std::int32_t symbol) const {
    const std::int32_t index = FindSymbol(symbol);
    assert(index >= 0);
    return EstimateEntryCodeLength(index);
}

inline std::int32_t JVKOPFrequencyModel::EstimateEntryCodeLength(std::int32_t index) const {
    const std::uint32_t frequency = entries_[index].frequency;
    assert(frequency != 0);
    if (frequency >= total_) return 0;
    // Doublings that bring the frequency's top bit to the total's, and one more when still short.
    std::int32_t bits = __builtin_clz(frequency) - __builtin_clz(total_);
    if ((frequency << bits) < total_) ++bits;
    return bits;
}
