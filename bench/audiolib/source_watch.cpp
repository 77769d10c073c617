/*
 * Times when sound arrives in a recording. Samples come either from libpulse's read callback on
 * its threaded main loop or from a reader thread draining a shell command's stdout, and both feed
 * seen(). seen() stamps the last loud batch and, once per arm(), the arrival time. Callers arm(),
 * start a sound, then poll arrivedNs() and quietFor() from their own thread, so these values are
 * atomics. connectPulse and closePulse also serve other benchmarks' playback streams.
 */
#include "bench/audiolib/source_watch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

// Handed to posix_spawn so the shell gets this process's environment.
extern char** environ;

namespace bench {

std::uint64_t steadyNs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

bool SourceWatch::startCommand(const std::string& command) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string line = command;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string sh = "/bin/sh", c = "-c";
    // posix_spawn wants non-const char*, hence the mutable string copies.
    char* argv[] = {sh.data(), c.data(), line.data(), nullptr};
    int rc = posix_spawn(&child_, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so read() sees end of file once the child exits; otherwise
    // the reader thread, and the join in the destructor, would never finish.
    close(fds[1]);
    if (rc != 0) return false;
    reader_ = std::thread([this, fd = fds[0]] {
        std::vector<float> buf(256);
        for (;;) {
            ssize_t n = read(fd, buf.data(), buf.size() * sizeof(float));
            if (n <= 0) break;
            seen(buf.data(), std::size_t(n) / sizeof(float), steadyNs());
        }
        close(fd);
    });
    // Wait for the recorder to deliver.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return true;
}

bool SourceWatch::startPulse(const std::string& source) {
    bool ok = connectPulse("source watch", loop_, context_);
    if (ok) {
        pa_sample_spec monoFloat{PA_SAMPLE_FLOAT32NE, 48000, 1};
        stream_ = pa_stream_new(context_, "source watch", &monoFloat, nullptr);
        pa_stream_set_read_callback(stream_, &SourceWatch::onRead, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // 48 mono float samples are 1 ms at 48 kHz.
        attr.fragsize = 48 * sizeof(float);  // 1 ms
        ok = pa_stream_connect_record(stream_, source.c_str(), &attr,
                                      pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY |
                                                        PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND)) == 0;
    }
    // connectPulse returns with the loop locked even on failure, so this unlock is needed on both
    // paths.
    pa_threaded_mainloop_unlock(loop_);
    return ok;
}

SourceWatch::~SourceWatch() {
    if (child_ > 0) {
        // Ending the child closes the pipe, which lets the reader thread leave its loop before the
        // join below; waitpid reaps the child.
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    closePulse(loop_, context_, stream_);
}

void SourceWatch::arm() {
    // Cleared before arming: in the other order, a concurrent seen() could store an arrival that
    // this store then wipes.
    arrivedNs_.store(0);
    armed_.store(true);
}

bool SourceWatch::quietFor(int ms) const {
    // lastLoudNs_ starts at 0, so this is true until anything loud has arrived; 5 ms means
    // 5,000,000 ns.
    return steadyNs() - lastLoudNs_.load() > std::uint64_t(ms) * 1000000;
}

void SourceWatch::onRead(pa_stream* s, std::size_t, void* self) {
    auto* w = static_cast<SourceWatch*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    // A zero size means nothing is left; a null pointer with a size is a hole, dropped unread.
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
        if (bytes == 0) break;
        if (data) w->seen(static_cast<const float*>(data), bytes / sizeof(float), steadyNs());
        pa_stream_drop(s);
    }
}

void SourceWatch::seen(const float* x, std::size_t n, std::uint64_t now) {
    bool loud = false;
    // One sample above the threshold makes the whole batch loud, stamped with the batch's arrival
    // time.
    for (std::size_t i = 0; i < n && !loud; ++i) loud = std::fabs(x[i]) > threshold_;
    if (!loud) return;
    lastLoudNs_.store(now);
    // exchange lets only the first loud batch after arm() set the arrival.
    if (armed_.exchange(false)) arrivedNs_.store(now);
}

bool connectPulse(const char* name, pa_threaded_mainloop*& loop, pa_context*& context) {
    loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    pa_context_set_state_callback(
        context,
        [](pa_context*, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        },
        loop);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    // The state callback signals on every change; this waits until the context is ready or has
    // failed.
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) &&
           pa_context_get_state(context) != PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(loop);
    return pa_context_get_state(context) == PA_CONTEXT_READY;
}

void closePulse(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream) {
    if (!loop) return;
    // The loop thread is stopped first so no callback runs while the objects are released.
    pa_threaded_mainloop_stop(loop);
    if (stream) pa_stream_unref(stream);
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_free(loop);
}

void printPercentiles(const char* what, std::vector<double> v, int missed) {
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) {
        // Takes the element at floor(p·n), clamped to the last one: with n = 200, p99 is index
        // 198.
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
    };
    std::printf("  %-44s n=%zu  p50 %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f ms%s\n", what, v.size(),
                pct(0.5), pct(0.9), pct(0.99), v.empty() ? 0.0 : v.back(),
                missed ? (" (missed " + std::to_string(missed) + ")").c_str() : "");
}

}  // namespace bench
