// Start-up of the installed program against a portable copy of the same program, side by
// side: process start to the first frame painted (seen through X events), median of N
// interleaved runs each, both started as an
// unprivileged user. The installed one decides per-user files, loads its private library and
// writes nothing; the portable one keeps its files beside itself as always.
//   install_startup_time <installed-program> <portable-program> <uid> [runs]
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/app/first_frame.h"

namespace {

uid_t g_uid = 65534;

double timeToFirstFrame(bench::FirstFrameWatcher& watcher, const char* program) {
    // SIGKILL at the end, as a crash would: the next start also meets a stale control socket.
    return watcher
        .measure([program] {
            const pid_t pid = fork();
            if (pid == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(g_uid) != 0 || setuid(g_uid) != 0)
                    _exit(126);
                execl(program, program, static_cast<char*>(nullptr));
                _exit(127);
            }
            return pid;
        })
        .firstFrame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return std::fprintf(stderr, "usage: %s installed portable uid [runs]\n", argv[0]), 2;
    g_uid = static_cast<uid_t>(std::atoi(argv[3]));
    const int runs = argc > 4 ? std::atoi(argv[4]) : 15;
    bench::FirstFrameWatcher watcher;
    if (!watcher.ok()) return std::fprintf(stderr, "no X display with Damage\n"), 2;
    // Warm the page cache; the portable copy writes its module file here.
    timeToFirstFrame(watcher, argv[1]);
    timeToFirstFrame(watcher, argv[2]);
    std::vector<double> installed, portable;
    // Interleaved, so load changes hit both alike, and each first every other time: the start
    // right after another is slower, whichever program it is.
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            installed.push_back(timeToFirstFrame(watcher, argv[1]));
            portable.push_back(timeToFirstFrame(watcher, argv[2]));
        } else {
            portable.push_back(timeToFirstFrame(watcher, argv[2]));
            installed.push_back(timeToFirstFrame(watcher, argv[1]));
        }
    }
    const bench::Summary a = bench::summarize(installed), b = bench::summarize(portable);
    std::printf(
        "start to first frame painted, %d runs each: installed median %.1f ms (p99 %.1f), "
        "portable median %.1f ms (p99 %.1f), difference %+.1f ms; runs that never painted: %d\n",
        runs, a.median, a.p99, b.median, b.p99, a.median - b.median, a.failed + b.failed);
    return 0;
}
