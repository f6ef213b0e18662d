// What the lock and its request channel share.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/process_lock.h"

namespace platform {

// FNV-1a over the name's bytes.
std::uint64_t HashLockName(const std::string& name);
// The start of every lock file's path: the runtime directory, or /tmp under the user's id.
std::string LockDirectory();

class LockRequestListener;
// Stops the listener (waiting for its thread) and removes its socket.
struct LockRequestListenerEnd {
    void operator()(LockRequestListener* listener) const;
};

class ProcessLock {
public:
    ProcessLock(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {}
    ~ProcessLock() {
        // The channel goes before the lock, so that no later holder finds this one's socket.
        listener.reset();
        close(descriptor_);
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    const std::string& Name() const { return name_; }
    std::unique_ptr<LockRequestListener, LockRequestListenerEnd> listener;

private:
    int descriptor_;
    std::string name_;
};

}  // namespace platform
