/*
 * Publishes one shared hook-table pointer, by release store and acquire load; the table is not
 * copied, so it must outlive its use.
 */
#include "script/runtime/vm/plugin_hooks.h"

#include <atomic>

namespace {

std::atomic<const VQSPluginHooks*> installedHooks{nullptr};

}  // namespace

void InstallPluginHooks(const VQSPluginHooks* hooks) {
    installedHooks.store(hooks, std::memory_order_release);
}

const VQSPluginHooks* GetPluginHooks() {
    return installedHooks.load(std::memory_order_acquire);
}
