#pragma once
// The streams of one output, mixed into blocks of interleaved float samples for the server.
// Mixing runs under the output's lock (the main loop's), on its thread or on the thread of a
// play that starts the output; it takes only this mixer's mutex, and every API-side holder of
// that mutex keeps it for a few instructions, so mixing never waits on a long call.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audiolib/stream.h"

namespace audiolib {

// Called from the audio thread with a stream's handle and the steady-clock time (ns) at which
// the first samples of a play were written into a device buffer. Benchmarks only.
using FirstSampleHook = void (*)(std::uint32_t handle, std::uint64_t steadyNs);
void setFirstSampleHook(FirstSampleHook hook);

class Mixer {
  public:
    // A mixer whose render() an output calls, `periodFrames` at a time at most.
    static std::unique_ptr<Mixer> create(OutputFormat format, int periodFrames);
    // A mixer without an output: streams can be made and played, nothing sounds.
    static std::unique_ptr<Mixer> silent(int rate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    OutputFormat format() const { return format_; }
    // Period in frames (0 for a silent mixer).
    int periodFrames() const { return periodFrames_; }

    // Returns whether another stream is playing (not only fading out) beside this one.
    bool play(const std::shared_ptr<Stream>& stream, bool restart);
    // Returns whether another stream goes on playing.
    bool stop(Stream& stream);
    void setVolume(Stream& stream, float volume);
    // Marks the stream freed. While the mixer still holds it, the mixer fades it out and hands
    // it back through takeRetired(), so the audio thread never destroys a stream.
    void release(const std::shared_ptr<Stream>& stream);
    // Streams the audio thread has let go of, for the caller to destroy outside any lock.
    void takeRetired(std::vector<std::shared_ptr<Stream>>& out);
    // Mixes the next `frames` frames of every playing stream into out. Returns false when no
    // stream was in the mix, so out holds silence only. Under the output's lock.
    bool render(float* out, std::size_t frames);
    // Reports the streams whose first samples the last renders held (after the output has
    // handed them to the server). Under the output's lock.
    void announceStarted();
    // The output went away: every stream stops where it is, as if it had ended.
    void endAll();
    // Plays asked for while no output could take them, and older than `age`, are dropped
    // rather than sounding late. Under the output's lock.
    void dropPlaysOlderThan(std::chrono::steady_clock::duration age);
    // Whether any stream is in the mix.
    bool busy();

  private:
    explicit Mixer(OutputFormat format);
    void mix(float* out, std::size_t frames);
    // Takes a stream out of the mix at position i (mutex held).
    void removeAt(std::size_t i);
    // Mixes one stream into out; false when it no longer needs mixing.
    bool mixStream(Stream& s, float* out, std::size_t frames);
    std::size_t fadeOut(Stream& s, float* out, std::size_t frames);

    bool mixes_ = false;  // an output calls render()
    OutputFormat format_;
    int periodFrames_ = 0;
    std::size_t rampFrames_ = 1;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Stream>> active_;
    std::vector<std::shared_ptr<Stream>> retired_;
    // Under the output's lock.
    std::vector<float> scratch_;
    std::vector<std::uint32_t> started_;
};

}  // namespace audiolib
