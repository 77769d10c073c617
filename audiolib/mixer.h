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
    // A mixer whose render() an output calls, `periodFrames` at a time at most. It keeps the
    // last `historyFrames` frames it rendered (what the output has queued on the server), so
    // that a volume change or a new stream can be written over them.
    static std::unique_ptr<Mixer> create(OutputFormat format, int periodFrames,
                                         int historyFrames = 0);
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
    // Writes the last `frames` rendered frames again into out, with the stream's new volume
    // ramped in from their first frame on. Only where that one stream alone made those frames
    // (the usual case: one clip playing); returns how many of the last `frames` could be
    // redone, ending at the newest one (0: none). Under the output's lock.
    std::size_t rewriteVolume(Stream& stream, float* out, std::size_t frames);
    // Writes the last `frames` rendered frames again into out with the streams that were
    // asked to play since mixed in from their first sample, so a play joins what is queued
    // now instead of behind it. Returns how many frames it redid (at most the history
    // holds). Under the output's lock.
    std::size_t rewriteWithNewStreams(float* out, std::size_t frames);
    // Whether a stream asked to play has not sounded yet.
    bool hasNewStreams();
    // What was rendered is no longer queued anywhere (the output flushed it).
    void forgetHistory() { historyFrames_ = 0; }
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
    // Returns the handle of the one stream that alone made these frames plainly, else 0.
    std::uint32_t mix(float* out, std::size_t frames);
    // Takes a stream out of the mix at position i (mutex held).
    void removeAt(std::size_t i);
    // Mixes one stream into out; false when it no longer needs mixing. `plain` tells whether
    // it made these frames at its gain (gains[f] per frame) with no cut, start or end among them.
    bool mixStream(Stream& s, float* out, std::size_t frames, bool* plain = nullptr);
    // Keeps the frames just rendered (before clipping): `sole` is the one stream that made
    // them, plainly, with the gains in gains_, or nullptr.
    void remember(const float* mixed, std::size_t frames, std::uint32_t sole);
    // Ring position of the frame `back` frames before the newest one (back >= 1).
    std::size_t historyAt(std::size_t back) const;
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
    std::vector<float> gains_;  // per frame of the last plain mixStream
    std::vector<std::uint32_t> started_;
    // The last rendered frames, a ring: the mix before clipping, and where one stream alone
    // made a frame, its handle and the gain it had there (else handle 0).
    std::size_t historyCapacity_ = 0;
    std::size_t historyNext_ = 0;    // ring index of the next frame
    std::size_t historyFrames_ = 0;  // frames held
    std::vector<float> historyMix_;
    std::vector<float> historyGain_;
    std::vector<std::uint32_t> historyHandle_;
};

}  // namespace audiolib
