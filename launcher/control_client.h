#pragma once
// The sending end of the control socket (single_instance.h has the protocol and the listening
// end): one request to whatever copy listens on the socket (runtime_folder.h says where). No
// toolkit, so that a remote command is sent without loading one.

#include <sys/un.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr std::size_t kMaxRequestBytes = 256;

// One request to whatever copy listens on `socketPath`, without taking the lock, so that a
// copy starting at the same moment is never mistaken for a second one. Nothing is sent to a
// listener of another user (SO_PEERCRED).
struct ControlReply {
    bool connected = false;  // false: nobody listens there
    bool otherUser = false;  // connected to a listener of another user; nothing sent
    long peerUid = -1;       // the listener's user, when known
    std::string line;        // the reply without its line end; empty when none came in time
};
ControlReply sendControlRequest(const std::string& socketPath, std::string_view request,
                                int timeoutMs);

// A connected stream socket to `path`; -1 when nobody listens there or the path does not fit.
int connectToSocket(const std::string& path);
// The socket address of `path`; false when the path does not fit.
bool fillSocketAddress(const std::string& path, sockaddr_un& address);
// Writes all of `data` to the socket `fd` (no SIGPIPE); false when it could not.
bool sendAll(int fd, std::string_view data);

}  // namespace launcher
