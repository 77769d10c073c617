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
#include <thread>

#include "app/logging.h"
#include "launcher/file_locations.h"

namespace app {

namespace {

constexpr int kMaxConnections = 8;
constexpr int kConnectionTimeoutMs = 2000;

// One warning for each request or connection that is not served: the user sees why a command
// did nothing, and a flood of them leaves a trace.
void logRefusal(std::string_view why) {
    qCWarning(lcApp, "control request dropped: %.*s", int(why.size()), why.data());
}

// The state of one connection being served.
struct Connection : QObject {
    int fd = -1;
    std::string request;
    QSocketNotifier* notifier = nullptr;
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

}  // namespace

SingleInstance::SingleInstance(std::string directory) {
    if (directory.empty()) directory = launcher::runtimeDirectory();
    if (directory.empty()) return;
    const std::string base = directory + "/" + launcher::kProgramName;
    socketPath_ = launcher::controlSocketPath(directory);
    lockFd_ = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return;
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        role_ = errno == EWOULDBLOCK ? Role::Second : Role::Unknown;
        return;
    }
    // The lock is ours: whatever socket is there was left by a copy that ended without
    // removing it.
    sockaddr_un address;
    if (!launcher::fillSocketAddress(socketPath_, address)) return;
    unlink(socketPath_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return;
    // Made with mode 0600 from the start, not narrowed after the fact. Nothing else runs yet,
    // so changing the process's umask for the one call is safe.
    const mode_t previous = umask(0177);
    const bool bound = bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    if (!bound || ::listen(listenFd_, kMaxConnections) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return;
    }
    role_ = Role::First;
}

SingleInstance::~SingleInstance() {
    owner_.reset();  // notifiers first, then the sockets they watch
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(socketPath_.c_str());  // still held under the lock: it is ours
    }
    if (lockFd_ >= 0) close(lockFd_);
}

void SingleInstance::removeSocket() const {
    if (listenFd_ >= 0) unlink(socketPath_.c_str());  // the lock is still held: it is ours
}

std::string SingleInstance::send(std::string_view request, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The first copy may have taken the lock a moment ago and not be listening yet.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        launcher::ControlReply reply =
            launcher::sendControlRequest(socketPath_, request, int(left.count()));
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
        const bool sameUser =
            getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
        if (!sameUser || open_ >= kMaxConnections) {
            close(fd);
            logRefusal(!sameUser ? "peer of another user" : "too many connections");
            continue;
        }
        serve(fd);
    }
}

void SingleInstance::serve(int fd) {
    auto* connection = new Connection;
    connection->setParent(owner_.get());
    connection->fd = fd;
    ++open_;
    auto finish = [this, connection](std::string_view reply) {
        if (connection->fd < 0) return;
        if (reply.rfind("error", 0) == 0)
            logRefusal(reply.substr(std::min<std::size_t>(6, reply.size())));
        std::string line(reply);
        line += '\n';
        launcher::sendAll(connection->fd, line);
        connection->end();
        --open_;
        connection->deleteLater();
    };
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, connection);
    connection->notifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, connection, [=, this] {
        char buffer[launcher::kMaxRequestBytes];
        for (;;) {
            const ssize_t n = read(connection->fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return;  // EAGAIN: wait for more
            if (n == 0) {
                // The peer closed its side: a last line without its line end counts.
                finish(connection->request.empty() ? "error empty request"
                                                   : answer(connection->request));
                return;
            }
            connection->request.append(buffer, std::size_t(n));
            const std::size_t end = connection->request.find('\n');
            if (end != std::string::npos && end < launcher::kMaxRequestBytes) {
                finish(answer(std::string_view(connection->request).substr(0, end)));
                return;
            }
            if (connection->request.size() >= launcher::kMaxRequestBytes) {
                finish("error request too long");
                return;
            }
        }
    });
    // A peer that connects and says nothing is not waited for.
    QTimer::singleShot(kConnectionTimeoutMs, connection, [finish] { finish("error timeout"); });
}

}  // namespace app
