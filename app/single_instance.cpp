#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/logging.h"
#include "launcher/file_locations.h"

namespace app {

namespace {

constexpr auto kRefusalLogInterval = std::chrono::seconds(1);

std::string withError(std::string what) { return what + ": " + std::strerror(errno); }

}  // namespace

// The state of one connection being served.
struct SingleInstance::Connection : QObject {
    int fd = -1;
    std::string request;
    QSocketNotifier* notifier = nullptr;
    std::list<Connection*>::iterator place;
    void end() {
        // Off before its socket is closed; deleted later, as this may run in its own signal.
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        notifier = nullptr;
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~Connection() override { end(); }
};

SingleInstance::SingleInstance(std::string directory)
    : folder_(directory.empty() ? launcher::findRuntimeFolder()
                                : launcher::runtimeFolderIn(directory)) {
    takeLock();
}

void SingleInstance::takeLock() {
    if (!folder_.problem.empty()) return refuse(folder_.problem);
    lockFd_ = open(folder_.lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return refuse(withError("cannot open the lock file " + folder_.lockFile));
    struct stat st {};
    if (fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())
        return refuse("the lock file " + folder_.lockFile +
                      " is not a file of your own; remove it and start the program again");
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            role_ = Role::Second;
            return;
        }
        return refuse(withError("cannot lock " + folder_.lockFile));
    }
    // The lock is ours: a socket there was left by a copy that ended without removing it;
    // anything else in its way is not ours to remove.
    if (std::string problem = launcher::socketPathProblem(folder_.socketFile); !problem.empty())
        return refuse(problem);
    sockaddr_un address;
    if (!launcher::fillSocketAddress(folder_.socketFile, address))
        return refuse("the control socket path " + folder_.socketFile + " is too long");
    unlink(folder_.socketFile.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return refuse(withError("cannot make the control socket"));
    // Made with mode 0600 from the start, not narrowed after the fact. Nothing else runs yet,
    // so changing the process's umask for the one call is safe.
    const mode_t previous = umask(0177);
    const bool bound = bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    if (!bound || ::listen(listenFd_, SOMAXCONN) != 0) {
        std::string problem = withError("cannot listen on " + folder_.socketFile);
        close(listenFd_);
        listenFd_ = -1;
        return refuse(std::move(problem));
    }
    role_ = Role::First;
}

void SingleInstance::refuse(std::string problem) {
    role_ = Role::Refused;
    problem_ = std::move(problem);
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

SingleInstance::~SingleInstance() {
    owner_.reset();  // notifiers first, then the sockets they watch
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(folder_.socketFile.c_str());  // still held under the lock: it is ours
    }
    if (lockFd_ >= 0) close(lockFd_);
}

void SingleInstance::removeSocket() const {
    if (listenFd_ >= 0) unlink(folder_.socketFile.c_str());  // the lock is still held: it is ours
}

std::string SingleInstance::send(std::string_view request, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The first copy may have taken the lock a moment ago and not be listening yet.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        launcher::ControlReply reply =
            launcher::sendControlRequest(folder_.socketFile, request, int(left.count()));
        if (reply.connected || left.count() <= 0) return reply.line;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SingleInstance::addCommand(std::string name, Handler handler) {
    commands_[std::move(name)] = std::move(handler);
}

std::string SingleInstance::answer(std::string_view request) const {
    if (!request.empty() && request.back() == '\r') request.remove_suffix(1);
    const std::size_t space = request.find(' ');
    const std::string_view name = request.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : request.substr(space + 1);
    const auto command = commands_.find(name);
    if (command == commands_.end()) return "error unknown command";
    return command->second(argument);
}

void SingleInstance::listen() {
    if (listenFd_ < 0 || owner_) return;
    owner_ = std::make_unique<QObject>();
    auto* notifier = new QSocketNotifier(listenFd_, QSocketNotifier::Read, owner_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, owner_.get(), [this] { accept(); });
    // Requests that came while the window was being made wait in the backlog.
    accept();
}

void SingleInstance::accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: nothing more waiting
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
            close(fd);
            logRefusal("peer of another user");
            continue;
        }
        // Full: the oldest has had the most time to say what it wants; the newest is served.
        if (int(connections_.size()) >= kMaxConnections) {
            logRefusal("too many connections");
            finish(connections_.front(), "error too many connections");
        }
        serve(fd);
    }
}

void SingleInstance::finish(Connection* connection, std::string_view reply) {
    if (connection->fd < 0) return;
    if (reply.rfind("error", 0) == 0 && reply != "error too many connections")
        logRefusal(reply.substr(std::min<std::size_t>(6, reply.size())));
    std::string line(reply);
    line += '\n';
    launcher::sendAll(connection->fd, line);
    connection->end();
    connections_.erase(connection->place);
    connection->deleteLater();
}

void SingleInstance::serve(int fd) {
    auto* connection = new Connection;
    connection->setParent(owner_.get());
    connection->fd = fd;
    connection->place = connections_.insert(connections_.end(), connection);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, connection);
    connection->notifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, connection, [this, connection] {
        char buffer[launcher::kMaxRequestBytes];
        for (;;) {
            const ssize_t n = read(connection->fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return;  // EAGAIN: wait for more
            if (n == 0) {
                // The peer closed its side: a last line without its line end counts.
                finish(connection, connection->request.empty() ? "error empty request"
                                                               : answer(connection->request));
                return;
            }
            connection->request.append(buffer, std::size_t(n));
            const std::size_t end = connection->request.find('\n');
            if (end != std::string::npos && end < launcher::kMaxRequestBytes) {
                finish(connection, answer(std::string_view(connection->request).substr(0, end)));
                return;
            }
            if (connection->request.size() >= launcher::kMaxRequestBytes) {
                finish(connection, "error request too long");
                return;
            }
        }
    });
    // A peer that connects and says nothing (or too little) is not waited for.
    QTimer::singleShot(kConnectionTimeoutMs, connection,
                       [this, connection] { finish(connection, "error timeout"); });
}

void SingleInstance::logRefusal(std::string_view why) {
    const auto now = std::chrono::steady_clock::now();
    auto entry = refusals_.find(why);
    if (entry == refusals_.end()) {
        entry = refusals_.emplace(std::string(why), Refusals{}).first;
    } else if (now - entry->second.last < kRefusalLogInterval) {
        ++entry->second.leftOut;
        if (!leftOutPending_ && owner_) {
            // The count is told once the second is over, also when nothing follows.
            leftOutPending_ = true;
            QTimer::singleShot(kRefusalLogInterval, owner_.get(), [this] { logLeftOut(); });
        }
        return;
    }
    entry->second.last = now;
    if (entry->second.leftOut > 0) {
        qCWarning(lcApp, "control request dropped: %s (and %ld more left out of the log)",
                  entry->first.c_str(), entry->second.leftOut);
    } else {
        qCWarning(lcApp, "control request dropped: %s", entry->first.c_str());
    }
    entry->second.leftOut = 0;
}

void SingleInstance::logLeftOut() {
    leftOutPending_ = false;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [why, refusals] : refusals_) {
        if (refusals.leftOut == 0) continue;
        if (now - refusals.last < kRefusalLogInterval) {
            if (!leftOutPending_) {
                leftOutPending_ = true;
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                    kRefusalLogInterval - (now - refusals.last));
                QTimer::singleShot(wait, owner_.get(), [this] { logLeftOut(); });
            }
            continue;
        }
        qCWarning(lcApp, "control requests dropped: %s: %ld left out of the log", why.c_str(),
                  refusals.leftOut);
        refusals.last = now;
        refusals.leftOut = 0;
    }
}

}  // namespace app
