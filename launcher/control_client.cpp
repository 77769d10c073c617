/*
 * Sends one request line over a local stream socket and waits a bounded time for a one-line reply.
 * connectToSocket uses fillSocketAddress and then connects. sendControlRequest checks, before
 * sending anything, that the listener runs as the same user. It writes the request with sendAll,
 * half-closes, and reads until a line end, the size cap or the deadline.
 */
#include "launcher/control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace launcher {

bool fillSocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path as long as the array or
    // longer is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. Partial sends
        // continue from where they stopped, and EINTR retries.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

ControlReply sendControlRequest(const std::string& socketPath, std::string_view request,
                                int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers every wait, and a negative timeout counts as 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // The milliseconds left, clamped at 0, so a poll after the deadline returns at once.
    auto left = [&] {
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                   .count()));
    };
    ControlReply result;
    const int fd = connectToSocket(socketPath);
    if (fd < 0) return result;
    result.connected = true;
    ucred peer{};
    socklen_t size = sizeof peer;
    // On a connected local socket SO_PEERCRED gives the listener's credentials. When they cannot
    // be read, or the user differs, nothing is sent.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        result.otherUser = true;
        // The uid is reported only when the whole structure was filled.
        if (size == sizeof peer) result.peerUid = long(peer.uid);
        close(fd);
        return result;
    }
    result.peerUid = long(peer.uid);
    std::string line(request);
    line += '\n';
    std::string reply;
    if (sendAll(fd, line)) {
        // Closing the write half tells the listener that the request is complete while the reply
        // can still be read.
        shutdown(fd, SHUT_WR);
        char buffer[kMaxRequestBytes];
        // Reading stops at a line end, at kMaxRequestBytes, at end of stream, on error or when
        // poll times out.
        while (reply.find('\n') == std::string::npos && reply.size() < kMaxRequestBytes) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, left());
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            reply.append(buffer, std::size_t(n));
        }
    }
    close(fd);
    const std::size_t end = reply.find('\n');
    // Only the first line is kept; bytes without a line end leave line empty.
    if (end != std::string::npos) result.line = reply.substr(0, end);
    return result;
}

int connectToSocket(const std::string& path) {
    sockaddr_un address;
    if (!fillSocketAddress(path, address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace launcher
