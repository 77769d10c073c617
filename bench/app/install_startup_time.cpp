// Start-up of the installed program against a portable copy of the same program, side by
// side: process start to window shown, median of N interleaved runs each, both started as an
// unprivileged user. The installed one decides per-user files, loads its private library and
// writes nothing; the portable one keeps its files beside itself as always.
//   install_startup_time <installed-program> <portable-program> <uid> [runs]
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x11_client.h"

namespace {

uid_t g_uid = 65534;

double timeToWindow(testsupport::X11Client& x, const char* program) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(g_uid) != 0 || setuid(g_uid) != 0) _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (x.findWindow("YY主持", 0)) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // SIGKILL, as a crash would: the next start also meets a stale control socket.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (int i = 0; i < 200 && x.findWindow("YY主持", 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return std::fprintf(stderr, "usage: %s installed portable uid [runs]\n", argv[0]), 2;
    g_uid = static_cast<uid_t>(std::atoi(argv[3]));
    const int runs = argc > 4 ? std::atoi(argv[4]) : 15;
    testsupport::X11Client x;
    if (!x.ok()) return std::fprintf(stderr, "no X display\n"), 2;
    // Warm the page cache; the portable copy writes its module file here.
    timeToWindow(x, argv[1]);
    timeToWindow(x, argv[2]);
    std::vector<double> installed, portable;
    // Interleaved, so load changes hit both alike, and each first every other time: the start
    // right after another is slower, whichever program it is.
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            installed.push_back(timeToWindow(x, argv[1]));
            portable.push_back(timeToWindow(x, argv[2]));
        } else {
            portable.push_back(timeToWindow(x, argv[2]));
            installed.push_back(timeToWindow(x, argv[1]));
        }
    }
    const double a = median(installed), b = median(portable);
    std::printf(
        "start to window shown, median of %d: installed %.1f ms, portable %.1f ms, "
        "difference %+.1f ms\n",
        runs, a, b, a - b);
    return 0;
}
