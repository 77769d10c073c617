#pragma once
// A backend without a sound server, for tests of the library where no server matters. Its
// outputs mix into nothing: the caller pulls their frames as a server would read them or, when
// clocked, a thread of each output does so at the output's rate for as long as anything plays.
// Its sinks are a fixed list; without one it answers as a missing server does ("No sound" and
// "Default" only). It makes no virtual microphone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/backend.h"

namespace audiolib {

class NullBackend;

class NullOutput final : public Output {
  public:
    // What the library told the output, in order.
    enum class Event { PlayedAlone, PlayedBeside, Stopped, VolumeChanged, ChosenSinkMade };
    struct Notice {
        Event event;
        bool locked;  // the caller held the output's lock
    };

    NullOutput(NullBackend& backend, std::string sink, Mixer& mixer, bool clocked);
    ~NullOutput() override;
    NullOutput(const NullOutput&) = delete;
    NullOutput& operator=(const NullOutput&) = delete;

    void played(bool alone) override;
    void stopped() override;
    void volumeChanged(Stream& stream) override;
    void chosenSinkMade() override;
    void close() override;
    void lock() override;
    void unlock() override;

    // Mixes the next `frames` frames into out (interleaved, the mixer's channel count) under
    // the output's lock. False when nothing played: out holds silence.
    bool pull(float* out, std::size_t frames);
    const std::string& sink() const { return sink_; }
    std::vector<Notice> notices();
    // Clocked: frames its thread mixed with something playing, and whether it runs now.
    std::size_t soundFrames() const { return soundFrames_.load(); }
    bool running();

  private:
    void notice(Event event);
    void clock();

    NullBackend& backend_;
    const std::string sink_;
    Mixer& mixer_;
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // under mutex_
    // Under their own lock, taken last.
    std::mutex stateMutex_;
    std::condition_variable wake_;
    std::vector<Notice> notices_;
    bool running_ = false;
    bool closed_ = false;
    std::atomic<std::size_t> soundFrames_{0};
    std::thread thread_;
};

class NullBackend final : public Backend {
  public:
    struct Options {
        std::vector<SinkInfo> sinks;
        std::uint32_t defaultRate = 0;  // the default sink's (0: the rate the caller asked for)
        bool clocked = false;
    };

    NullBackend() : NullBackend(Options{}) {}
    explicit NullBackend(Options options) : options_(std::move(options)) {}
    NullBackend(const NullBackend&) = delete;
    NullBackend& operator=(const NullBackend&) = delete;

    // The outputs open now, oldest first; the newest (nullptr when there is none).
    std::vector<NullOutput*> outputs();
    NullOutput* newestOutput();

    // A period of 10 ms; nothing queued to write over.
    int periodFramesFor(int rate) const override;
    int historyFramesFor(int) const override { return 0; }
    bool listSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds) override;
    Answer lookUpSink(const std::string& name, std::uint32_t& rate,
                      std::chrono::milliseconds) override;
    std::unique_ptr<Output> openOutput(const std::string& sink, Mixer& mixer) override;
    std::unique_ptr<Output> openVirtualMicOutput(Mixer& mixer) override;
    bool createVirtualMic(VirtualMicModules&, int, std::string*,
                          std::chrono::milliseconds) override {
        return false;
    }
    Reply remakeVirtualMic(VirtualMicModules&, int, const std::string&, bool&,
                           std::chrono::milliseconds) override {
        return Reply::NoServer;
    }
    Reply addVirtualMicVoice(VirtualMicModules&, std::string&, bool,
                             std::chrono::milliseconds) override {
        return Reply::NoServer;
    }
    void removeVirtualMic(const VirtualMicModules&, std::chrono::milliseconds) override {}
    // Never connects, so a watch is never told anything.
    void watchServer(ServerWatch*) override {}
    void unwatchServer(ServerWatch*) override {}
    // Holds the clocked outputs' threads at their next round.
    void holdThread(std::chrono::milliseconds time) override { hold_.store(time.count()); }

  private:
    friend class NullOutput;
    void forget(NullOutput* output);
    // The hold asked for, once.
    std::chrono::milliseconds takeHold() { return std::chrono::milliseconds(hold_.exchange(0)); }

    const Options options_;
    std::mutex mutex_;
    std::vector<NullOutput*> outputs_;
    std::atomic<std::int64_t> hold_{0};
};

}  // namespace audiolib
