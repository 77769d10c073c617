#include "tests/support/sink_recorder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace testsupport {

SinkRecorder::SinkRecorder(std::string sink) : device_(std::move(sink) + ".monitor") {}

SinkRecorder::SinkRecorder(Source source) : device_(std::move(source.name)) {}

SinkRecorder::~SinkRecorder() { stop(); }

bool SinkRecorder::start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string device = device_;
    std::string rate = std::to_string(kRate);
    // Both channels, made mono here: servers differ in how they mix stereo down to one channel
    // (PulseAudio takes the mean, PipeWire keeps the power, 3 dB louder), and levels must read
    // the same on either.
    std::vector<std::string> args = {
        "parec",          "-d",           device,           "--raw",
        "--format=s16le", "--channels=2", "--rate=" + rate, "--latency-msec=10"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    int rc = posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        pid_ = -1;
        return false;
    }
    running_ = true;
    reader_ = std::thread([this, fd = fds[0]] { readLoop(fd); });
    // The monitor delivers silence as soon as the stream runs; wait for it so that the test's
    // first sound is not lost while parec connects.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (size() < kRate / 50) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SinkRecorder::readLoop(int fd) {
    constexpr size_t kFrame = 2 * sizeof(int16_t);  // left, right
    std::vector<char> buf(4096);
    size_t carry = 0;
    for (;;) {
        ssize_t n = read(fd, buf.data() + carry, buf.size() - carry);
        if (n <= 0) break;
        size_t have = carry + static_cast<size_t>(n);
        size_t frames = have / kFrame;
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < frames; ++i) {
                int16_t left, right;
                std::memcpy(&left, buf.data() + i * kFrame, sizeof left);
                std::memcpy(&right, buf.data() + i * kFrame + sizeof left, sizeof right);
                samples_.push_back(static_cast<int16_t>((int(left) + int(right)) / 2));
            }
        }
        carry = have - frames * kFrame;
        std::memmove(buf.data(), buf.data() + frames * kFrame, carry);
    }
    close(fd);
}

std::vector<int16_t> SinkRecorder::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    running_ = false;
    std::lock_guard lock(mutex_);
    return samples_;
}

std::vector<int16_t> SinkRecorder::snapshot() const {
    std::lock_guard lock(mutex_);
    return samples_;
}

size_t SinkRecorder::size() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

}  // namespace testsupport
