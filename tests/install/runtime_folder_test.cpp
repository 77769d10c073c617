// The real program and its remote commands agree on one runtime folder, or both refuse with
// the same words: with $XDG_RUNTIME_DIR missing at the start, too long for a socket, or unset
// for the command alone; with a folder in the way of the socket. A second copy never runs
// beside the first. A command sends nothing to a listener of another user. Runs that fall
// back to /tmp/soundboard-<uid> run as a user id of the test's own, so that they meet no other
// run there.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/install/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_base.h"
#include "tests/support/x11_client.h"

using namespace std::chrono_literals;
using installtest::TempDir;

namespace {

constexpr const char* kTitle = "YY主持";

// A user id no account and no other test run uses.
installtest::User testUser() {
    const uid_t id = 60000 + uid_t(getpid() % 5000);
    return {id, id};
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class RuntimeFolder : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << "no X server"; }
    void TearDown() override {
        // The window of a copy started here must be gone before the next test looks for one.
        for (int i = 0; i < 100 && x.findWindow(kTitle, 0); ++i) std::this_thread::sleep_for(20ms);
    }

    // `soundboard ARGS` as a command of its own with exactly `env`; its exit status.
    int command(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env,
                const installtest::User* user = nullptr) {
        out.clear();
        err.clear();
        return installtest::runToEnd(program, args, env, out, err, user, 10000);
    }

    testsupport::X11Client x;
    std::string out, err;
};

// The program as the test's own user: a copy of its own in a folder of that user's, and a home.
class AsTestUser : public RuntimeFolder {
  protected:
    void SetUp() override {
        RuntimeFolder::SetUp();
        SB_SKIP_UNLESS_ROOT("run the program as a user of the test's own");
        program = bin.path + "/soundboard";
        std::filesystem::copy_file(testsupport::buildDir() + "/soundboard", program);
        ASSERT_EQ(chown(program.c_str(), user.uid, user.gid), 0);
        chmod(program.c_str(), 0755);
        fallback = "/tmp/soundboard-" + std::to_string(user.uid);
        std::filesystem::remove_all(fallback);
    }
    void TearDown() override {
        for (installtest::Process* p : {&first, &second}) p->kill();
        RuntimeFolder::TearDown();
        std::filesystem::remove_all(fallback);
    }
    std::map<std::string, std::string> windowEnv() const {
        return {{"DISPLAY", std::getenv("DISPLAY")},
                {"QT_QPA_PLATFORM", "xcb"},
                {"HOME", home.path},
                {"PATH", "/usr/bin:/bin"}};
    }

    installtest::User user = testUser();
    TempDir bin{&user}, home{&user}, output{&user}, output2{&user};
    std::string program, fallback;
    installtest::Process first, second;
};

}  // namespace

