// The real program's hotkeys, measured side by side in one run: the program as built (polls
// when the key state changes) and the reference build that polls on the clock every 10 ms.
//   program_hotkey_latency [presses]   key press (XTest) to the start of the play sequence:
//                                      the moment its first audio library call reaches the
//                                      recording library's log, seen through inotify. Median,
//                                      p99 and worst over N presses of F9 (default 200).
//   program_hotkey_latency --taps N    tap detection: N taps of F5 (default 50) for each of
//                                      2, 5, 12 and 50 ms at random phases; plays / taps.
//   program_hotkey_latency --monitor N key press to arrival at the default sink's monitor,
//                                      with the program's own audio library: N presses of F9
//                                      (按钮54), each stopped with the stop key, beside the
//                                      request "play 54" on the control socket (the same clip
//                                      and output without the key path).
//   program_hotkey_latency --portal N S the shortcuts portal's chain (xdg-desktop-portal, its KDE
//                                      backend and kglobalaccel on a bus of its own) beside the
//                                      X11 source, the same program on the same display: key
//                                      press to play sequence start over N presses of F9
//                                      (default 200), in two alternating halves; then the
//                                      idle program's wake-ups (context switches of all its
//                                      threads) and CPU over S seconds (default 20) each.
// Needs an X display; SB_BUILD_DIR is the build directory (default build).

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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/audiolib/source_watch.h"
#include "launcher/control_client.h"
#include "tests/support/portal_desktop.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Build {
    const char* label;
    std::string program;
    std::map<std::string, std::string> env = {};
};

void drain(int fd) {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

int playsIn(const std::string& log) {
    std::ifstream in(log);
    int plays = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("BASS_StreamCreateFile", 0) == 0) ++plays;
    return plays;
}

// Starts the build with the recording library; its log's path, or "" when it did not come up.
std::string start(testsupport::ProgramRunner& run, testsupport::X11Client& x,
                  std::map<std::string, std::string> env = {}) {
    run.link(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
             ".bass.so");
    const std::string log = run.path("bass.log");
    close(open(log.c_str(), O_WRONLY | O_CREAT, 0644));
    env["SB_BASS_LOG"] = log;
    if (!run.start(env) || !x.findWindow("YY主持", 15000)) {
        std::fprintf(stderr, "the program did not come up:\n%s", run.stderrText().c_str());
        return "";
    }
    std::this_thread::sleep_for(1s);
    return log;
}

// Key press to play sequence start, `presses` times; appends to `latencies`.
bool pressF9(const Build& build, testsupport::X11Client& x, int presses,
             std::vector<double>& latencies) {
    testsupport::ProgramRunner run(build.program);
    const std::string log = start(run, x, build.env);
    if (log.empty()) return false;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, log.c_str(), IN_MODIFY);
    Display* display = x.display();
    const KeyCode f9 = XKeysymToKeycode(display, XK_F9);
    std::mt19937 random(42);
    // Held and released for 20 to 40 ms, as fingers do: every phase of a 10 ms tick.
    std::uniform_int_distribution<int> gapUs(20000, 40000);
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
            std::fprintf(stderr, "%s: press %d played nothing\n", build.label, i);
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        XTestFakeKeyEvent(display, f9, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    }
    close(watch);
    run.kill();
    return true;
}

void printLatencies(const char* label, std::vector<double> latencies, int presses) {
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
    };
    std::printf("%-28s %4zu of %d presses   p50 %6.2f ms   p99 %6.2f ms   worst %6.2f ms\n", label,
                latencies.size(), presses, at(0.5), at(0.99), latencies.back());
}

bool latency(const Build& build, testsupport::X11Client& x, int presses) {
    std::vector<double> latencies;
    if (!pressF9(build, x, presses, latencies) || latencies.empty()) return false;
    printLatencies(build.label, latencies, presses);
    return true;
}

// Context switches of each of the process's threads, by name, and its CPU time in clock ticks.
struct Activity {
    std::map<std::string, long> switches;
    long ticks = 0;
};

Activity activity(pid_t pid) {
    Activity now;
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                now.switches[name] += std::atol(line.c_str() + line.find(':') + 1);
    }
    std::ifstream stat(proc + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12) now.ticks += std::atol(field.c_str());
    return now;
}

