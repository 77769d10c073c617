// The virtual microphone's latencies through the real module and a sound server, each beside
// the direct path it adds to, in one run:
//  - a play -> its first sound in the virtual microphone ("Zorvan虚拟麦克风"), and the same
//    play -> its first sound at the speakers' sink monitor (the ordinary device path);
//  - a tone started on the sink whose monitor is the default source (the microphone) -> its
//    onset in the virtual microphone (the voice path through the loopback), and the same tone
//    -> its onset at that monitor directly.
// Arrivals are timed by recordings of this process: libpulse with 1 ms fragments, or with
// SB_BENCH_PW_RECORD=1 pw-record at a 64-frame node latency (PipeWire only; its pulse server
// grants recording clients no less than 256 frames).
// usage: audiolib_virtual_mic_bench <mp3 clip> [runs] [speakers sink] [microphone sink]
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/internal_api.h"
#include "bass.h"
#include "bench/audiolib/source_watch.h"
#include "tests/support/shell.h"

namespace {

constexpr const char* kCallSource = "zorvan_virtual_mic";
constexpr int kRate = 48000;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A steady playback stream on a sink that plays silence until switched to a 1 kHz tone; the
// switch writes over what is queued, as a voice starting on a microphone would be heard.
class ToneSource {
  public:
    bool start(const std::string& sink) {
        bool ok = bench::connectPulse("tone source", loop_, context_);
        if (ok) {
            pa_sample_spec monoFloat{PA_SAMPLE_FLOAT32NE, kRate, 1};
            stream_ = pa_stream_new(context_, "tone", &monoFloat, nullptr);
            pa_stream_set_write_callback(
                stream_,
                [](pa_stream*, std::size_t bytes, void* self) {
                    static_cast<ToneSource*>(self)->write(bytes, false);
                },
                this);
            // 5.3 ms periods, as the library's own output.
            const std::uint32_t period = 256 * sizeof(float);
            pa_buffer_attr attr{std::uint32_t(-1), 8 * period, 0, 3 * period, std::uint32_t(-1)};
            ok = pa_stream_connect_playback(stream_, sink.c_str(), &attr, PA_STREAM_ADJUST_LATENCY,
                                            nullptr, nullptr) == 0;
            tlength_ = attr.tlength;
        }
        pa_threaded_mainloop_unlock(loop_);
        sleepMs(300);
        return ok;
    }
    ~ToneSource() { bench::closePulse(loop_, context_, stream_); }
    void set(bool on) {
        pa_threaded_mainloop_lock(loop_);
        on_ = on;
        write(tlength_, true);
        pa_threaded_mainloop_unlock(loop_);
    }

