#pragma once
// Pieces shared by the audio library's latency benchmarks: a steady clock in nanoseconds, a
// recording that notes when the first loud sample arrives, and a line of percentiles.

#include <pulse/pulseaudio.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bench {

std::uint64_t steadyNs();

// Records a source (a sink's monitor is "<sink>.monitor") and notes when the first loud
// sample arrives after being armed: through its own libpulse connection (1 ms fragments,
// ADJUST_LATENCY; it never keeps the sink from suspending), or from a command's output of raw
// 48 kHz mono float samples (a recorder native to the server, free of the pulse protocol's own
// minimum fragment).
class SourceWatch {
  public:
    // `threshold`: the smallest magnitude that counts as sound (a null sink's monitor is exact
    // zeros while nothing plays, so any small value finds a clip's first samples).
    explicit SourceWatch(float threshold = 0.05f) : threshold_(threshold) {}
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    bool startPulse(const std::string& source);
    // Runs `command` through /bin/sh and waits until its recording has settled.
    bool startCommand(const std::string& command);
    void arm();
    // When the first loud sample after arm() arrived; 0 while none has.
    std::uint64_t arrivedNs() const { return arrivedNs_.load(); }
    // Whether nothing loud arrived in the last `ms` milliseconds.
    bool quietFor(int ms) const;

  private:
    static void onRead(pa_stream* s, std::size_t, void* self);
    void seen(const float* x, std::size_t n, std::uint64_t now);

    const float threshold_;
    pid_t child_ = -1;
    std::thread reader_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> armed_{false};
    std::atomic<std::uint64_t> arrivedNs_{0};
    std::atomic<std::uint64_t> lastLoudNs_{0};
};

// A threaded main loop and a context connected to the default server, for a benchmark's own
// streams. Returns with the loop locked, also when the connection failed (false).
bool connectPulse(const char* name, pa_threaded_mainloop*& loop, pa_context*& context);
// Stops the loop and lets go of `stream` (if any), the context and the loop.
void closePulse(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream);

// One line: n, p50, p90, p99 and max of `v` (in ms), and how many were missed.
void printPercentiles(const char* what, std::vector<double> v, int missed);

}  // namespace bench