// Wake-ups of the idle program: all threads, and those of each thread name that has any (the
// program's own threads keep its name; Qt's and libraries' name theirs).
bool idle(const Build& build, testsupport::X11Client& x, int seconds) {
    testsupport::ProgramRunner run(build.program);
    if (start(run, x, build.env).empty()) return false;
    std::this_thread::sleep_for(3s);
    const Activity before = activity(run.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Activity after = activity(run.pid());
    run.kill();
    long all = 0;
    std::string threads;
    for (const auto& [name, count] : after.switches) {
        const auto was = before.switches.find(name);
        const long delta = count - (was == before.switches.end() ? 0 : was->second);
        all += delta;
        if (delta > 0) {
            char part[64];
            std::snprintf(part, sizeof part, " %s %.1f", name.c_str(), double(delta) / seconds);
            threads += part;
        }
    }
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%-28s idle: %6.1f wake-ups/s   CPU %5.2f %% of a core   (%s)\n", build.label,
                double(all) / seconds, 100.0 * double(after.ticks - before.ticks) * tick / seconds,
                threads.c_str() + 1);
    return true;
}

// The X11 source and the portal's, on the same display and program.
bool portal(testsupport::X11Client& x, int presses, int seconds) {
    testsupport::PortalDesktop desktop(std::getenv("DISPLAY"));
    if (!desktop.ok()) {
        std::fprintf(stderr, "the shortcuts portal did not start: %s\n", desktop.problem().c_str());
        return false;
    }
    const std::string program = testsupport::buildDir() + "/soundboard";
    auto portalEnv = desktop.clientEnvironment();
    // As in a Wayland session whose input devices cannot be read.
    portalEnv["WAYLAND_DISPLAY"] = "sb-no-compositor";
    portalEnv["SOUNDBOARD_KEY_SOURCE"] = "portal";
    portalEnv["QT_QPA_PLATFORM"] = "xcb";
    const Build builds[] = {
        {"X11 source (ref.)", program, {{"SOUNDBOARD_KEY_SOURCE", "x11"}}},
        {"shortcuts portal", program, portalEnv},
    };
    std::printf("key press (XTest) to start of the play sequence, two alternating halves\n");
    std::vector<double> latencies[2];
    for (int half = 0; half < 2; ++half)
        for (int b = 0; b < 2; ++b)
            if (!pressF9(builds[b], x, presses / 2, latencies[b])) return false;
    for (int b = 0; b < 2; ++b) printLatencies(builds[b].label, latencies[b], presses);
    bool ok = !latencies[0].empty() && !latencies[1].empty();
    for (const Build& build : builds) ok = idle(build, x, seconds) && ok;
    return ok;
}

bool taps(const Build& build, testsupport::X11Client& x, int count) {
    testsupport::ProgramRunner run(build.program);
    const std::string log = start(run, x);
    if (log.empty()) return false;
    Display* display = x.display();
    const KeyCode f5 = XKeysymToKeycode(display, XK_F5);
    std::mt19937 random(7);
    // 30 to 70 ms apart, in microseconds: the taps land at every phase of a 10 ms tick.
    std::uniform_int_distribution<int> gapUs(30000, 70000);
    std::printf("%-28s", build.label);
    for (int ms : {2, 5, 12, 50}) {
        const int before = playsIn(log);
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
            XTestFakeKeyEvent(display, f5, True, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            XTestFakeKeyEvent(display, f5, False, CurrentTime);
            XSync(display, False);
        }
        std::this_thread::sleep_for(500ms);
        std::printf("   %2d ms: %2d/%d", ms, playsIn(log) - before, count);
    }
    std::printf("\n");
    run.kill();
    return true;
}

}  // namespace