TEST_F(RuntimeFolder, XdgFolderMissingAtTheStartIsMadeAndSharedByEveryCopy) {
    TempDir base;
    const std::string xdg = base.path + "/runtime";
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", xdg}};
    testsupport::ProgramRunner firstCopy;
    ASSERT_TRUE(firstCopy.start(env));
    const unsigned long window = x.findWindow(kTitle, 15000);
    ASSERT_NE(window, 0u) << firstCopy.stderrText();
    EXPECT_EQ(modeOf(xdg), 0700u);
    EXPECT_EQ(firstCopy.stderrText().find("not used"), std::string::npos) << firstCopy.stderrText();

    testsupport::ProgramRunner secondCopy;
    ASSERT_TRUE(secondCopy.start(env));
    EXPECT_EQ(secondCopy.wait(3000), 0) << "a second copy runs: " << secondCopy.stderrText();
    EXPECT_EQ(secondCopy.stderrText(), "");
    EXPECT_EQ(command(firstCopy.path("soundboard"), {"--toggle-window"},
                      {{"XDG_RUNTIME_DIR", xdg}, {"PATH", "/usr/bin:/bin"}}),
              0)
        << err;
    bool hidden = false;
    for (int i = 0; i < 100 && !hidden; ++i) {
        hidden = !x.isViewable(window);
        if (!hidden) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(hidden) << "the command did not reach the running copy";
    EXPECT_TRUE(firstCopy.running());
}

TEST_F(RuntimeFolder, FolderInTheWayOfTheSocketStopsTheProgramAndTheCommandAlike) {
    TempDir xdg;
    chmod(xdg.path.c_str(), 0700);
    const std::string socket = xdg.path + "/soundboard.socket";
    std::filesystem::create_directory(socket);
    const std::string said = "soundboard: a folder is in the way of the control socket " + socket +
                             "; remove it and start the program again\n";
    for (int start = 0; start < 2; ++start) {
        testsupport::ProgramRunner copy;
        ASSERT_TRUE(copy.start({{"XDG_RUNTIME_DIR", xdg.path}}));
        EXPECT_EQ(copy.wait(5000), 1) << "start " << start << ": " << copy.stderrText();
        EXPECT_NE(copy.stderrText().find(said), std::string::npos) << copy.stderrText();
    }
    EXPECT_EQ(x.findWindow(kTitle, 0), 0u) << "a window was made";
    TempDir bin;
    const std::string program = bin.path + "/soundboard";
    std::filesystem::copy_file(testsupport::buildDir() + "/soundboard", program);
    EXPECT_EQ(command(program, {"--play", "3"}, {{"XDG_RUNTIME_DIR", xdg.path}}), 1);
    EXPECT_EQ(err, said);
    EXPECT_TRUE(std::filesystem::is_directory(socket)) << "removed what was not the program's";
}

TEST_F(AsTestUser, XdgTooLongForASocketFallsBackForTheProgramAndTheCommand) {
    std::string xdg = home.path + "/";
    xdg.append(120 - xdg.size(), 'r');
    std::filesystem::create_directory(xdg);
    ASSERT_EQ(chown(xdg.c_str(), user.uid, user.gid), 0);
    chmod(xdg.c_str(), 0700);
    auto env = windowEnv();
    env["XDG_RUNTIME_DIR"] = xdg;
    ASSERT_TRUE(first.start(program, {}, env, output.path, &user));
    const unsigned long window = x.findWindow(kTitle, 15000);
    ASSERT_NE(window, 0u) << first.err();
    EXPECT_NE(first.err().find("XDG_RUNTIME_DIR (" + xdg +
                               ") not used: too long a path for a socket; using " + fallback +
                               "/soundboard.socket"),
              std::string::npos)
        << first.err();
    EXPECT_EQ(modeOf(fallback), 0700u);

    ASSERT_TRUE(second.start(program, {}, env, output2.path, &user));
    EXPECT_EQ(second.wait(3000), 0) << "a second copy runs: " << second.err();
    EXPECT_EQ(command(program, {"--toggle-window"}, {{"XDG_RUNTIME_DIR", xdg}}, &user), 0) << err;
    bool hidden = false;
    for (int i = 0; i < 100 && !hidden; ++i) {
        hidden = !x.isViewable(window);
        if (!hidden) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(hidden) << "the command did not reach the running copy";
    EXPECT_TRUE(first.running());
}

TEST_F(AsTestUser, CommandWithoutAnyEnvironmentFindsTheProgram) {
    // The program in the session's runtime folder, /run/user/<uid>; the command run with an
    // empty environment (env -i) looks there too. And the program without XDG_RUNTIME_DIR,
    // in the private folder under /tmp.
    if (!std::filesystem::is_directory("/run/user")) GTEST_SKIP() << "no /run/user";
    const std::string login = "/run/user/" + std::to_string(user.uid);
    ASSERT_FALSE(std::filesystem::exists(login));
    std::filesystem::create_directory(login);
    struct RemoveLogin {
        std::string path;
        ~RemoveLogin() { std::filesystem::remove_all(path); }
    } removeLogin{login};
    ASSERT_EQ(chown(login.c_str(), user.uid, user.gid), 0);
    chmod(login.c_str(), 0700);

    for (const bool session : {true, false}) {
        SCOPED_TRACE(session ? "in the session's folder" : "without XDG_RUNTIME_DIR");
        if (!session) std::filesystem::remove_all(login);
        auto env = windowEnv();
        if (session) env["XDG_RUNTIME_DIR"] = login;
        installtest::Process copy;
        ASSERT_TRUE(copy.start(program, {}, env, output.path, &user));
        const unsigned long window = x.findWindow(kTitle, 15000);
        ASSERT_NE(window, 0u) << copy.err();
        EXPECT_EQ(access(((session ? login : fallback) + "/soundboard.socket").c_str(), F_OK), 0);
        EXPECT_EQ(command(program, {"--toggle-window"}, {}, &user), 0) << err;
        bool hidden = false;
        for (int i = 0; i < 100 && !hidden; ++i) {
            hidden = !x.isViewable(window);
            if (!hidden) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(hidden) << "the command did not reach the running copy";
        copy.kill();
        for (int i = 0; i < 100 && x.findWindow(kTitle, 0); ++i) std::this_thread::sleep_for(20ms);
    }
}

TEST_F(RuntimeFolder, CommandSendsNothingToAListenerOfAnotherUser) {
    SB_SKIP_UNLESS_ROOT("listen as another user");
    TempDir xdg;
    chmod(xdg.path.c_str(), 0700);
    const std::string socketPath = xdg.path + "/soundboard.socket";
    // Bound in the user's own folder, then listening as nobody: as if another user had taken
    // the socket first.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t listener = fork();
    if (listener == 0) {
        close(report[0]);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
        if (setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 4) != 0) _exit(1);
        (void)!write(report[1], "L", 1);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) _exit(2);
        const int peer = accept(fd, nullptr, nullptr);
        char buffer[512];
        std::size_t got = 0;
        for (pollfd q{peer, POLLIN, 0}; poll(&q, 1, 1000) == 1;) {
            const ssize_t n = read(peer, buffer, sizeof buffer);
            if (n <= 0) break;
            got += std::size_t(n);
        }
        (void)!send(peer, "ok\n", 3, MSG_NOSIGNAL);
        const std::string told = std::to_string(got);
        (void)!write(report[1], told.data(), told.size());
        _exit(0);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    TempDir bin;
    const std::string program = bin.path + "/soundboard";
    std::filesystem::copy_file(testsupport::buildDir() + "/soundboard", program);
    EXPECT_EQ(command(program, {"--play", "3"}, {{"XDG_RUNTIME_DIR", xdg.path}}), 1);
    EXPECT_EQ(err, "soundboard: the program listening on " + socketPath +
                       " runs as another user (uid 65534), not as you; 'play 3' not sent\n");
    std::string received;
    char buffer[32];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, std::size_t(n));
    close(report[0]);
    waitpid(listener, nullptr, 0);
    EXPECT_EQ(received, "0") << "bytes sent to the other user's listener";
}
