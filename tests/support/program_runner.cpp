#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

ProgramRunner::ProgramRunner() : ProgramRunner(buildDir() + "/soundboard") {}

ProgramRunner::ProgramRunner(const std::string& program) {
    fs::copy_file(program, path("soundboard"));
    // The program is one file. An earlier build of two, compared against, has its window
    // library beside it: that comes along.
    const fs::path library = fs::path(program).parent_path() / "libsoundboard-window.so";
    if (fs::exists(library)) fs::copy_file(library, path(library.filename()));
}

ProgramRunner::~ProgramRunner() {
    kill();
    // In a sanitizer build the program reports what it finds on stderr and carries on; a
    // report fails the test that ran it.
    const std::string text = stderrText();
    for (const char* finding : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer",
                                "ERROR: LeakSanitizer", "runtime error:"})
        if (text.find(finding) != std::string::npos)
            ADD_FAILURE() << "the program reported: " << finding << "\n" << text;
}

void ProgramRunner::install(const std::string& source, const std::string& name) const {
    fs::copy_file(source, path(name), fs::copy_options::overwrite_existing);
}

void ProgramRunner::link(const std::string& target, const std::string& name) const {
    fs::create_symlink(target, path(name));
}

bool ProgramRunner::start(const std::map<std::string, std::string>& env,
                          const std::vector<std::string>& unset) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Each run directory gets a runtime folder of its own, so that runs of other tests (or of
    // a user) never count as an already running copy; a test that wants two copies to meet
    // gives them the same one.
    all["XDG_RUNTIME_DIR"] = runtime_.path;  // beside the run directory, not in it
    for (const auto& [key, value] : env) all[key] = value;
    for (const std::string& key : unset) all.erase(key);
    std::vector<std::string> entries;
    for (const auto& [key, value] : all) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program = path("soundboard");
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, path("stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

bool ProgramRunner::running() {
    if (pid_ <= 0) return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    pid_ = -1;
    return false;
}

int ProgramRunner::wait(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

void ProgramRunner::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ProgramRunner::stderrText() const {
    std::ifstream in(path("stderr.txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
