#include "tests/support/weston.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::atomic<int> g_count{0};

// Runs `argv` with the current environment plus `env`, output to `output`; its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& output, const std::string& directory = {}) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : env) all[key] = value;
    std::vector<std::string> entries;
    for (const auto& [key, value] : all) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits up to `wait` for the child to end; its exit status, or -1 when it did not end (it is
// killed then) or ended by a signal.
int finish(pid_t pid, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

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
    pid_ = spawn(argv, {{"XDG_RUNTIME_DIR", runtime}}, dir_.file("weston.log"));
    if (pid_ < 0) {
        problem_ = "weston could not be started (is it installed?)";
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    const std::regex listening("xserver listening on display (:[0-9]+)");
    for (;;) {
        int status = 0;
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

Weston::~Weston() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (finish(pid_, std::chrono::seconds(5)) == -1) return;
}

std::map<std::string, std::string> Weston::clientEnvironment() const {
    return {{"WAYLAND_DISPLAY", socketPath()}, {"QT_QPA_PLATFORM", "wayland"}};
}

std::string Weston::screenshot(std::string* why) {
    // A folder per shot: the tool names its file by the time of day.
    const std::string folder = dir_.file("shots/" + std::to_string(shots_++));
    mkdir(folder.c_str(), 0700);
    const pid_t pid =
        spawn({"weston-screenshooter"},
              {{"WAYLAND_DISPLAY", socketPath()}, {"XDG_RUNTIME_DIR", dir_.file("runtime")}},
              dir_.file("screenshooter.log"), folder);
    if (pid < 0) {
        if (why) *why = "weston-screenshooter could not be started";
        return {};
    }
    const int status = finish(pid, std::chrono::seconds(10));
    for (const auto& entry : fs::directory_iterator(folder))
        if (status == 0 && entry.path().extension() == ".png") return entry.path();
    if (why)
        *why = "weston-screenshooter ended with status " + std::to_string(status) + ": " +
               readFile(dir_.file("screenshooter.log"));
    return {};
}

std::string Weston::log() const { return readFile(dir_.file("weston.log")); }

}  // namespace testsupport
