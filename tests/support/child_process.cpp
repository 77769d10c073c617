/*
 * Launches helper processes with posix_spawnp under a merged environment and redirected output,
 * and ends them either by pid or by scanning /proc for an environment entry. spawnProcess builds
 * the environment and argv in owned strings whose buffers back the char* arrays handed to the
 * child. finishProcess and stopProcess poll and reap one child. processesWithEnvironment and
 * endProcessesWithEnvironment find and signal processes that carry a marker entry, whether or not
 * they are children.
 */
#include "tests/support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testsupport {

pid_t spawnProcess(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& output,
                   const std::string& directory, const std::vector<std::string>& unset) {
    // The build starts from the current environment; env then overrides it and unset removes names
    // last, so a name that is both set and unset ends up absent.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : env) all[key] = value;
    for (const std::string& key : unset) all.erase(key);
    std::vector<std::string> entries;
    for (const auto& [key, value] : all) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    // entries and words must outlive posix_spawnp, since envp and args point into their buffers;
    // argv is copied so that data() gives writable char*.
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Order matters: fd 1 is opened on output before it is duplicated to 2, so both streams append
    // to the same file.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn gives -1 and not the error code that posix_spawnp returned.
    return rc == 0 ? pid : -1;
}

int finishProcess(pid_t pid, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Only a normal exit yields a status; a child ended by a signal gives -1.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // waitpid fails when, for example, pid is not a child of this process.
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            // Past the deadline the child is killed, then reaped with a blocking wait so no zombie
            // is left.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void stopProcess(pid_t pid, std::chrono::milliseconds wait) {
    // kill with 0 or -1 would signal a whole process group or every permitted process, so such
    // pids are refused.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    finishProcess(pid, wait);
}

std::vector<pid_t> processesWithEnvironment(const std::string& entry) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = readdir(proc)) {
        // Non-numeric entries such as self give 0 from atoi and are skipped, as is this process.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        std::ifstream file(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
        const std::string environ((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        // A leading NUL lets the first entry match, and NULs on both sides make the match exact:
        // A=1 does not match within XA=1 or A=10.
        if ((std::string(1, '\0') + environ).find(std::string(1, '\0') + entry + '\0') !=
            std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

void endProcessesWithEnvironment(const std::string& entry) {
    // Up to 40 rounds 50 ms apart: rounds 0 to 19 send SIGTERM and rounds 20 to 39 send SIGKILL,
    // stopping early once none remain.
    for (int round = 0; round < 40; ++round) {
        const std::vector<pid_t> left = processesWithEnvironment(entry);
        if (left.empty()) break;
        for (pid_t pid : left) kill(pid, round < 20 ? SIGTERM : SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace testsupport
