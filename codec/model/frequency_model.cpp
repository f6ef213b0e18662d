#include "codec/model/frequency_model.h"

#include <cassert>

namespace {

std::int32_t Slot(std::int32_t symbol) {
    return symbol + 1;
}

}  // namespace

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
        if (entry.frequency < 16 || entry.symbol == kEscapeSymbol) continue;
        positions_[Slot(entry.symbol)] = static_cast<std::int16_t>(count_);
        entries_[count_++] = {static_cast<std::uint16_t>(entry.frequency >> 4), entry.symbol};
        total_ += entry.frequency >> 4;
    }
    SumBlocks();
    AddSymbol(kEscapeSymbol);
    for (JVKOPFrequencyChild& child : children_) child = {0, -1};
}

void JVKOPFrequencyModel::IncreaseFrequency(std::int32_t index) {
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

void JVKOPFrequencyModel::HalveFrequencies() {
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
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

std::int32_t JVKOPFrequencyModel::FindSymbol(std::int32_t symbol) const {
    assert(symbol >= kEscapeSymbol && symbol <= 255);
    return positions_[Slot(symbol)];
}

std::int32_t JVKOPFrequencyModel::FindSymbol(std::int32_t symbol, std::uint32_t* cumulative) const {
    const std::int32_t index = FindSymbol(symbol);
    std::uint32_t sum = 0;
    const std::int32_t block = index < 0 ? 0 : index / kFrequencyBlockSize;
    for (std::int32_t b = 0; b < block; ++b) sum += blockTotals_[b];
    for (std::int32_t i = block * kFrequencyBlockSize; i < index; ++i) sum += entries_[i].frequency;
    *cumulative = sum;
    return index;
}

std::int32_t JVKOPFrequencyModel::FindTarget(std::uint32_t target, std::uint32_t* cumulative) const {
    assert(target < total_);
    std::uint32_t low = 0;
    std::int32_t b = 0;
    while (target >= low + blockTotals_[b]) low += blockTotals_[b++];
    std::int32_t index = b * kFrequencyBlockSize;
    while (target >= low + entries_[index].frequency) low += entries_[index++].frequency;
    *cumulative = low;
    return index;
}

void JVKOPFrequencyModel::AddSymbol(std::int32_t symbol) {
    assert(count_ < static_cast<std::uint32_t>(kFrequencyEntryCount));
    assert(FindSymbol(symbol) < 0);
    positions_[Slot(symbol)] = static_cast<std::int16_t>(count_);
    ++blockTotals_[count_ / kFrequencyBlockSize];
    entries_[count_++] = {1, static_cast<std::int16_t>(symbol)};
    ++total_;
}

std::int32_t JVKOPFrequencyModel::EstimateCodeLength(std::int32_t symbol) const {
    const std::int32_t index = FindSymbol(symbol);
    assert(index >= 0);
    return EstimateEntryCodeLength(index);
}

std::int32_t JVKOPFrequencyModel::EstimateEntryCodeLength(std::int32_t index) const {
    const std::uint32_t frequency = entries_[index].frequency;
    assert(frequency != 0);
    if (frequency >= total_) return 0;
    // Doublings that bring the frequency's top bit to the total's, and one more when still short.
    std::int32_t bits = __builtin_clz(frequency) - __builtin_clz(total_);
    if ((frequency << bits) < total_) ++bits;
    return bits;
}
