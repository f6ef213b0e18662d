// Locks that one process at a time holds under a name, such as the guard that keeps a game from
// starting twice. The system drops a lock when its process ends, however it ends.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class ProcessLock;

enum class ProcessLockResult { kTaken, kHeldElsewhere, kFailed };

// Takes the lock of the narrow name without waiting. kTaken puts the lock in *lock; kHeldElsewhere
// when another holder has it (another process, or another take in this one); kFailed when the
// lock cannot be made at all.
ProcessLockResult TakeProcessLock(const char* name, ProcessLock** lock);
// Gives the lock back; null is ignored.
void ReleaseProcessLock(ProcessLock* lock);

// The file that stands for the lock: in $XDG_RUNTIME_DIR, else in /tmp under the user's id. Every
// byte of the name other than ASCII letters, digits, "_" and "-" is written as "%XX", so that no
// name leads out of that directory; a long name is cut and ends in a hash of the whole name.
std::string ProcessLockPath(const char* name);

// The holder of a lock may take short requests from later takers that found it held, such as a
// second start of a game asking the first to show its window. Only processes of the same user
// reach the holder, and a request is at most this many bytes.
constexpr std::size_t kMaximumLockRequest = 1024;
using LockRequestHandler = std::function<void(const std::string& request)>;
// Answers requests on a thread of its own until the lock is released, which waits for a handler
// that runs. False when no channel can be made; the lock holds either way.
bool AnswerLockRequests(ProcessLock* lock, LockRequestHandler handler);
// Hands the request to the holder of the lock of the name: false when no holder of this user
// answers or the request is too long.
bool SendLockRequest(const char* name, const std::string& request);

}  // namespace platform
