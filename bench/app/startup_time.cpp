// Start-up time: from process start to the window being shown (mapped and viewable), median
// of N runs, for the soundboard and for a minimal Qt 6 window program, side by side; and for a
// reference build of the soundboard when one is given.
//   startup_time <soundboard> <minimal_qt_window> [runs] [reference-soundboard]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x11_client.h"

extern char** environ;

namespace {

double timeToWindow(testsupport::X11Client& x, const char* program, const char* name) {
    pid_t pid;
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    double ms = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (x.findWindow(name, 0)) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return std::fprintf(stderr, "usage: %s soundboard minimal [runs]\n", argv[0]), 2;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    const char* reference = argc > 4 ? argv[4] : nullptr;
    testsupport::X11Client x;
    if (!x.ok()) return std::fprintf(stderr, "no X display\n"), 2;
    timeToWindow(x, argv[1], "YY主持");  // warm the page cache and the module file
    if (reference) timeToWindow(x, reference, "YY主持");
    std::vector<double> board, minimal, referenceBoard;
    for (int i = 0; i < runs; ++i) {  // interleaved, so load changes hit all alike
        board.push_back(timeToWindow(x, argv[1], "YY主持"));
        minimal.push_back(timeToWindow(x, argv[2], "minimal window"));
        if (reference) referenceBoard.push_back(timeToWindow(x, reference, "YY主持"));
    }
    const double a = median(board), b = median(minimal);
    std::printf(
        "start to window shown, median of %d: soundboard %.1f ms, minimal Qt window "
        "%.1f ms, ratio %.2f\n",
        runs, a, b, a / b);
    if (reference) std::printf("reference %s: %.1f ms\n", reference, median(referenceBoard));
    return 0;
}
