// The lock and control socket that keep one copy running, in one process: the first copy
// listens, a second one reaches it, stale sockets and locks from killed copies do not count,
// peers of other users are not served, requests are bounded lines, and idle peers make way.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstring>
#include <thread>

#include "launcher/control_client.h"
#include "tests/install/process.h"

using app::SingleInstance;
using installtest::TempDir;

namespace {

QCoreApplication* application() {
    static int argc = 1;
    static char name[] = "single_instance_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return app;
}

// Runs `client` on a thread while the event loop serves the first copy; its result.
template <typename Fn>
auto whileServing(Fn client) {
    std::atomic<bool> done{false};
    decltype(client()) result{};
    std::thread thread([&] {
        result = client();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
    return result;
}

// Sends raw bytes (no line end added) and reads until the peer closes.
std::string talk(const std::string& path, const std::string& bytes) {
    const int fd = launcher::connectToSocket(path);
    if (fd < 0) return "<no connection>";
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, size_t(n));
    close(fd);
    return reply;
}

class Instance : public testing::Test {
  protected:
    void SetUp() override {
        application();
        first = std::make_unique<SingleInstance>(dir.path);
        ASSERT_EQ(first->role(), SingleInstance::Role::First);
        first->addCommand("show", [this](std::string_view) {
            ++shown;
            return std::string("ok");
        });
        first->addCommand("echo",
                          [](std::string_view argument) { return "ok " + std::string(argument); });
        first->listen();
    }
    TempDir dir;
    std::unique_ptr<SingleInstance> first;
    int shown = 0;
};

}  // namespace

TEST_F(Instance, SecondCopyReachesTheFirst) {
    SingleInstance second(dir.path);
    ASSERT_EQ(second.role(), SingleInstance::Role::Second);
    EXPECT_EQ(whileServing([&] { return second.send("show", 2000); }), "ok");
    EXPECT_EQ(shown, 1);
}

TEST_F(Instance, SocketIsTheUsersAlone) {
    struct stat st {};
    ASSERT_EQ(lstat(first->socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first->socketPath(), dir.path + "/soundboard.socket");
}

TEST_F(Instance, RequestsAreBoundedLines) {
    struct Row {
        std::string sent, reply;
    };
    const Row rows[] = {
        {"show\n", "ok\n"},
        {"show\r\n", "ok\n"},
        {"echo play 3\n", "ok play 3\n"},
        {"show", "ok\n"},  // the last line may lack its line end
        {"nonsense\n", "error unknown command\n"},
        {"\n", "error unknown command\n"},
        {"", "error empty request\n"},
        {std::string(launcher::kMaxRequestBytes, 'x'), "error request too long\n"},
        {"echo " + std::string(launcher::kMaxRequestBytes, 'x') + "\n", "error request too long\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(whileServing([&] {
                      // Half-close so that a request without a line end is complete.
                      const int fd = launcher::connectToSocket(first->socketPath());
                      send(fd, row.sent.data(), row.sent.size(), MSG_NOSIGNAL);
                      if (row.sent.size() < launcher::kMaxRequestBytes) shutdown(fd, SHUT_WR);
                      std::string reply;
                      char buffer[512];
                      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                          reply.append(buffer, size_t(n));
                      close(fd);
                      return reply;
                  }),
                  row.reply)
            << row.sent.substr(0, 40);
    }
    EXPECT_EQ(shown, 2 + 1);
}

