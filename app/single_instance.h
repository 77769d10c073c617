#pragma once
// One running copy per user. The first copy holds a lock in the user's runtime folder and
// listens on a local socket beside it; a later start finds the lock taken, sends the running
// copy one command over the socket ("show": bring the window to the front) and ends.
//
// The socket is the program's control channel. Protocol, one request per connection:
//   request: one line, "<command>[ <argument>]\n", at most launcher::kMaxRequestBytes bytes, UTF-8
//   reply:   one line, "ok[ <text>]\n" or "error <reason>\n"
// Commands are a table of handlers (addCommand); only peers of the same user are served
// (SO_PEERCRED), the socket has mode 0600 and its folder is the user's own. A request that is
// refused (too long, unknown, a bad argument, a peer of another user) is logged on stderr;
// none of them can hold up the event loop: reads never block and a silent peer is dropped.
//
// The lock, not the socket, decides which copy runs: the kernel drops it with the process, so
// a copy killed with SIGKILL never blocks the next start, which removes the stale socket and
// listens anew.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "launcher/control_client.h"

class QObject;

namespace app {

class SingleInstance {
  public:
    enum class Role {
        First,    // this copy runs; it holds the lock and listens
        Second,   // another copy runs; send it commands, then end
        Unknown,  // no runtime folder or lock: runs without the check
    };

    // Takes the lock in `directory` (runtimeDirectory() when empty) and, for the first copy,
    // binds the socket; connections wait in its backlog until listen() serves them. Needs no
    // display; run before the toolkit starts.
    explicit SingleInstance(std::string directory = {});
    ~SingleInstance();  // removes the socket of the first copy
    // Removes the socket of the first copy now, for an end that skips the destructor; any thread.
    void removeSocket() const;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const { return role_; }
    const std::string& socketPath() const { return socketPath_; }

    // Second copy: sends one request line (without its line end) and returns the reply line
    // (without its line end), waiting up to timeoutMs in all; empty when no answer came.
    std::string send(std::string_view request, int timeoutMs) const;

    // First copy: the handler for one command; it gets the argument text and returns the
    // reply line ("ok", "error ...").
    using Handler = std::function<std::string(std::string_view argument)>;
    void addCommand(std::string name, Handler handler);

    // First copy: serves requests on the calling (GUI) thread's event loop from now on, until
    // this object goes.
    void listen();

    // The reply to one request line (without its line end), through the command table.
    std::string answer(std::string_view request) const;

  private:
    void accept();
    void serve(int fd);

    Role role_ = Role::Unknown;
    std::string socketPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<QObject> owner_;  // the notifiers and connections being served
    int open_ = 0;                    // connections being served
    std::map<std::string, Handler, std::less<>> commands_;
};

}  // namespace app