// Key press and socket request to the first loud sample at the default sink's monitor, taking
// turns press by press so that both see the same machine.
bool arrival(testsupport::X11Client& x, int presses) {
    char runtimePattern[] = "/tmp/sb-hotkey-bench-XXXXXX";
    const std::string runtime = mkdtemp(runtimePattern);
    testsupport::ProgramRunner run;
    if (!run.start({{"XDG_RUNTIME_DIR", runtime}}) || !x.findWindow("YY主持", 15000)) {
        std::fprintf(stderr, "the program did not come up:\n%s", run.stderrText().c_str());
        return false;
    }
    // The clip's first samples, not its first loud ones: 按钮54 opens with 65 ms below
    // -26 dBFS. Its first sample that is not zero comes 6.6 ms in (291 frames at 44.1 kHz), and
    // that is part of every figure below.
    bench::SourceWatch monitor(1e-6f);
    if (!monitor.startPulse("test_sink_a.monitor")) {
        std::fprintf(stderr, "cannot record test_sink_a.monitor\n");
        return false;
    }
    std::this_thread::sleep_for(1s);
    Display* display = x.display();
    const KeyCode f9 = XKeysymToKeycode(display, XK_F9);
    const KeyCode pause = XKeysymToKeycode(display, XK_Pause);
    auto tap = [display](KeyCode key) {
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(25ms);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
    };
    const std::string socket = runtime + "/soundboard.socket";
    std::mt19937 random(11);
    std::uniform_int_distribution<int> restUs(20000, 60000);
    std::vector<double> byKey, byRequest;
    int missedKey = 0, missedRequest = 0;
    for (int i = 0; i < 2 * presses; ++i) {
        const bool key = i % 2 == 0;
        for (int wait = 0; wait < 300 && !monitor.quietFor(150); ++wait)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(std::chrono::microseconds(restUs(random)));
        monitor.arm();
        const std::uint64_t begun = bench::steadyNs();
        int fd = -1;
        if (key) {
            XTestFakeKeyEvent(display, f9, True, CurrentTime);
            XFlush(display);
        } else if ((fd = launcher::connectToSocket(socket)) >= 0) {
            (void)!write(fd, "play 54\n", 8);
        }
        while (monitor.arrivedNs() == 0 && bench::steadyNs() - begun < 1'000'000'000ULL)
            std::this_thread::sleep_for(100us);
        const std::uint64_t arrived = monitor.arrivedNs();
        if (arrived != 0)
            (key ? byKey : byRequest).push_back(double(arrived - begun) / 1e6);
        else
            ++(key ? missedKey : missedRequest);
        if (key) {
            XTestFakeKeyEvent(display, f9, False, CurrentTime);
            XFlush(display);
        }
        if (fd >= 0) close(fd);
        tap(pause);  // the stop key
    }
    run.kill();
    std::string cleanup = "rm -rf '" + runtime + "'";
    (void)!std::system(cleanup.c_str());
    bench::printPercentiles("F9 press (XTest) -> sink monitor", byKey, missedKey);
    bench::printPercentiles("\"play 54\" on the socket -> sink monitor (ref.)", byRequest,
                            missedRequest);
    return !byKey.empty();
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--portal") == 0) {
        testsupport::X11Client x;
        if (!x.ok()) return std::fprintf(stderr, "program_hotkey_latency: needs DISPLAY\n"), 1;
        return portal(x, argc > 2 ? std::atoi(argv[2]) : 200, argc > 3 ? std::atoi(argv[3]) : 20)
                   ? 0
                   : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--monitor") == 0) {
        testsupport::X11Client x;
        if (!x.ok()) return std::fprintf(stderr, "program_hotkey_latency: needs DISPLAY\n"), 1;
        std::printf("arrival at the default sink's monitor, program's own audio library\n");
        return arrival(x, argc > 2 ? std::atoi(argv[2]) : 200) ? 0 : 1;
    }
    const bool tapMode = argc > 1 && std::strcmp(argv[1], "--taps") == 0;
    const int count =
        tapMode ? (argc > 2 ? std::atoi(argv[2]) : 50) : (argc > 1 ? std::atoi(argv[1]) : 200);
    testsupport::X11Client x;
    if (!x.ok()) {
        std::fprintf(stderr, "program_hotkey_latency: needs an X display (DISPLAY)\n");
        return 1;
    }
    const std::string dir = testsupport::buildDir();
    const Build builds[] = {
        {"polls on change (program)", dir + "/soundboard"},
        {"polls on the clock (ref.)", dir + "/bench/soundboard_clock_poll"},
    };
    std::printf(tapMode ? "F5 taps: plays / taps\n"
                        : "key press (XTest) to start of the play sequence\n");
    bool ok = true;
    for (const Build& build : builds)
        ok = (tapMode ? taps(build, x, count) : latency(build, x, count)) && ok;
    return ok ? 0 : 1;
}
