// Key press (XTest) to the start of the play sequence in the real program: the moment its
// first audio library call of the sequence reaches the recording library's log, seen through
// inotify. Median, p99 and worst over N presses of F9.
//   program_hotkey_latency [presses]     (SB_BUILD_DIR: the build directory, default build)
// Needs an X display; starts build/soundboard in a run directory of its own.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"

using Clock = std::chrono::steady_clock;

namespace {

void drain(int fd) {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
    testsupport::X11Client x;
    if (!x.ok()) {
        std::fprintf(stderr, "program_hotkey_latency: needs an X display (DISPLAY)\n");
        return 1;
    }
    testsupport::ProgramRunner run;
    run.install(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                ".bass.so");
    const std::string log = run.path("bass.log");
    close(open(log.c_str(), O_WRONLY | O_CREAT, 0644));
    if (!run.start({{"SB_BASS_LOG", log}}) || !x.findWindow("YY主持", 15000)) {
        std::fprintf(stderr, "the program did not come up:\n%s", run.stderrText().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, log.c_str(), IN_MODIFY);
    Display* display = x.display();
    const KeyCode f9 = XKeysymToKeycode(display, XK_F9);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> gap(20, 40);  // lands at every phase of the tick
    std::vector<double> latencies;
    for (int i = 0; i < presses; ++i) {
        drain(watch);
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(display, f9, True, CurrentTime);
        XFlush(display);
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 1000) == 1)
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
        else
            std::fprintf(stderr, "press %d played nothing\n", i);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        XTestFakeKeyEvent(display, f9, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
    }
    close(watch);
    run.kill();
    if (latencies.empty()) return 1;
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
    };
    std::printf(
        "program: key press to start of the play sequence, %zu of %d presses: median %.2f ms, "
        "p99 %.2f ms, worst %.2f ms\n",
        latencies.size(), presses, at(0.5), at(0.99), latencies.back());
    return 0;
}
