// An array of pointers kept in order up to a count, with entries added since waiting after it:
// the readers that need the order bring the waiting entries to their places, all at once. Readers
// of one array may meet on several threads, so the merge runs under a lock and publishes the new
// count with release order; a reader that sees the whole count ordered needs no lock.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

// Sorts entries [ordered, count) stably by before and merges them into [0, ordered), unless
// another reader did it first.
template <typename Before>
void OrderWaitingEntries(void** entries, std::int32_t count, std::atomic<std::int32_t>& ordered,
                         std::mutex& lock, Before before) {
    if (ordered.load(std::memory_order_acquire) == count) return;
    const std::lock_guard<std::mutex> hold(lock);
    const std::int32_t sorted = ordered.load(std::memory_order_relaxed);
    if (sorted == count) return;
    std::stable_sort(entries + sorted, entries + count, before);
    std::inplace_merge(entries, entries + sorted, entries + count, before);
    ordered.store(count, std::memory_order_release);
}
