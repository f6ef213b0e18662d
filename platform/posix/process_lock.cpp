#include "platform/process_lock.h"

#include "platform/posix/process_lock_internal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// File names stay well below the system's limit of 255 bytes.
constexpr std::size_t kMaximumEscapedName = 160;

bool IsKept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string Hex(std::uint64_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

}  // namespace

std::uint64_t HashLockName(const std::string& name) {
    // FNV-1a.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/qurello-";
    // /tmp is shared by every user: the user's id keeps one user's locks from another's.
    return "/tmp/qurello-" + std::to_string(getuid()) + "-";
}

namespace {

std::string EscapeName(const std::string& name) {
    std::string escaped;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsKept(byte)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += Hex(byte, 2);
        }
    }
    if (escaped.size() <= kMaximumEscapedName) return escaped;
    // A hash over the whole name keeps long names that share a beginning apart.
    escaped.resize(kMaximumEscapedName - 17);
    return escaped + "~" + Hex(HashLockName(name), 16);
}

}  // namespace

std::string ProcessLockPath(const char* name) {
    return LockDirectory() + EscapeName(name != nullptr ? name : "") + ".lock";
}

ProcessLockResult TakeProcessLock(const char* name, ProcessLock** lock) {
    *lock = nullptr;
    const std::string path = ProcessLockPath(name);
    // Never through a symbolic link that someone else placed there.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return ProcessLockResult::kFailed;
    // The lock belongs to this open file: a second take, even in this process, finds it held.
    int result;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(descriptor);
        return held ? ProcessLockResult::kHeldElsewhere : ProcessLockResult::kFailed;
    }
    *lock = new ProcessLock(descriptor, name);
    return ProcessLockResult::kTaken;
}

void ReleaseProcessLock(ProcessLock* lock) {
    delete lock;
}

}  // namespace platform
