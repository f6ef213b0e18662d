// The request channel of a process lock: a local stream socket beside the lock file, bound only
// while the lock is held (so a socket left by a holder that died is replaced, never trusted), and
// both ends check that the other runs as the same user.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/posix/process_lock_internal.h"

namespace platform {

namespace {

// How long either end waits for the other to go on before it gives up on that request.
constexpr int kRequestWaitMs = 2000;

// The socket's path: short, since a local socket's path has room for only 107 bytes.
bool SocketAddress(const std::string& name, sockaddr_un* address) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashLockName(name)));
    const std::string path = LockDirectory() + hash + ".sock";
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsThisUser(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

// Waits for the descriptor to be ready for the events, or for the wake descriptor; false on
// time-out, error or wake.
bool WaitFor(int descriptor, short events, int wake, int timeoutMs) {
    pollfd fds[2] = {{descriptor, events, 0}, {wake, POLLIN, 0}};
    const nfds_t count = wake >= 0 ? 2 : 1;
    int result;
    do {
        result = poll(fds, count, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0 && (count == 1 || fds[1].revents == 0) && (fds[0].revents & (events | POLLHUP)) != 0;
}

// The request on a connection, or false when it is not a whole request within the limit.
bool ReadRequest(int connection, int wake, std::string* request) {
    char buffer[kMaximumLockRequest + 1];
    std::size_t length = 0;
    while (WaitFor(connection, POLLIN, wake, kRequestWaitMs)) {
        const ssize_t got = recv(connection, buffer + length, sizeof buffer - length, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            request->assign(buffer, length);
            return true;
        }
        length += static_cast<std::size_t>(got);
        if (length > kMaximumLockRequest) return false;
    }
    return false;
}

}  // namespace

class LockRequestListener {
public:
    LockRequestListener(int socket, int wake, std::string path, LockRequestHandler handler)
        : socket_(socket), wake_(wake), path_(std::move(path)), handler_(std::move(handler)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LockRequestListener() {
        const std::uint64_t one = 1;
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
        unlink(path_.c_str());
        close(socket_);
        close(wake_);
    }
    LockRequestListener(const LockRequestListener&) = delete;
    LockRequestListener& operator=(const LockRequestListener&) = delete;

private:
    void Run() {
        while (WaitFor(socket_, POLLIN, wake_, -1)) {
            const int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string request;
            if (PeerIsThisUser(connection) && ReadRequest(connection, wake_, &request)) handler_(request);
            // Closing tells the sender that the request was taken.
            close(connection);
        }
    }

    const int socket_;
    const int wake_;
    const std::string path_;
    const LockRequestHandler handler_;
    std::thread thread_;
};

void LockRequestListenerEnd::operator()(LockRequestListener* listener) const {
    delete listener;
}

bool AnswerLockRequests(ProcessLock* lock, LockRequestHandler handler) {
    if (lock == nullptr || lock->listener != nullptr || !handler) return false;
    sockaddr_un address;
    if (!SocketAddress(lock->Name(), &address)) return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    // Only the lock's holder binds: what lies at the path was left by an earlier holder. In /tmp
    // another user's file cannot be removed, and then binding fails.
    unlink(address.sun_path);
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0 || bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket, 4) != 0) {
        if (wake >= 0) close(wake);
        close(socket);
        return false;
    }
    lock->listener.reset(new LockRequestListener(socket, wake, address.sun_path, std::move(handler)));
    return true;
}

bool SendLockRequest(const char* name, const std::string& request) {
    sockaddr_un address;
    if (name == nullptr || request.size() > kMaximumLockRequest || !SocketAddress(name, &address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    bool sent = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                PeerIsThisUser(socket);
    for (std::size_t done = 0; sent && done < request.size();) {
        const ssize_t put = send(socket, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        sent = put > 0;
        if (sent) done += static_cast<std::size_t>(put);
    }
    // The holder closes the connection once it has handled the request.
    if (sent) sent = shutdown(socket, SHUT_WR) == 0 && WaitFor(socket, POLLIN, -1, kRequestWaitMs);
    close(socket);
    return sent;
}

}  // namespace platform
