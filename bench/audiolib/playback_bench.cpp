// Playback through the real module and a sound server:
//  - idle: CPU of this process and wake-ups of the library's server thread per second while
//    the output is initialised and nothing plays;
//  - CPU while one 44.1 kHz stereo stream plays, as a share of one core, side by side with
//    `mpg123 -s` decoding the same file to /dev/null;
//  - latency of a play, over many plays: from the BASS_ChannelPlay call to its first block
//    written to the server stream, and to the first sound arriving at this process from the
//    sink's monitor (a recording with 1 ms fragments, so the figure includes up to 1 ms of
//    the recording's own delivery), for plays from the idle (corked) output and for plays
//    that cut off a clip still playing.
// usage: audiolib_playback_bench <44.1 kHz stereo mp3> [sink description] [seconds] [plays]
//        [gap ms]
// With a gap, plays are that far apart (for a sink that suspends when idle) and only the
// latency from idle is measured.
#include <dirent.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/internal_api.h"
#include "audiolib/mp3_decoder.h"
#include "bass.h"
#include "bench/audiolib/mpg123_cpu.h"
#include "bench/audiolib/source_watch.h"
#include "tests/support/shell.h"

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Context switches so far of this process's thread with the given name (-1 if none).
long threadSwitches(const char* name) {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    long total = -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string base = std::string("/proc/self/task/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(base + "/comm"), comm);
        if (comm != name) continue;
        std::ifstream status(base + "/status");
        std::string line;
        total = 0;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    closedir(dir);
    return total;
}

std::atomic<std::uint32_t> g_watched{0};
std::atomic<std::uint64_t> g_firstSampleNs{0};

void onFirstSample(std::uint32_t handle, std::uint64_t ns) {
    if (handle == g_watched.load()) g_firstSampleNs.store(ns);
}

struct Figures {
    std::vector<double> written, arrived;
    int missed = 0;
    int fromSuspended = 0;
};

// Whether the server reports the sink suspended.
bool suspended(const std::string& sinkName) {
    const std::string out = testsupport::shellOutput("LC_ALL=C pactl list short sinks");
    std::size_t at = out.find("\t" + sinkName + "\t");
    return at != std::string::npos &&
           out.substr(at, out.find('\n', at) - at).find("SUSPENDED") != std::string::npos;
}

// Stop, wait, play (or, with `cut`, play again while the clip sounds); the time to the first
// written block and, after a stop, to arrival at the monitor.
Figures measure(HSTREAM h, bench::SourceWatch& watch, int plays, int gapMinMs, int gapMaxMs,
                bool cut = false, const std::string& suspendingSink = {}) {
    Figures f;
    std::mt19937 rng(1);
    g_watched.store(h);
    for (int i = 0; i < plays; ++i) {
        if (!cut) BASS_ChannelStop(h);
        int gap = gapMinMs + int(rng() % unsigned(gapMaxMs - gapMinMs + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        // The stopped clip must have fallen silent at the monitor before the next play.
        while (!cut && !watch.quietFor(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!suspendingSink.empty() && suspended(suspendingSink)) ++f.fromSuspended;
        g_firstSampleNs.store(0);
        watch.arm();
        std::uint64_t called = bench::steadyNs();
        BASS_ChannelPlay(h, 1);
        std::uint64_t deadline = called + 2'000'000'000;
        while ((g_firstSampleNs.load() == 0 || (!cut && watch.arrivedNs() == 0)) &&
               bench::steadyNs() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::uint64_t written = g_firstSampleNs.load(), arrived = watch.arrivedNs();
        if (written == 0 || (!cut && arrived == 0)) {
            ++f.missed;
            continue;
        }
        f.written.push_back(double(written - called) / 1e6);
        if (!cut) f.arrived.push_back(double(arrived - called) / 1e6);
        // Long enough that the sound is there when the next play comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <44.1 kHz stereo mp3> [sink description] [seconds] [plays] "
                     "[gap ms]\n",
                     argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const char* deviceName = argc > 2 ? argv[2] : "Test Sink B";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const int plays = argc > 4 ? std::atoi(argv[4]) : 500;
    const int gapMs = argc > 5 ? std::atoi(argv[5]) : 0;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> clip{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    auto probe = audiolib::Mp3Decoder::open(clip.data(), clip.size());
    if (!probe) {
        std::fprintf(stderr, "%s holds no MPEG audio\n", file.c_str());
        return 1;
    }
    const double clipSeconds = double(probe->lengthFrames()) / probe->rate();

    int device = -1;
    BASS_DEVICEINFO info{};
    for (DWORD i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, deviceName) == 0)
            device = int(i);
    if (device < 0 || !BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open device \"%s\" (error %d)\n", deviceName,
                     BASS_ErrorGetCode());
        return 1;
    }
    // The sink's own name, for its monitor.
    std::string sinkName;
    {
        const std::string out = testsupport::shellOutput("LC_ALL=C pactl list sinks");
        std::size_t at = out.find(std::string("Description: ") + deviceName + "\n");
        std::size_t name = at == std::string::npos ? at : out.rfind("Name: ", at);
        if (name != std::string::npos)
            sinkName = out.substr(name + 6, out.find('\n', name) - name - 6);
    }
    int rate = 0, channels = 0, period = 0;
    audiolib_internal_output_info(&rate, &channels, &period);
    std::printf("output: \"%s\" (%s), %d Hz, %d channels, period %d frames = %.2f ms\n", deviceName,
                sinkName.c_str(), rate, channels, period, 1000.0 * period / rate);
    std::printf("clip: %s, %d Hz, %d channels, %.1f s\n\n", file.c_str(), probe->rate(),
                probe->channels(), clipSeconds);
    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
    audiolib_internal_set_first_sample_hook(&onFirstSample);
    // Started when needed: its own 1 ms recording would count in this process's idle CPU.
    bench::SourceWatch watch;
    auto startWatch = [&] {
        const char* command = std::getenv("SB_BENCH_MONITOR_COMMAND");
        std::string line = command ? command : "";
        for (std::size_t at; (at = line.find("%s")) != std::string::npos;)
            line.replace(at, 2, sinkName);
        if (command ? watch.startCommand(line) : watch.startPulse(sinkName + ".monitor"))
            return true;
        std::fprintf(stderr, "cannot record %s.monitor\n", sinkName.c_str());
        return false;
    };

    if (gapMs > 0) {
        if (!startWatch()) return 1;
        std::printf("plays %d ms apart:\n", gapMs);
        Figures f = measure(h, watch, plays, gapMs, gapMs, false, sinkName);
        bench::printPercentiles("play -> first block written to the server", f.written, f.missed);
        bench::printPercentiles("play -> arrival at the sink's monitor", f.arrived, f.missed);
        std::printf("  %d of %d plays found the sink suspended\n", f.fromSuspended, plays);
    } else {
        // Idle: initialised, nothing played yet, then after a play has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        double c0 = processCpuSeconds(), w0 = wallSeconds();
        long s0 = threadSwitches("audio-server");
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        long s1 = threadSwitches("audio-server");
        double idle = (processCpuSeconds() - c0) / (wallSeconds() - w0);
        double idleWakeups = double(s1 - s0) / (wallSeconds() - w0);

        BASS_ChannelPlay(h, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c0 = processCpuSeconds(), w0 = wallSeconds();
        long p0 = threadSwitches("audio-server");
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::min(seconds, clipSeconds - 1)));
        long p1 = threadSwitches("audio-server");
        double playing = (processCpuSeconds() - c0) / (wallSeconds() - w0);
        double playingWakeups = double(p1 - p0) / (wallSeconds() - w0);
        BASS_ChannelStop(h);
        double mpg123 = mpg123CpuSeconds(file) / clipSeconds;
        std::printf("CPU, share of one core (per second of audio for mpg123):\n");
        std::printf(
            "  library, one stream playing        %7.3f %%  (%.0f server-thread wake-ups/s)\n",
            100 * playing, playingWakeups);
        std::printf(
            "  library, initialised, idle         %7.3f %%  (%.1f server-thread wake-ups/s)\n",
            100 * idle, idleWakeups);
        std::printf("  mpg123 -s file > /dev/null         %7.3f %%\n", 100 * mpg123);
        std::printf("  ratio playing / mpg123             %7.2f\n\n", playing / mpg123);

        if (!startWatch()) return 1;
        std::printf("latency of a play:\n");
        Figures idleFigures = measure(h, watch, plays, 150, 300);
        bench::printPercentiles("from idle: -> first block written", idleFigures.written,
                                idleFigures.missed);
        bench::printPercentiles("from idle: -> arrival at the monitor", idleFigures.arrived,
                                idleFigures.missed);
        Figures soon = measure(h, watch, plays / 5, 5, 40);
        bench::printPercentiles("5-40 ms after a stop: -> first block written", soon.written,
                                soon.missed);
        bench::printPercentiles("5-40 ms after a stop: -> arrival at monitor", soon.arrived,
                                soon.missed);
        Figures cut = measure(h, watch, plays / 5, 5, 40, true);
        bench::printPercentiles("cutting the clip off: -> first block written", cut.written,
                                cut.missed);
        std::printf("  goals: p99 first block written <= 2 ms, p99 arrival <= 6 ms\n");
    }
    audiolib_internal_set_first_sample_hook(nullptr);
    BASS_StreamFree(h);
    BASS_Free();
    return 0;
}