TEST_F(Instance, SilentPeerIsDroppedAndOthersAreStillServed) {
    const int silent = launcher::connectToSocket(first->socketPath());
    ASSERT_GE(silent, 0);
    SingleInstance second(dir.path);
    EXPECT_EQ(whileServing([&] { return second.send("show", 2000); }), "ok");
    const std::string reply = whileServing([&] {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = read(silent, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
    });
    EXPECT_EQ(reply, "error timeout\n");
    close(silent);
}

TEST_F(Instance, PeerOfAnotherUserIsNotServed) {
    // Opened up on purpose, so that only the peer check stands in the way.
    chmod(dir.path.c_str(), 0755);
    chmod(first->socketPath().c_str(), 0666);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const std::string reply = talk(first->socketPath(), "show\n");
        (void)!write(pipeFds[1], reply.data(), reply.size());
        _exit(0);
    }
    close(pipeFds[1]);
    const std::string reply = whileServing([&] {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
    });
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(reply, "") << "served a peer of another user";
    EXPECT_EQ(shown, 0);
    // The same user still is.
    EXPECT_EQ(whileServing([&] { return talk(first->socketPath(), "show\n"); }), "ok\n");
}

TEST(InstanceLifetime, StaleSocketAndLockOfAKilledCopyDoNotBlock) {
    application();
    TempDir dir;
    const pid_t child = fork();
    if (child == 0) {
        SingleInstance copy(dir.path);
        if (copy.role() != SingleInstance::Role::First) _exit(1);
        pause();
        _exit(0);
    }
    const std::string socket = dir.path + "/soundboard.socket";
    for (int i = 0; i < 500 && access(socket.c_str(), F_OK) != 0; ++i) usleep(10000);
    {
        SingleInstance meanwhile(dir.path);
        EXPECT_EQ(meanwhile.role(), SingleInstance::Role::Second);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(access(socket.c_str(), F_OK), 0) << "the killed copy's socket should be left";
    SingleInstance next(dir.path);
    ASSERT_EQ(next.role(), SingleInstance::Role::First);
    next.addCommand("show", [](std::string_view) { return std::string("ok"); });
    next.listen();
    EXPECT_EQ(whileServing([&] { return talk(socket, "show\n"); }), "ok\n");
}

TEST(InstanceLifetime, EndingRemovesTheSocketButLeavesTheLock) {
    application();
    TempDir dir;
    { SingleInstance copy(dir.path); }
    EXPECT_NE(access((dir.path + "/soundboard.socket").c_str(), F_OK), 0);
    EXPECT_EQ(SingleInstance(dir.path).role(), SingleInstance::Role::First);
}

TEST(InstanceLifetime, SecondCopyWithNobodyListeningGivesUpInTime) {
    application();
    TempDir dir;
    // A lock held without a socket: a first copy stuck before it listens.
    SingleInstance holder(dir.path);
    ASSERT_EQ(holder.role(), SingleInstance::Role::First);
    unlink(holder.socketPath().c_str());
    SingleInstance second(dir.path);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(second.send("show", 300), "");
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(Instance, IdleConnectionsMakeWayOrAreDroppedWhenTheirTimeIsUp) {
    // Twice as many idle connections as are served at once: the oldest make way for the newer
    // ones, the rest are dropped when their time is up, and a request is served meanwhile.
    const auto replies = whileServing([&] {
        std::vector<int> idle;
        for (int i = 0; i < 2 * app::kMaxConnections; ++i)
            idle.push_back(launcher::connectToSocket(first->socketPath()));
        SingleInstance second(dir.path);
        std::vector<std::string> texts{second.send("show", 2000)};
        for (const int fd : idle) {
            std::string text;
            char buffer[64];
            for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
                text.append(buffer, size_t(n));
            texts.push_back(text);
            if (fd >= 0) close(fd);
        }
        return texts;
    });
    ASSERT_EQ(replies.size(), 1u + 2 * app::kMaxConnections);
    EXPECT_EQ(replies[0], "ok");
    EXPECT_EQ(shown, 1);
    for (int i = 0; i < 2 * app::kMaxConnections; ++i) {
        // The first ones gave way to the later ones; the last ones timed out.
        const char* expected =
            i < app::kMaxConnections ? "error too many connections\n" : "error timeout\n";
        if (i == app::kMaxConnections) continue;  // made way for the request, or timed out
        EXPECT_EQ(replies[size_t(1 + i)], expected) << "connection " << i;
    }
}
