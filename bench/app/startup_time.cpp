// Start-up time: from process start to the first frame painted, seen through X events, for
// each program given against a minimal Qt 6 window program, side by side: N interleaved runs
// each, median and p99, and each median's ratio to the minimal window's.
//   startup_time [--runs N] <minimal_qt_window> [--first] <label>=<program> ...
// A program marked --first is timed at its first start: the module file in its folder is
// removed before each of its runs, so it must be alone in a folder of its own. Each program
// given twice, once plain and once --first (from another folder), gives both start-ups.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/app/first_frame.h"

namespace {

struct Case {
    std::string label;
    std::string program;
    bool firstStart;
    std::vector<double> frame, mapped;
};

std::string folderOf(const std::string& program) {
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

void runOnce(bench::FirstFrameWatcher& watcher, Case& c) {
    if (c.firstStart) unlink((folderOf(c.program) + "/.bass.so").c_str());
    const bench::StartTimes t =
        watcher.measure([&] { return bench::spawnProgram(c.program.c_str()); });
    c.frame.push_back(t.firstFrame);
    c.mapped.push_back(t.mapped);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    const char* minimal = nullptr;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            continue;
        }
        const bool first = arg == "--first" && i + 1 < argc;
        if (!first && !minimal) {
            minimal = argv[i];
            continue;
        }
        const char* labelled = first ? argv[++i] : argv[i];
        const char* equals = std::strchr(labelled, '=');
        if (!equals) return std::fprintf(stderr, "%s: want label=program\n", labelled), 2;
        cases.push_back({std::string(labelled, equals), equals + 1, first, {}, {}});
    }
    if (!minimal || cases.empty())
        return std::fprintf(stderr, "usage: %s [--runs N] minimal [--first] label=program ...\n",
                            argv[0]),
               2;
    cases.push_back({"minimal Qt window", minimal, false, {}, {}});
    bench::FirstFrameWatcher watcher;
    if (!watcher.ok()) return std::fprintf(stderr, "no X display with Damage\n"), 2;
    for (Case& c : cases) runOnce(watcher, c);  // warm the page cache and the module files
    for (Case& c : cases) c.frame.clear(), c.mapped.clear();
    // Interleaved, so load changes hit all alike, and in turns rotated by one each round: the
    // start right after another is slower, whichever program it is.
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < cases.size(); ++k)
            runOnce(watcher, cases[(k + std::size_t(i)) % cases.size()]);

    const bench::Summary reference = bench::summarize(cases.back().frame);
    std::printf("start to first frame painted, %d runs each (ms)\n", runs);
    std::printf("%-24s %9s %9s %13s %12s %7s\n", "", "median", "p99", "mapped (med)", "ratio (med)",
                "failed");
    for (const Case& c : cases) {
        const bench::Summary frame = bench::summarize(c.frame);
        const bench::Summary mapped = bench::summarize(c.mapped);
        std::printf("%-24s %9.1f %9.1f %13.1f %12.2f %7d\n", c.label.c_str(), frame.median,
                    frame.p99, mapped.median, frame.median / reference.median, frame.failed);
    }
    return 0;
}
