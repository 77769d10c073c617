/*
 * Spawns mpg123 to decode the file as raw samples into /dev/null, waits for it, and returns the
 * child's user plus system CPU seconds, or -1 if the spawn fails.
 */
#include "bench/audiolib/mpg123_cpu.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

double mpg123CpuSeconds(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on /dev/null in the child, so the raw output from -s is discarded.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string a0 = "mpg123", a1 = "-q", a2 = "-s", a3 = file;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "mpg123", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and fills in its resource usage in one call.
    wait4(pid, &status, 0, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6 +
           double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}
