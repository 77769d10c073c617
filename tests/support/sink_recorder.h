#pragma once
// Records a sink's monitor with parec while a test runs (PulseAudio, or PipeWire through
// pipewire-pulse), as mono 16-bit PCM: the mean of the two channels.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SinkRecorder {
  public:
    static constexpr int kRate = 48000;

    // sink: the sink's name, e.g. "test_sink_b"; its ".monitor" source is recorded.
    explicit SinkRecorder(std::string sink);
    // Records a source itself (an input such as a virtual microphone), not a sink's monitor.
    struct Source {
        std::string name;
    };
    explicit SinkRecorder(Source source);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Starts parec and waits until its first samples arrive; false if parec cannot run.
    bool start();
    // Stops recording and returns everything recorded since start().
    std::vector<int16_t> stop();
    // Samples recorded so far (a copy).
    std::vector<int16_t> snapshot() const;
    size_t size() const;
    // The source recorded, e.g. "test_sink_b.monitor".
    const std::string& device() const { return device_; }

  private:
    void readLoop(int fd);

    std::string device_;
    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
    std::atomic<bool> running_{false};
};

}  // namespace testsupport
