/*
 * Fills, seeds and rescales a symbol table whose entries, positions, block sums and total must
 * agree after each operation. Both ways of starting a model write the entries first and then sum
 * the blocks from them, while appending a symbol adjusts the sums in place. Halving keeps the
 * entries where they are, so the positions stay valid.
 */
#include "codec/model/frequency_model.h"

#include <cassert>

void JVKOPFrequencyModel::Initialize() {
    for (std::int32_t i = 0; i < 256; ++i) entries_[i] = {1, static_cast<std::int16_t>(i)};
    entries_[256] = {1, static_cast<std::int16_t>(kEscapeSymbol)};
    for (std::int32_t i = 0; i < 256; ++i) positions_[Slot(i)] = static_cast<std::int16_t>(i);
    positions_[Slot(kEscapeSymbol)] = 256;
    count_ = kFrequencyEntryCount;
    total_ = kFrequencyEntryCount;
    SumBlocks();
    for (JVKOPFrequencyChild& child : children_) child = {0, -1};
}

void JVKOPFrequencyModel::InitializeNode(const JVKOPFrequencyModel& source) {
    count_ = 0;
    total_ = 0;
    for (std::int16_t& position : positions_) position = -1;
    for (std::uint32_t i = 0; i < source.count_; ++i) {
        const JVKOPFrequencyEntry& entry = source.entries_[i];
        // The threshold guarantees that the shifted frequency is at least 1: 16 gives 1 and 37
        // gives 2. The escape is skipped because it is appended last.
        if (entry.frequency < 16 || entry.symbol == kEscapeSymbol) continue;
        positions_[Slot(entry.symbol)] = static_cast<std::int16_t>(count_);
        entries_[count_++] = {static_cast<std::uint16_t>(entry.frequency >> 4), entry.symbol};
        total_ += entry.frequency >> 4;
    }
    // This must precede AddSymbol, which adds to a block sum that has to be valid already.
    SumBlocks();
    AddSymbol(kEscapeSymbol);
    for (JVKOPFrequencyChild& child : children_) child = {0, -1};
}

void JVKOPFrequencyModel::HalveFrequencies() {
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        // Rounding up keeps a frequency of 1 from becoming 0, and 5 becomes 3. The total is summed
        // anew because rounding makes it differ from half the old one.
        entries_[i].frequency = static_cast<std::uint16_t>((entries_[i].frequency + 1) >> 1);
        total += entries_[i].frequency;
    }
    total_ = total;
    SumBlocks();
    for (JVKOPFrequencyChild& child : children_) child.count >>= 1;
}

void JVKOPFrequencyModel::SumBlocks() {
    for (std::uint16_t& sum : blockTotals_) sum = 0;
    for (std::uint32_t i = 0; i < count_; ++i)
        blockTotals_[i / kFrequencyBlockSize] =
            static_cast<std::uint16_t>(blockTotals_[i / kFrequencyBlockSize] + entries_[i].frequency);
}

void JVKOPFrequencyModel::AddSymbol(std::int32_t symbol) {
    assert(count_ < static_cast<std::uint32_t>(kFrequencyEntryCount));
    assert(FindSymbol(symbol) < 0);
    positions_[Slot(symbol)] = static_cast<std::int16_t>(count_);
    ++blockTotals_[count_ / kFrequencyBlockSize];
    entries_[count_++] = {1, static_cast<std::int16_t>(symbol)};
    ++total_;
}
