// Start-up time: from process start to the first frame painted, seen through X events, for the
// soundboard (its module file already beside it), the soundboard's first start (no module file
// yet: it writes one) and a minimal Qt 6 window program, side by side: N interleaved runs each,
// median and p99.
//   startup_time <soundboard> <first-start-soundboard> <minimal_qt_window> [runs]
// The first-start copy must be alone in a folder of its own: its module file there is removed
// before each of its runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/app/first_frame.h"

namespace {

struct Case {
    const char* label;
    const char* program;
    bool firstStart;
    std::vector<double> frame, mapped;
};

std::string folderOf(const std::string& program) {
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

void runOnce(bench::FirstFrameWatcher& watcher, Case& c) {
    if (c.firstStart) unlink((folderOf(c.program) + "/.bass.so").c_str());
    const bench::StartTimes t = watcher.measure([&] { return bench::spawnProgram(c.program); });
    c.frame.push_back(t.firstFrame);
    c.mapped.push_back(t.mapped);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return std::fprintf(stderr, "usage: %s soundboard first-start-soundboard minimal [runs]\n",
                            argv[0]),
               2;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 20;
    bench::FirstFrameWatcher watcher;
    if (!watcher.ok()) return std::fprintf(stderr, "no X display with Damage\n"), 2;
    std::vector<Case> cases = {{"soundboard", argv[1], false, {}, {}},
                               {"first start", argv[2], true, {}, {}},
                               {"minimal Qt window", argv[3], false, {}, {}}};
    for (Case& c : cases) runOnce(watcher, c);  // warm the page cache and the module file
    for (Case& c : cases) c.frame.clear(), c.mapped.clear();
    // Interleaved, so load changes hit all alike, and in turns rotated by one each round: the
    // start right after another is slower, whichever program it is.
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < cases.size(); ++k)
            runOnce(watcher, cases[(k + std::size_t(i)) % cases.size()]);

    const bench::Summary reference = bench::summarize(cases.back().frame);
    std::printf("start to first frame painted, %d runs each (ms)\n", runs);
    std::printf("%-20s %9s %9s %13s %12s %7s\n", "", "median", "p99", "mapped (med)", "ratio (med)",
                "failed");
    for (const Case& c : cases) {
        const bench::Summary frame = bench::summarize(c.frame);
        const bench::Summary mapped = bench::summarize(c.mapped);
        std::printf("%-20s %9.1f %9.1f %13.1f %12.2f %7d\n", c.label, frame.median, frame.p99,
                    mapped.median, frame.median / reference.median, frame.failed);
    }
    return 0;
}
