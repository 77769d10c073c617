// Playback through the real module and an audio server:
//  - CPU of this process while one 44.1 kHz stereo stream plays, as a share of one core, side
//    by side with `mpg123 -s` decoding the same file to /dev/null;
//  - time from BASS_ChannelPlay returning to the stream's first samples being written into a
//    device buffer, over 500 plays.
// usage: audiolib_playback_bench <44.1 kHz stereo mp3> [device name] [seconds]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

std::uint64_t steadyNs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

// Share of one core this process uses over `seconds`.
double cpuShare(double seconds) {
    double c0 = processCpuSeconds(), w0 = wallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (processCpuSeconds() - c0) / (wallSeconds() - w0);
}

std::atomic<std::uint32_t> g_watched{0};
std::atomic<std::uint64_t> g_firstSampleNs{0};

void onFirstSample(std::uint32_t handle, std::uint64_t ns) {
    if (handle == g_watched.load()) g_firstSampleNs.store(ns);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <44.1 kHz stereo mp3> [device name] [seconds]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const char* deviceName = argc > 2 ? argv[2] : "Test Sink B";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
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
    int rate = 0, channels = 0, period = 0;
    audiolib_internal_output_info(&rate, &channels, &period);
    const double periodMs = 1000.0 * period / rate;
    std::printf("output: \"%s\", %d Hz, %d channels, period %d frames = %.2f ms\n", deviceName,
                rate, channels, period, periodMs);
    std::printf("clip: %s, %d Hz, %d channels, %.1f s\n\n", file.c_str(), probe->rate(),
                probe->channels(), clipSeconds);

    // CPU: device open and idle, then one stream playing; then mpg123 on the same file.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double idle = cpuShare(seconds / 2);
    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
    BASS_ChannelPlay(h, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double playing = cpuShare(std::min(seconds, clipSeconds - 1));
    BASS_ChannelStop(h);
    double mpg123 = mpg123CpuSeconds(file) / clipSeconds;
    std::printf("CPU, share of one core (per second of audio for mpg123):\n");
    std::printf("  library, one stream playing   %7.3f %%\n", 100 * playing);
    std::printf("  library, device open, silent  %7.3f %%\n", 100 * idle);
    std::printf("  library, playing minus silent %7.3f %%\n", 100 * (playing - idle));
    std::printf("  mpg123 -s file > /dev/null    %7.3f %%\n", 100 * mpg123);
    std::printf("  ratio playing / mpg123        %7.2f\n", playing / mpg123);
    std::printf("  ratio (playing - silent) / mpg123 %3.2f\n\n", (playing - idle) / mpg123);

    // Latency: Stop, a random pause so plays fall anywhere in the device period, Play.
    audiolib_internal_set_first_sample_hook(&onFirstSample);
    g_watched.store(h);
    std::mt19937 rng(1);
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < 500; ++i) {
        BASS_ChannelStop(h);
        std::this_thread::sleep_for(std::chrono::microseconds(15000 + rng() % 20000));
        g_firstSampleNs.store(0);
        BASS_ChannelPlay(h, 1);
        std::uint64_t returned = steadyNs();
        std::uint64_t deadline = returned + 1'000'000'000;
        std::uint64_t first = 0;
        while ((first = g_firstSampleNs.load()) == 0 && steadyNs() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (first == 0) {
            ++missed;
            continue;
        }
        latencies.push_back(first > returned ? double(first - returned) / 1e6 : 0.0);
    }
    audiolib_internal_set_first_sample_hook(nullptr);
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      std::size_t(p * double(latencies.size())))];
    };
    std::printf("BASS_ChannelPlay return -> first sample in a device buffer, %zu plays:\n",
                latencies.size());
    std::printf("  median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms (missed %d)\n", pct(0.5),
                pct(0.9), pct(0.99), latencies.empty() ? 0.0 : latencies.back(), missed);
    std::printf("  goal p99 <= period + 1 ms = %.2f ms\n", periodMs + 1);
    BASS_StreamFree(h);
    BASS_Free();
    return 0;
}
