// Start-up to the first frame on a Wayland desktop: the program as a native Wayland client of
// a headless weston, beside the same program through weston's XWayland (QT_QPA_PLATFORM=xcb),
// runs alternating. The same measure on both sides, from inside the program: the preloaded
// startup_phases library marks the end of the first backing-store flush after the window is
// shown, that is the first frame painted and handed to the compositor (a committed wl_surface
// natively, an image sent to the X server through XWayland). X11's own outside view (Damage on
// the window) has no Wayland counterpart a client may see, so it is not used here.
//
//   wayland_first_frame [--runs N] --phases libstartup_phases.so <soundboard>
// Prints, for each side, the median and p99 of spawn → first flush and of show → first flush
// (the part after the window is built, where the two platforms differ), over N runs each.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/first_frame.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/weston.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// The marks the preloaded library wrote, by name (µs, CLOCK_MONOTONIC like steady_clock).
std::map<std::string, long long> marks(const std::string& file) {
    std::map<std::string, long long> found;
    FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return found;
    char name[32];
    long long at = 0;
    while (std::fscanf(in, "%31s %lld", name, &at) == 2) found.emplace(name, at);
    std::fclose(in);
    return found;
}

struct Side {
    std::string label;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    std::string folder;  // run directory with its copy of the program
    std::vector<double> toFlush, showToFlush;
};

// One start: spawn → first flush and show → first flush in ms, -1 each when not reached in
// 10 s.
std::pair<double, double> measure(Side& side, const std::string& phases,
                                  const std::string& marksFile) {
    std::remove(marksFile.c_str());
    auto env = side.env;
    env["LD_PRELOAD"] = phases;
    env["SB_PHASES_FILE"] = marksFile;
    const long long start = nowUs();
    const pid_t pid = testsupport::spawnProcess({side.folder + "/soundboard"}, env,
                                                side.folder + "/out.log", {}, side.unset);
    std::pair<double, double> result{-1, -1};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (pid > 0 && Clock::now() < deadline) {
        const auto found = marks(marksFile);
        const auto flushed = found.find("flush-end");
        if (flushed != found.end()) {
            result.first = (flushed->second - start) / 1000.0;
            if (const auto shown = found.find("show"); shown != found.end())
                result.second = (flushed->second - shown->second) / 1000.0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        testsupport::finishProcess(pid, std::chrono::seconds(5));
    }
    // A quiet moment between runs, so one start's tail does not slow the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return result;
}

void print(const char* what, const std::vector<double>& ms, const std::string& label) {
    const bench::Summary s = bench::summarize(ms);
    std::printf("%-28s %-22s %6zu %9.1f %9.1f %7d\n", label.c_str(), what, ms.size(), s.median,
                s.p99, s.failed);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string phases, program;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--phases" && i + 1 < argc)
            phases = argv[++i];
        else
            program = arg;
    }
    if (program.empty() || phases.empty() || runs < 1) {
        std::fprintf(stderr, "usage: %s [--runs N] --phases libstartup_phases.so <soundboard>\n",
                     argv[0]);
        return 2;
    }
    testsupport::Weston weston(true);
    if (!weston.ok()) {
        std::fprintf(stderr, "weston: %s\n", weston.problem().c_str());
        return 1;
    }
    testsupport::TemporaryDirectory dir;
    // What both sides share: a Wayland session without a session bus; each its own runtime
    // folder, so neither counts as the other's running copy.
    auto side = [&](const std::string& label, std::map<std::string, std::string> env,
                    std::vector<std::string> unset) {
        Side s{label, std::move(env), std::move(unset), dir.file(label), {}, {}};
        fs::create_directories(s.folder + "/runtime");
        chmod((s.folder + "/runtime").c_str(), 0700);
        fs::copy_file(program, s.folder + "/soundboard");
        s.env["XDG_RUNTIME_DIR"] = s.folder + "/runtime";
        s.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
        s.env["WAYLAND_DISPLAY"] = weston.socketPath();
        return s;
    };
    // Native: no DISPLAY at all.
    Side sides[] = {
        side("native-wayland", {{"QT_QPA_PLATFORM", "wayland"}}, {"DISPLAY"}),
        side("xwayland", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", weston.xwaylandDisplay()}}, {}),
    };
    const std::string marksFile = dir.file("marks");
    // One untimed start each: XWayland starts on its first client, and the module file is
    // written on a folder's first start.
    for (Side& s : sides) measure(s, phases, marksFile);
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            Side& s = sides[(run + k) % 2];  // alternating which goes first
            const auto [toFlush, showToFlush] = measure(s, phases, marksFile);
            s.toFlush.push_back(toFlush);
            s.showToFlush.push_back(showToFlush);
        }
    }
    std::printf("first frame on weston (headless, pixman), XWayland %s, %d runs each\n",
                weston.xwaylandDisplay().c_str(), runs);
    std::printf("%-28s %-22s %6s %9s %9s %7s\n", "platform", "measure", "runs", "median ms",
                "p99 ms", "failed");
    for (const Side& s : sides) {
        print("spawn -> first flush", s.toFlush, s.label);
        print("show -> first flush", s.showToFlush, s.label);
    }
    return 0;
}
