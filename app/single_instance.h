#pragma once
// One running copy per user. The first copy holds a lock in the user's runtime folder and
// listens on a local socket beside it; a later start finds the lock taken, sends the running
// copy one command over the socket ("show": bring the window to the front) and ends.
//
// The socket is the program's control channel. Protocol, one request per connection:
//   request: one line, "<command>[ <argument>]\n", at most launcher::kMaxRequestBytes bytes, UTF-8
//   reply:   one line, "ok[ <text>]\n" or "error <reason>\n"
// Commands are a table of handlers (addCommand); only peers of the same user are served
// (SO_PEERCRED), the socket has mode 0600 and its folder is the user's own
// (launcher/runtime_folder.h). A request that is refused (too long, unknown, a bad argument, a
// peer of another user) is logged on stderr, each reason at most once a second with the count
// of those left out; none of them can hold up the event loop: reads never block, a peer
// without a whole request within kConnectionTimeoutMs is dropped, and when kMaxConnections are
// open the oldest makes way for the newest, so idle peers never keep a command out.
//
// The lock, not the socket, decides which copy runs: the kernel drops it with the process, so
// a copy killed with SIGKILL never blocks the next start, which removes the stale socket and
// listens anew. Where no lock can be taken or no socket bound, the program does not start
// (Role::Refused, with the reason), so that a second copy never runs beside the first.

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "launcher/control_client.h"
#include "launcher/runtime_folder.h"

class QObject;

namespace app {

inline constexpr int kMaxConnections = 64;
inline constexpr int kConnectionTimeoutMs = 1000;

class SingleInstance {
  public:
    enum class Role {
        First,    // this copy runs; it holds the lock and listens
        Second,   // another copy runs; send it commands, then end
        Refused,  // no lock or no socket (problem() says why): this copy does not start
    };

    // Takes the lock in `directory` (launcher::findRuntimeFolder() when empty) and, for the
    // first copy, binds the socket; connections wait in its backlog until listen() serves
    // them. Needs no display; run before the toolkit starts.
    explicit SingleInstance(std::string directory = {});
    ~SingleInstance();  // removes the socket of the first copy
    // Removes the socket of the first copy now, for an end that skips the destructor; any thread.
    void removeSocket() const;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const { return role_; }
    const std::string& socketPath() const { return folder_.socketFile; }
    // Why the role is Refused, one line for the user.
    const std::string& problem() const { return problem_; }
    // Why $XDG_RUNTIME_DIR was passed over for another folder; empty when it was not.
    const std::string& passedOver() const { return folder_.passedOver; }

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
    struct Connection;
    struct Refusals {
        std::chrono::steady_clock::time_point last;
        long leftOut = 0;
    };

    void takeLock();  // and binds the socket
    void refuse(std::string problem);
    void accept();
    void serve(int fd);
    void finish(Connection* connection, std::string_view reply);
    // A refused request or connection, logged at most once a second for each reason.
    void logRefusal(std::string_view why);
    void logLeftOut();

    Role role_ = Role::Refused;
    launcher::RuntimeFolder folder_;
    std::string problem_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<QObject> owner_;      // the notifiers and connections being served
    std::list<Connection*> connections_;  // being served, oldest first
    std::map<std::string, Handler, std::less<>> commands_;
    std::map<std::string, Refusals, std::less<>> refusals_;
    bool leftOutPending_ = false;
};

}  // namespace app
