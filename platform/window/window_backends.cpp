// The table of window backends and the choice among them.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window/window_backend.h"

namespace platform {

namespace {

struct BackendEntry {
    const char* name;
    std::unique_ptr<WindowBackend> (*make)();
};

// Tried in this order when nothing asks for one by name; headless always starts.
constexpr BackendEntry kBackends[] = {
    {"sdl", &MakeSdlBackend},
    {"headless", &MakeHeadlessBackend},
};

std::mutex g_lock;
// Lives until the process ends: window threads may still call it while static objects go.
WindowBackend* g_backend = nullptr;

bool StartLocked(const char* name) {
    for (const BackendEntry& entry : kBackends) {
        if (name != nullptr && std::strcmp(entry.name, name) != 0) continue;
        std::unique_ptr<WindowBackend> backend = entry.make();
        if (backend) {
            g_backend = backend.release();
            return true;
        }
        if (name != nullptr) return false;
    }
    return false;
}

}  // namespace

WindowBackend* ActiveWindowBackend() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_backend == nullptr) {
        const char* headless = std::getenv("QURELLO_HEADLESS");
        const bool wantHeadless = headless != nullptr && std::strcmp(headless, "1") == 0;
        StartLocked(wantHeadless ? "headless" : nullptr);
    }
    return g_backend;
}

WindowBackend* StartedWindowBackend() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_backend;
}

bool UseWindowBackend(const char* name) {
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_backend != nullptr) return std::strcmp(g_backend->Name(), name) == 0;
    return StartLocked(name);
}

const char* GetWindowBackendName() {
    return ActiveWindowBackend()->Name();
}

}  // namespace platform