  private:
    void write(std::size_t bytes, bool over) {
        std::vector<float> x(bytes / sizeof(float));
        for (float& v : x) {
            v = on_ ? 0.5f * float(std::sin(phase_)) : 0.0f;
            phase_ = std::fmod(phase_ + 2 * M_PI * 1000 / kRate, 2 * M_PI);
        }
        pa_stream_write(stream_, x.data(), x.size() * sizeof(float), nullptr, 0,
                        over ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::size_t tlength_ = 0;
    bool on_ = false;
    double phase_ = 0;
};

struct Pair {
    std::vector<double> path, reference, difference;
    int missed = 0;
};

// Arms both recordings, starts the sound, and notes when it reached each.
template <typename Start, typename Stop>
Pair measure(int runs, bench::SourceWatch& path, bench::SourceWatch& reference, Start start,
             Stop stop) {
    Pair f;
    std::mt19937 rng(1);
    for (int i = 0; i < runs; ++i) {
        stop();
        sleepMs(100 + int(rng() % 151));
        // What was stopped must have fallen silent at both before the next start.
        while (!path.quietFor(5) || !reference.quietFor(5)) sleepMs(1);
        path.arm();
        reference.arm();
        const std::uint64_t started = bench::steadyNs();
        start();
        const std::uint64_t deadline = started + 2'000'000'000;
        while ((path.arrivedNs() == 0 || reference.arrivedNs() == 0) &&
               bench::steadyNs() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::uint64_t a = path.arrivedNs(), b = reference.arrivedNs();
        if (a == 0 || b == 0) {
            ++f.missed;
            continue;
        }
        f.path.push_back(double(a - started) / 1e6);
        f.reference.push_back(double(b - started) / 1e6);
        f.difference.push_back((double(a) - double(b)) / 1e6);
        sleepMs(30);
    }
    stop();
    return f;
}

bool startWatch(bench::SourceWatch& watch, const std::string& source, bool pwRecord) {
    if (!pwRecord) return watch.startPulse(source);
    const std::string monitor = ".monitor";
    const bool isMonitor =
        source.size() > monitor.size() &&
        source.compare(source.size() - monitor.size(), monitor.size(), monitor) == 0;
    std::string command = "exec stdbuf -o0 pw-record --target " +
                          (isMonitor ? source.substr(0, source.size() - monitor.size()) : source);
    if (isMonitor) command += " -P '{ stream.capture.sink=true }'";
    command += " --latency 64 --rate 48000 --channels 1 --format f32 - 2>/dev/null";
    return watch.startCommand(command);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <mp3 clip> [runs] [speakers sink] [microphone sink]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> clip{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::string speakers = argc > 3 ? argv[3] : "test_sink_a";
    const std::string microphone = argc > 4 ? argv[4] : "test_sink_b";
    const char* pw = std::getenv("SB_BENCH_PW_RECORD");
    const bool pwRecord = pw && std::strcmp(pw, "1") == 0;

    // The virtual microphone is the last device of the list.
    int device = -1;
    BASS_DEVICEINFO info{};
    for (DWORD i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, "虚拟麦克风") == 0)
            device = int(i);
    if (device < 0 || !BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open the virtual microphone (error %d)\n",
                     BASS_ErrorGetCode());
        return 1;
    }
    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
    if (h == 0) {
        std::fprintf(stderr, "cannot read %s (error %d)\n", argv[1], BASS_ErrorGetCode());
        return 1;
    }
    int rate = 0, channels = 0, period = 0;
    audiolib_internal_output_info(&rate, &channels, &period);
    const double periodMs = 1000.0 * period / rate;
    std::printf("device period %d frames at %d Hz = %.2f ms; recorded with %s\n", period, rate,
                periodMs,
                pwRecord ? "pw-record, 64-frame node latency" : "libpulse, 1 ms fragments");
    const std::string modules =
        testsupport::shellOutput("pactl list short modules | grep module-loopback | cut -f3");
    std::printf("voice loopback: %s", modules.empty() ? "none\n" : modules.c_str());

    bench::SourceWatch call, speakerMonitor, microphoneMonitor;
    if (!startWatch(call, kCallSource, pwRecord) ||
        !startWatch(speakerMonitor, speakers + ".monitor", pwRecord) ||
        !startWatch(microphoneMonitor, microphone + ".monitor", pwRecord)) {
        std::fprintf(stderr, "cannot record\n");
        return 1;
    }
    sleepMs(500);

    std::printf("\nplay -> first clip sample, %d plays:\n", runs);
    Pair plays = measure(
        runs, call, speakerMonitor, [&] { BASS_ChannelPlay(h, 1); }, [&] { BASS_ChannelStop(h); });
    bench::printPercentiles("virtual microphone", plays.path, plays.missed);
    bench::printPercentiles("reference: speakers' sink monitor", plays.reference, plays.missed);
    bench::printPercentiles("virtual microphone - speakers' monitor", plays.difference, 0);
    // The first play came half a second after the device was chosen, when the mixing sink was
    // new.
    if (!plays.path.empty())
        std::printf(
            "  first play after choosing the device: virtual microphone %.2f ms, "
            "speakers' monitor %.2f ms\n",
            plays.path.front(), plays.reference.front());
    std::printf("  goal: virtual microphone <= one device period + 2 ms = %.2f ms\n", periodMs + 2);

    ToneSource voice;
    if (!voice.start(microphone)) {
        std::fprintf(stderr, "cannot play into %s\n", microphone.c_str());
        return 1;
    }
    std::printf("\ntone in -> tone out, %d tones on %s (its monitor is the microphone):\n", runs,
                microphone.c_str());
    Pair tones = measure(
        runs, call, microphoneMonitor, [&] { voice.set(true); }, [&] { voice.set(false); });
    bench::printPercentiles("virtual microphone", tones.path, tones.missed);
    bench::printPercentiles("reference: the microphone's monitor", tones.reference, tones.missed);
    bench::printPercentiles("virtual microphone - microphone (loopback)", tones.difference, 0);
    std::printf("  goal: virtual microphone <= 30 ms\n");

    BASS_StreamFree(h);
    BASS_Free();
    return 0;
}
