/*
 * Runs a headless weston inside a temporary directory that holds its runtime folder, its log and
 * its screenshots, and waits in the constructor until the compositor can be used. Failures are
 * kept as text in problem_ rather than thrown. The socket name joins the test's pid with a
 * process-wide counter, so instances in one process never share a name. screenshot() and log()
 * read what weston and its screenshot tool leave in that directory, and the destructor hands the
 * pid to stopProcess.
 */
#include "tests/support/weston.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Counts the instances made in this process; it is atomic, so instances created on different
// threads still get distinct numbers.
std::atomic<int> g_count{0};

}  // namespace

Weston::Weston(bool xwayland) {
    const std::string runtime = dir_.file("runtime");
    mkdir(runtime.c_str(), 0700);
    mkdir(dir_.file("shots").c_str(), 0700);
    socket_ = "sbw-" + std::to_string(getpid()) + "-" + std::to_string(g_count++);
    std::vector<std::string> argv = {"weston",        "--backend=headless-backend.so",
                                     "--use-pixman",  "--debug",
                                     "--width=1024",  "--height=768",
                                     "--idle-time=0", "--socket=" + socket_};
    if (xwayland) argv.push_back("--xwayland");
    // A weston.ini of its own (none): the machine's or the user's would change the output.
    argv.push_back("--no-config");
    pid_ = spawnProcess(argv, {{"XDG_RUNTIME_DIR", runtime}}, dir_.file("weston.log"));
    if (pid_ < 0) {
        problem_ = "weston could not be started (is it installed?)";
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    const std::regex listening("xserver listening on display (:[0-9]+)");
    // Polls every 20 ms for an early exit, the socket file and, with XWayland, the display number
    // weston logs, until everything needed is there or 10 s have passed.
    for (;;) {
        int status = 0;
        // WNOHANG checks without blocking; an exited weston is reaped here and pid_ is cleared.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "weston ended at start: " + log();
            return;
        }
        struct stat st {};
        const bool up = stat(socketPath().c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        std::smatch found;
        const std::string said = log();
        if (xwayland && std::regex_search(said, found, listening)) xDisplay_ = found[1];
        // The shell client draws the desktop a little after the socket appears; a screenshot
        // waits for the next repaint anyway.
        if (up && (!xwayland || !xDisplay_.empty())) return;
        if (Clock::now() > deadline) {
            problem_ = "weston did not open its socket within 10 s: " + said;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Weston::~Weston() { stopProcess(pid_); }

std::map<std::string, std::string> Weston::clientEnvironment() const {
    return {{"WAYLAND_DISPLAY", socketPath()}, {"QT_QPA_PLATFORM", "wayland"}};
}

std::string Weston::screenshot(std::string* why) {
    // A folder per shot: the tool names its file by the time of day.
    const std::string folder = dir_.file("shots/" + std::to_string(shots_++));
    mkdir(folder.c_str(), 0700);
    const pid_t pid =
        spawnProcess({"weston-screenshooter"},
                     {{"WAYLAND_DISPLAY", socketPath()}, {"XDG_RUNTIME_DIR", dir_.file("runtime")}},
                     dir_.file("screenshooter.log"), folder);
    if (pid < 0) {
        if (why) *why = "weston-screenshooter could not be started";
        return {};
    }
    const int status = finishProcess(pid, std::chrono::seconds(10));
    // Only a zero exit status counts: with any other status a PNG left behind is ignored, and the
    // reason carries the tool's log.
    for (const auto& entry : fs::directory_iterator(folder))
        if (status == 0 && entry.path().extension() == ".png") return entry.path();
    if (why)
        *why = "weston-screenshooter ended with status " + std::to_string(status) + ": " +
               readFile(dir_.file("screenshooter.log"));
    return {};
}

std::string Weston::log() const { return readFile(dir_.file("weston.log")); }

}  // namespace testsupport
