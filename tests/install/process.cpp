/*
 * Runs a program as a child with exactly the given arguments and environment, its stdout and
 * stderr going to stdout.txt and stderr.txt in a chosen folder, optionally after switching to
 * another user. Process polls the child with non-blocking waitpid and keeps its exit status once
 * reaped, so wait and kill both go through running(). runToEnd joins start, wait and kill over a
 * TempDir, then reads both files back. TempDir makes and removes folders under /tmp, and
 * treeListing turns a tree into sorted text that can be compared.
 */
#include "tests/install/process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/shell.h"

namespace installtest {

namespace fs = std::filesystem;

// Killing with the default signal also reaps the child, so none is left behind.
Process::~Process() { kill(); }

bool Process::start(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& outputDir,
                    const User* user) {
    outputDir_ = outputDir;
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers point into argStrings and envStrings, which must stay alive until execve in
    // the child.
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = outputDir + "/stdout.txt", errPath = outputDir + "/stderr.txt";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Exit status 126 means the output files or the user switch failed, and 127 means execve
        // failed.
        if (out < 0 || err < 0) _exit(126);
        // Mode 0666 given to open is cut by the umask, so fchmod makes the files writable by any
        // user the child runs as.
        fchmod(out, 0666);
        fchmod(err, 0666);
        dup2(out, 1);
        dup2(err, 2);
        setsid();
        if (user) {
            // Groups and gid are changed before the uid, because once the uid is unprivileged they
            // can no longer be changed.
            if (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)
                _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return true;
}

bool Process::running() {
    if (pid_ <= 0) return false;
    int status;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // A child ended by a signal gets status -1; pid_ is cleared either way, so later calls return
    // false.
    if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

int Process::wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        // On timeout the child keeps running; the caller's kill or the destructor ends it.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void Process::kill(int signal) {
    if (!running()) return;
    ::kill(pid_, signal);
    // Only these two signals are waited for; after any other, pid_ still refers to the live child.
    if (signal == SIGKILL || signal == SIGTERM) {
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string Process::out() const { return readFile(outputDir_ + "/stdout.txt"); }
std::string Process::err() const { return readFile(outputDir_ + "/stderr.txt"); }

int runToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, std::string& out, std::string& err,
             const User* user, int timeoutMs) {
    TempDir dir;
    Process p;
    if (!p.start(program, args, env, dir.path, user)) return -1;
    const int status = p.wait(timeoutMs);
    // Needed after a timeout, where wait returned -1 with the child still running.
    p.kill();
    out = p.out();
    err = p.err();
    return status;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shell(const std::string& command) { return testsupport::shellOutput(command); }

TempDir::TempDir(const User* user) {
    char pattern[] = "/tmp/sb-install-XXXXXX";
    path = mkdtemp(pattern);
    // mkdtemp creates the folder as 0700; 0755 lets other users enter it.
    chmod(path.c_str(), 0755);
    // A cleared path makes the destructor skip removal.
    if (user && chown(path.c_str(), user->uid, user->gid) != 0) path.clear();
}

TempDir::~TempDir() {
    if (path.empty()) return;
    // Folders made read-only by a test must be writable again to be removed.
    shell("chmod -R u+w '" + path + "' 2>/dev/null; chattr -R -i '" + path + "' 2>/dev/null");
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string treeListing(const std::string& root) {
    std::vector<std::string> lines;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat st {};
        // lstat reports links themselves rather than their targets.
        lstat(it->path().c_str(), &st);
        std::ostringstream line;
        line << it->path().string() << " " << std::oct << st.st_mode << std::dec << " "
             << (S_ISREG(st.st_mode) ? st.st_size : 0);
        lines.push_back(line.str());
    }
    // The iterator's order is unspecified, so sorting makes two listings comparable.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

}  // namespace installtest
