// Remote command to the start of the play sequence in the running program, over many runs,
// side by side in one run with two references on the same program:
//   command   `soundboard --play 3` started as a process of its own (what a desktop shortcut
//             runs): process start, request over the control socket, the click handler
//   request   the same request line written to the control socket by this process (no
//             process start): the socket and the GUI thread alone
//   click     an XTest click on 按钮3 (the way the window plays it)
// The start of the play sequence is the moment its first audio library call reaches the
// recording library's log, seen through inotify. Median, p99 and worst over N runs each.
//   remote_latency [runs]   (default 200; needs an X display and an audio server;
//                            SB_BUILD_DIR is the build directory, default build)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/control_client.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

void drain(int fd) {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Runs `start` (which begins one play) `runs` times; the times to the first log write.
std::vector<double> measure(int watch, int runs, const std::function<void()>& start,
                            const std::function<void()>& after, const char* label) {
    std::vector<double> latencies;
    for (int i = 0; i < runs; ++i) {
        drain(watch);
        const Clock::time_point begun = Clock::now();
        start();
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 2000) == 1)
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
        else
            std::fprintf(stderr, "%s: run %d played nothing\n", label, i);
        after();
        std::this_thread::sleep_for(30ms);  // let the play sequence finish writing its log
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
    };
    if (latencies.empty())
        std::printf("%-44s nothing measured\n", label);
    else
        std::printf("%-44s %4zu of %d   median %6.2f ms   p99 %6.2f ms   worst %6.2f ms\n", label,
                    latencies.size(), runs, at(0.5), at(0.99), latencies.back());
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    testsupport::X11Client x;
    if (!x.ok()) return std::fprintf(stderr, "remote_latency: needs an X display\n"), 1;

    char runtimePattern[] = "/tmp/sb-remote-bench-XXXXXX";
    const std::string runtime = mkdtemp(runtimePattern);
    testsupport::ProgramRunner run;
    run.link(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
             ".bass.so");
    const std::string log = run.path("bass.log");
    close(open(log.c_str(), O_WRONLY | O_CREAT, 0644));
    const unsigned long window = run.start({{"SB_BASS_LOG", log}, {"XDG_RUNTIME_DIR", runtime}})
                                     ? x.findWindow("YY主持", 15000)
                                     : 0;
    if (!window) {
        std::fprintf(stderr, "the program did not come up:\n%s", run.stderrText().c_str());
        return 1;
    }
    std::this_thread::sleep_for(1s);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, log.c_str(), IN_MODIFY);
    const std::string socket = runtime + "/soundboard.socket";

    // The command as a shortcut runs it: the program file with the user's environment.
    std::string program = run.path("soundboard");
    std::string envRuntime = "XDG_RUNTIME_DIR=" + runtime;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
    env.push_back(envRuntime.data());
    env.push_back(nullptr);
    pid_t client = -1;
    std::printf("start of the play sequence of 按钮3, %d runs each\n", runs);
    measure(
        watch, runs,
        [&] {
            char play[] = "--play", three[] = "3";
            char* args[] = {program.data(), play, three, nullptr};
            if (posix_spawn(&client, program.c_str(), nullptr, nullptr, args, env.data()) != 0)
                client = -1;
        },
        [&] {
            int status = 0;
            if (client > 0 && (waitpid(client, &status, 0) != client || status != 0))
                std::fprintf(stderr, "the command failed (status %d)\n", status);
        },
        "command: soundboard --play 3 (new process)");

    int fd = -1;
    measure(
        watch, runs,
        [&] {
            fd = launcher::connectToSocket(socket);
            if (fd >= 0) (void)!write(fd, "play 3\n", 7);
        },
        [&] {
            char reply[64];
            if (fd >= 0) (void)!read(fd, reply, sizeof reply);
            if (fd >= 0) close(fd);
        },
        "request: \"play 3\" on the socket (ref.)");

    int ox = 0, oy = 0;
    x.clientOrigin(window, ox, oy);
    const ui::ClipButton& row = *ui::findClipButton(3);
    measure(
        watch, runs, [&] { x.click(ox + row.left + 36, oy + 5 + row.top + 16); }, [] {},
        "click: XTest click on 按钮3 (ref.)");

    close(watch);
    run.kill();
    std::string cleanup = "rm -rf '" + runtime + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
