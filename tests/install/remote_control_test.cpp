// Remote control of the real program, running under the test X server with a real audio
// server: `soundboard --play N`, --stop, --volume and --toggle-window sent by another process
// (with no display of its own) act on the running copy; bad command lines are refused before
// any connection; garbage on the control socket, a peer that hangs up mid-request and a peer of
// another user leave the program playing and answering; a crowd of idle connections does not
// keep a command out, and a flood of refused requests is logged once a second with its count.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "launcher/control_client.h"
#include "tests/install/process.h"
#include "tests/support/clip_checks.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/program_runner.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/test_base.h"
#include "tests/support/x11_client.h"

using namespace std::chrono_literals;
using installtest::TempDir;
using testsupport::kSilence;
using testsupport::SinkRecorder;

namespace {

constexpr int kRate = SinkRecorder::kRate;
constexpr double kHeard = 0.01;
constexpr int kLongClip = 39;  // "鞭打男人F7", about 20 s

class RemoteControl : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(recorder.start()) << "cannot record the default sink's monitor";
        chmod(runtime.path.c_str(), 0700);
        ASSERT_TRUE(run.start({{"XDG_RUNTIME_DIR", runtime.path}}));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        std::this_thread::sleep_for(300ms);
    }
    void TearDown() override {
        recorder.stop();
        run.kill();
    }

    // Runs `soundboard ARGS` as a command of its own: no DISPLAY, the X11 platform asked for,
    // so that a client that opened a display would fail. Its exit status; out and err kept.
    int remote(const std::vector<std::string>& args, const installtest::User* user = nullptr,
               const std::string& program = {}, const std::string& runtimeDir = {}) {
        const std::map<std::string, std::string> env = {
            {"XDG_RUNTIME_DIR", runtimeDir.empty() ? runtime.path : runtimeDir},
            {"PATH", "/usr/bin:/bin"},
            {"QT_QPA_PLATFORM", "xcb"}};
        out.clear();
        err.clear();
        return installtest::runToEnd(program.empty() ? run.path("soundboard") : program, args, env,
                                     out, err, user, 10000);
    }

    // Samples recorded from `from` on for `length`.
    std::vector<int16_t> recorded(size_t from, std::chrono::milliseconds length) {
        return testsupport::recorded(recorder, from, length);
    }
    double levelOver(std::chrono::milliseconds length) {
        return testsupport::rms(recorded(recorder.size(), length));
    }
    // Whether anything is heard within the next `length` (the long clip has quiet moments
    // between its lashes).
    bool heardWithin(std::chrono::milliseconds length) {
        return testsupport::firstLoudSample(recorded(recorder.size(), length), kHeard) >= 0;
    }

    std::string socketPath() const { return runtime.path + "/soundboard.socket"; }

    // The pixels of the volume slider 滑块条1 (84, 238; 228 × 26 in the client area).
    std::vector<unsigned long> sliderPixels() {
        int ox = 0, oy = 0;
        if (!x.clientOrigin(window, ox, oy)) return {};
        XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), ox + 84, oy + 238,
                                  228, 26, AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<unsigned long> pixels;
        for (int row = 0; row < 26; ++row)
            for (int col = 0; col < 228; ++col) pixels.push_back(XGetPixel(image, col, row));
        XDestroyImage(image);
        return pixels;
    }

    TempDir runtime;
    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    SinkRecorder recorder{"test_sink_a"};
    unsigned long window = 0;
    std::string out, err;
};

}  // namespace

