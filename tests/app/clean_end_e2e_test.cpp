// The real program with the virtual microphone chosen, ended other than by a close of its window:
// SIGTERM, SIGINT and SIGHUP end it as that close does (status 0), and a lost X server ends it
// without a crash; either way none of its modules stays on the sound server, its socket file is
// gone and its settings are as last written. And a crashed run's modules go at the next start,
// whatever device is chosen. On the PulseAudio test server and again on the PipeWire one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/shell.h"
#include "tests/support/sound_server.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x11_client.h"

using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr const char* kOwnerTag = "zorvan.soundboard.role=virtual-mic";
constexpr int kLongClip = 39;  // about 20 s

// 配置.ini with the device number stored (GBK: [设置] 通道=<n>); 4 is the virtual microphone
// (after Default, Test Sink A and Test Sink B).
std::string settingsWithDevice(const std::string& number) {
    return "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=" + number + "\r\n";
}

std::string pactl(const std::string& arguments) {
    return testsupport::shellOutput("pactl " + arguments + " 2>/dev/null");
}

// The module list without the index column's changing numbers is what "left as it was" means.
std::string moduleNames() { return pactl("list short modules | cut -f2,3"); }

std::vector<std::string> taggedModules() { return testsupport::modulesWith(kOwnerTag); }

bool waitForTaggedModules(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (taggedModules().size() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void removeTaggedModules() {
    for (const std::string& line : taggedModules())
        pactl("unload-module " + line.substr(0, line.find('\t')));
}

class CleanEnd : public testing::Test {
  protected:
    void SetUp() override {
        removeTaggedModules();
        pactl("set-default-source test_sink_b.monitor");
        before = moduleNames();
        testsupport::writeFile(run.path("配置.ini"), settingsWithDevice("4"));
    }

    void TearDown() override {
        run.kill();
        removeTaggedModules();
    }

    std::map<std::string, std::string> environment(const std::string& display = {}) const {
        std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime.path}};
        if (!display.empty()) env["DISPLAY"] = display;
        return env;
    }

    // A remote command to the running program (as a desktop shortcut would send it); its status.
    int remote(const std::string& arguments) const {
        return std::system(("XDG_RUNTIME_DIR=" + runtime.path + " " + run.path("soundboard") + " " +
                            arguments + " >/dev/null 2>&1")
                               .c_str());
    }

    // Starts the program and waits until it serves remote commands (its event loop runs) with
    // its virtual microphone made.
    void startUp(const std::string& display = {}) {
        ASSERT_TRUE(run.start(environment(display)));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (remote("--stop") != 0) {
            ASSERT_TRUE(run.running()) << run.stderrText();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never answered";
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(waitForTaggedModules(3, 5s)) << pactl("list short modules");
        ASSERT_TRUE(std::filesystem::exists(socket()));
    }

    std::string socket() const { return runtime.file("soundboard.socket"); }

    // Waits for the end; how long it took from `since`, in ms (-1 when it did not end).
    double waitForEnd(std::chrono::steady_clock::time_point since) {
        while (run.running()) {
            if (std::chrono::steady_clock::now() - since > 10s) return -1;
            std::this_thread::sleep_for(1ms);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
    }

    // Everything the run had is gone: modules, socket; the settings are as written.
    void expectNothingLeft() {
        EXPECT_TRUE(taggedModules().empty()) << pactl("list short modules");
        EXPECT_EQ(moduleNames(), before);
        EXPECT_FALSE(std::filesystem::exists(socket())) << "the socket file stayed";
        EXPECT_EQ(testsupport::readFile(run.path("配置.ini")), settingsWithDevice("4"));
    }

    testsupport::ProgramRunner run;
    testsupport::TemporaryDirectory runtime;  // the program's XDG_RUNTIME_DIR
    std::string before;
};

TEST_F(CleanEnd, SignalsEndTheRunAsACloseDoes) {
    struct Case {
        int signal;
        const char* name;
        bool hidden;  // in the tray, the window not shown
    };
    const Case cases[] = {
        {SIGTERM, "SIGTERM", false},
        {SIGINT, "SIGINT", false},
        {SIGHUP, "SIGHUP", false},
        {SIGTERM, "SIGTERM, window hidden", true},
    };
    testsupport::X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startUp();
        const unsigned long window = x.findWindow("YY主持", 5000);
        ASSERT_NE(window, 0u);
        if (c.hidden) {
            ASSERT_EQ(remote("--toggle-window"), 0);
            for (int i = 0; i < 100 && x.isViewable(window); ++i) std::this_thread::sleep_for(20ms);
            ASSERT_FALSE(x.isViewable(window));
        }
        ASSERT_EQ(remote("--play " + std::to_string(kLongClip)), 0);
        std::this_thread::sleep_for(300ms);

        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(run.pid(), c.signal), 0);
        const double ms = waitForEnd(sent);
        ASSERT_GE(ms, 0) << "still running";
        std::printf("%s: ended %.1f ms after the signal\n", c.name, ms);
        EXPECT_EQ(run.signal(), 0) << "killed by the signal";
        EXPECT_EQ(run.wait(0), 0) << run.stderrText();
        expectNothingLeft();
    }
}

// An X server of the test's own, killed under the running program.
class PrivateXServer {
  public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb",        "-displayfd", "3",   "-screen",  "0",
                              "1024x768x24", "-nolisten",  "tcp", "-noreset", nullptr};
        const int rc =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        // The server writes its display number when it is ready.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~PrivateXServer() { kill(); }

    const std::string& display() const { return display_; }
    void kill(int how = SIGKILL) {
        if (pid_ <= 0) return;
        ::kill(pid_, how);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        const std::string number = display_.substr(1);
        std::filesystem::remove("/tmp/.X" + number + "-lock");
        std::filesystem::remove("/tmp/.X11-unix/X" + number);
    }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST_F(CleanEnd, LostXServerEndsTheRunCleanly) {
    // Killed outright, or shut down in order (its clients see the connection closed).
    for (const int how : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(how == SIGKILL ? "X server killed" : "X server shut down");
        PrivateXServer server;
        ASSERT_FALSE(server.display().empty()) << "no private X server";
        startUp(server.display());
        ASSERT_EQ(remote("--play " + std::to_string(kLongClip)), 0);
        std::this_thread::sleep_for(300ms);

        const auto lost = std::chrono::steady_clock::now();
        server.kill(how);
        const double ms = waitForEnd(lost);
        ASSERT_GE(ms, 0) << "still running without its X server";
        std::printf("X server %s: ended %.1f ms later, status %d\n",
                    how == SIGKILL ? "killed" : "shut down", ms, run.wait(0));
        EXPECT_EQ(run.signal(), 0) << "crashed:\n" << run.stderrText();
        expectNothingLeft();
    }
}

// Modules left on the server by a crashed run go when the next run reaches the server, also
// when it plays to another device and never makes a virtual microphone.
TEST_F(CleanEnd, CrashedRunsModulesGoAtTheNextStart) {
    startUp();
    run.kill();  // as a crash: nothing cleaned up
    ASSERT_EQ(taggedModules().size(), 3u) << "a crash takes nothing with it";

    testsupport::writeFile(run.path("配置.ini"), settingsWithDevice("2"));  // Test Sink A
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.start(environment()));
    ASSERT_TRUE(waitForTaggedModules(0, 5s)) << pactl("list short modules");
    std::printf(
        "leftovers gone %.0f ms after the start\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    EXPECT_EQ(moduleNames(), before);
    EXPECT_TRUE(run.running()) << run.stderrText();
}

}  // namespace
