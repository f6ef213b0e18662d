/*
 * Keeps one atomic count of the users of the media services, raised by each start and lowered by
 * each matched stop.
 */
#include "graphics/media/media_services.h"

#include <atomic>

namespace {

std::atomic<std::int32_t> useCount{0};

}  // namespace

void StartupMediaServices() {
    useCount.fetch_add(1, std::memory_order_acq_rel);
}

void ShutdownMediaServices() {
    std::int32_t count = useCount.load(std::memory_order_acquire);
    // A failed exchange reloads `count`, so the test against 0 is repeated on the fresh value.
    while (count > 0 && !useCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
}

std::int32_t GetMediaServicesUseCount() {
    return useCount.load(std::memory_order_acquire);
}