TEST_F(RemoteControl, PlayFromAnotherProcessIsHeard) {
    const size_t mark = recorder.size();
    ASSERT_EQ(remote({"--play", "54"}), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    const auto pcm = recorded(mark, 1500ms);
    EXPECT_GE(testsupport::firstLoudSample(pcm, kHeard), 0) << "nothing heard within 1.5 s";
}

TEST_F(RemoteControl, StopSilencesTheClip) {
    ASSERT_EQ(remote({"--play", std::to_string(kLongClip)}), 0) << err;
    ASSERT_TRUE(heardWithin(1000ms));
    ASSERT_EQ(remote({"--stop"}), 0) << err;
    // Counted from the command's answer, so the time a loaded machine takes to start the
    // command is not part of it; the clip itself would go on for many seconds.
    const size_t mark = recorder.size();
    const auto pcm = recorded(mark, 800ms);
    const long last = testsupport::lastLoudSample(pcm, kSilence);
    EXPECT_LE(last, 150 * kRate / 1000) << "sound went on for " << last * 1000 / kRate << " ms";
}

TEST_F(RemoteControl, BadCommandLinesAreRefusedBeforeConnecting) {
    struct Row {
        std::vector<std::string> args;
        const char* said;
    };
    const Row rows[] = {
        {{"--play", "0"}, "--play takes a number from 1 to 90, not '0'"},
        {{"--play", "91"}, "not '91'"},
        {{"--play", "x"}, "not 'x'"},
        {{"--play", "-5"}, "not '-5'"},
        {{"--play", "05"}, "not '05'"},
        {{"--play="}, "not ''"},
        {{"--play", "5", "6"}, "unexpected argument '6'"},
        {{"--play"}, "needs a value"},
        {{"--volume", "51"}, "--volume takes a number from 1 to 50"},
        {{"--volume", "0"}, "--volume takes a number from 1 to 50"},
        {{"--stop", "now"}, "unexpected argument 'now'"},
        {{"--toggle-window=1"}, "takes no value"},
        {{"--play", "3", "--stop"}, "one of --play, --stop"},
    };
    const size_t mark = recorder.size();
    for (const Row& row : rows) {
        EXPECT_EQ(remote(row.args), 2) << row.args[0] << ": " << err;
        EXPECT_NE(err.find(row.said), std::string::npos) << err;
    }
    // Nothing reached the program: no request logged, nothing played.
    EXPECT_EQ(run.stderrText().find("control request"), std::string::npos) << run.stderrText();
    EXPECT_LT(testsupport::rms(recorded(mark, 300ms)), kSilence);
    EXPECT_TRUE(run.running());
}

TEST_F(RemoteControl, NoRunningCopyIsStatusOneWithAMessage) {
    TempDir empty;
    chmod(empty.path.c_str(), 0700);
    // A socket left by a copy that was killed: bound, nobody listening.
    TempDir stale;
    chmod(stale.path.c_str(), 0700);
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (stale.path + "/soundboard.socket").c_str(),
                     sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    for (const std::string& dir : {empty.path, stale.path}) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"--play", "54"}, {"--stop"}, {"--volume", "10"}, {"--toggle-window"}}) {
            EXPECT_EQ(remote(args, nullptr, {}, dir), 1) << args[0] << " " << err;
            EXPECT_NE(err.find("not running"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    // No copy was started by any of them.
    EXPECT_FALSE(std::filesystem::exists(empty.path + "/soundboard.lock"));
}

TEST_F(RemoteControl, GarbageAndHangUpsLeaveItPlayingAndAnswering) {
    ASSERT_EQ(remote({"--play", std::to_string(kLongClip)}), 0) << err;
    std::this_thread::sleep_for(500ms);
    // 1 MB of random bytes in one request, as they come (a line end early on makes it an
    // unknown command) and without any line end (too long).
    for (const bool lineEnds : {true, false}) {
        std::mt19937 random(5);
        std::string garbage(1 << 20, '\0');
        for (char& c : garbage) {
            c = char(random());
            if (!lineEnds && c == '\n') c = 'x';
        }
        const int fd = launcher::connectToSocket(socketPath());
        ASSERT_GE(fd, 0);
        for (size_t sent = 0; sent < garbage.size();) {
            const ssize_t n = send(fd, garbage.data() + sent, garbage.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the program hung up once it had enough
            sent += size_t(n);
        }
        close(fd);
    }
    // Hang-ups in the middle of a request, with and without a word of it sent.
    for (const std::string& part : {std::string("pla"), std::string("\xff\xfe"), std::string()}) {
        const int fd = launcher::connectToSocket(socketPath());
        ASSERT_GE(fd, 0);
        if (!part.empty()) send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        close(fd);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(run.running());
    EXPECT_TRUE(heardWithin(1000ms)) << "the clip stopped";
    const std::string log = run.stderrText();
    EXPECT_NE(log.find("control request dropped: request too long"), std::string::npos) << log;
    EXPECT_NE(log.find("control request dropped: unknown command"), std::string::npos) << log;
    EXPECT_NE(log.find("control request dropped: empty request"), std::string::npos) << log;

    // It still answers, and a following play works.
    ASSERT_EQ(remote({"--stop"}), 0) << err;
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(levelOver(300ms), kSilence);
    ASSERT_EQ(remote({"--volume", "50"}), 0) << err;
    const size_t mark = recorder.size();
    ASSERT_EQ(remote({"--play", "54"}), 0) << err;
    EXPECT_GE(testsupport::firstLoudSample(recorded(mark, 1500ms), kHeard), 0);
}

TEST_F(RemoteControl, PeerOfAnotherUserIsRefused) {
    SB_SKIP_UNLESS_ROOT("run the sending command as nobody");
    // The socket and its folder opened up on purpose, so that only the peer check stands in
    // the way; and a copy of the program that nobody may run.
    chmod(runtime.path.c_str(), 0755);
    chmod(socketPath().c_str(), 0666);
    TempDir home(&installtest::kNobody);
    const std::string program = home.path + "/soundboard";
    std::filesystem::copy_file(run.path("soundboard"), program);
    chmod(program.c_str(), 0755);
    const size_t mark = recorder.size();
    // Its command does not take a folder of another user's for its runtime folder...
    EXPECT_EQ(remote({"--play", "54"}, &installtest::kNobody, program), 1);
    EXPECT_NE(err.find("not running"), std::string::npos) << err;
    // ...and what it sends straight to the socket gets no answer.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(installtest::kNobody.gid) != 0 || setuid(installtest::kNobody.uid) != 0)
            _exit(1);
        const int fd = launcher::connectToSocket(socketPath());
        if (fd < 0) _exit(1);
        send(fd, "play 54\n", 8, MSG_NOSIGNAL);
        char buffer[64];
        for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 3000) == 1;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            (void)!write(pipeFds[1], buffer, size_t(n));
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string reply;
    char buffer[64];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << "no connection as another user";
    EXPECT_EQ(reply, "") << "answered a peer of another user";
    EXPECT_LT(testsupport::rms(recorded(mark, 1000ms)), kSilence) << "played for another user";
    EXPECT_NE(run.stderrText().find("control request dropped: peer of another user"),
              std::string::npos)
        << run.stderrText();
    // The program's own user still is served.
    const size_t again = recorder.size();
    EXPECT_EQ(remote({"--play", "54"}), 0) << err;
    EXPECT_GE(testsupport::firstLoudSample(recorded(again, 1500ms), kHeard), 0);
}

TEST_F(RemoteControl, VolumeMovesTheSliderAndSetsTheLevel) {
    const auto atFifty = sliderPixels();
    ASSERT_FALSE(atFifty.empty());
    auto levelOfClip = [&] {
        const size_t mark = recorder.size();
        EXPECT_EQ(remote({"--play", std::to_string(kLongClip)}), 0) << err;
        const auto pcm = recorded(mark, 1500ms);
        EXPECT_EQ(remote({"--stop"}), 0) << err;
        std::this_thread::sleep_for(200ms);
        return testsupport::rms({pcm.data() + kRate / 4, size_t(kRate)});
    };
    const double full = levelOfClip();
    ASSERT_GT(full, kHeard);
    ASSERT_EQ(remote({"--volume", "10"}), 0) << err;
    std::this_thread::sleep_for(200ms);
    EXPECT_NE(sliderPixels(), atFifty) << "the slider did not move";
    const double low = levelOfClip();
    EXPECT_NEAR(low / full, 10.0 / 50, 0.2 * 0.25) << "full " << full << ", at 10: " << low;
    ASSERT_EQ(remote({"--volume", "50"}), 0) << err;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sliderPixels(), atFifty) << "the slider is not back at 50";
}

TEST_F(RemoteControl, ToggleWindowHidesAndShows) {
    ASSERT_TRUE(x.isViewable(window));
    auto viewableWithin = [&](bool wanted) {
        for (int i = 0; i < 100; ++i) {
            if (x.isViewable(window) == wanted) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_EQ(remote({"--toggle-window"}), 0) << err;
    EXPECT_TRUE(viewableWithin(false)) << "still shown";
    // Hidden in the tray, it still plays.
    const size_t mark = recorder.size();
    ASSERT_EQ(remote({"--play", "54"}), 0) << err;
    EXPECT_GE(testsupport::firstLoudSample(recorded(mark, 1500ms), kHeard), 0);
    ASSERT_EQ(remote({"--toggle-window"}), 0) << err;
    EXPECT_TRUE(viewableWithin(true)) << "not shown again";
}

TEST_F(RemoteControl, IdleConnectionsDoNotKeepACommandOut) {
    // Many more than the program serves at once, none of them saying anything.
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        const int fd = launcher::connectToSocket(socketPath());
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }
    const size_t mark = recorder.size();
    EXPECT_EQ(remote({"--play", "54"}), 0) << err;
    EXPECT_GE(testsupport::firstLoudSample(recorded(mark, 1500ms), kHeard), 0);
    // Each idle one was sent on its way, well within the command's own time.
    for (const int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 2000), 1) << "an idle connection was kept";
        close(fd);
    }
    EXPECT_TRUE(run.running());
}

TEST_F(RemoteControl, AFloodOfRefusalsIsLoggedOnceASecondWithTheCount) {
    constexpr int kRequests = 3000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const int fd = launcher::connectToSocket(socketPath());
        ASSERT_GE(fd, 0);
        send(fd, "nonsense\n", 9, MSG_NOSIGNAL);
        char reply[64];
        while (read(fd, reply, sizeof reply) > 0) {
        }
        close(fd);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // "control request dropped: unknown command[ (and N more left out of the log)]" stands
    // for 1 (+ N), "control requests dropped: unknown command: N left out of the log" for N.
    // The count of the last second comes once that second is over.
    long lines = 0, counted = 0;
    for (int wait = 0; wait < 50 && counted < kRequests; ++wait) {
        std::this_thread::sleep_for(100ms);
        std::istringstream log(run.stderrText());
        lines = counted = 0;
        for (std::string line; std::getline(log, line);) {
            const std::string one = "control request dropped: unknown command";
            const std::string many = "control requests dropped: unknown command: ";
            if (const size_t at = line.find(one); at != std::string::npos) {
                ++lines;
                const size_t more = line.find(" (and ", at);
                counted += 1 + (more == std::string::npos ? 0 : std::atol(line.c_str() + more + 6));
            } else if (const size_t at = line.find(many); at != std::string::npos) {
                ++lines;
                counted += std::atol(line.c_str() + at + many.size());
            }
        }
    }
    std::printf("%d refusals in %.2f s: %ld log lines\n", kRequests, seconds, lines);
    EXPECT_EQ(counted, kRequests) << "every refusal is counted";
    EXPECT_LE(lines, long(seconds) + 3);
    ASSERT_EQ(remote({"--stop"}), 0) << err;
}
