#pragma once
// One stream: a decoder over the caller's bytes and, where the clip's rate differs from the
// output's, a resampler (libsoxr) to the output rate; mono clips are spread over both channels.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audiolib/decoder.h"

struct soxr;

namespace audiolib {

struct OutputFormat {
    int rate = 44100;
    int channels = 2;
};

class Stream {
  public:
    // nullptr when no converter can be made for these formats.
    static std::unique_ptr<Stream> create(std::unique_ptr<Decoder> decoder, OutputFormat out);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Fills up to `frames` frames of interleaved float samples in the output format; fewer only
    // at the end of the clip. Under the output's lock (or before the stream is shared).
    std::size_t pull(float* dst, std::size_t frames);
    // Back to the clip's first sample.
    void rewind();
    // The sound's own gain, a factor on the decoded samples ahead of the volume (1: none). Any
    // thread; takes effect from the next pull.
    void setBoost(float boost) { boost_.store(boost, std::memory_order_relaxed); }
    float boost() const { return boost_.load(std::memory_order_relaxed); }

    // Keeps the bytes the decoder reads alive as long as the stream (a file read for it).
    std::shared_ptr<const void> source;

    std::uint32_t handle = 0;

    // Play state, guarded by the owning Mixer's mutex.
    bool playing = false;  // the caller wants it to sound
    bool restart = false;  // start over at the next mix
    bool freed = false;    // the handle is gone; drop once faded out
    bool ended = false;    // played to its end
    bool inMix = false;    // listed among the mixer's active streams
    float volume = 1.0f;   // target gain
    std::chrono::steady_clock::time_point playedAt;

    // Mixing state, touched only under the output's lock.
    bool sounding = false;  // samples of the current play have been mixed
    float gain = 0.0f;      // gain applied to the last mixed sample

  private:
    Stream(std::unique_ptr<Decoder> decoder, OutputFormat out, soxr* resampler);
    // Decodes up to `frames` frames in the output's channel layout into dst.
    std::size_t decode(float* dst, std::size_t frames);
    std::size_t pullUnscaled(float* dst, std::size_t frames);

    std::unique_ptr<Decoder> decoder_;
    OutputFormat out_;
    soxr* resampler_;
    std::vector<float> decodeBuffer_;  // in the clip's channel layout
    std::vector<float> input_;         // decoded, in the output's layout, for the resampler
    std::size_t inputFrom_ = 0, inputTo_ = 0;
    bool sourceDone_ = false;
    bool flushed_ = false;
    std::atomic<float> boost_{1.0f};
};

}  // namespace audiolib
