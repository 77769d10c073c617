/*
 * Mixes the active streams of one output into interleaved float blocks and keeps a ring of what it
 * rendered, so queued audio can be written again. render() cuts a request into chunks of at most
 * one period (the size of scratch_), and mix() runs mixStream over every active stream under
 * mutex_, removing those that end. Volume changes ramp by 1/rampFrames_ per frame. Where one
 * stream alone made a chunk plainly, the ring stores its handle and per-frame gain; rewriteVolume
 * and rewriteWithNewStreams use that to redo frames. Handles whose first samples were mixed
 * collect in started_ until announceStarted passes them to the hook.
 */
#include "audiolib/mixer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audiolib {
namespace {

// Atomic, so the hook can be set from any thread while the audio thread reads it.
std::atomic<FirstSampleHook> g_firstSampleHook{nullptr};

// Gain changes, stops and restarts ramp over this long, so nothing clicks.
constexpr double kRampSeconds = 0.004;

std::uint64_t steadyNowNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

void setFirstSampleHook(FirstSampleHook hook) { g_firstSampleHook.store(hook); }

Mixer::Mixer(OutputFormat format) : format_(format) {
    // At 48000 Hz this is 192 frames; the max keeps it at 1 for rates below 250 Hz, where the
    // product truncates to 0 and the step would divide by zero.
    rampFrames_ = std::max<std::size_t>(1, static_cast<std::size_t>(format.rate * kRampSeconds));
    active_.reserve(64);
    retired_.reserve(64);
    // mixStream pushes into started_ only while there is room, so the audio thread never
    // reallocates it; past 64 new plays in one render, a start goes unreported.
    started_.reserve(64);
}

std::unique_ptr<Mixer> Mixer::silent(int rate) {
    // A silent mixer keeps mixes_ false, so play() never puts a stream into active_ and render()
    // is never reached.
    return std::unique_ptr<Mixer>(new Mixer(OutputFormat{rate, 2}));
}

std::unique_ptr<Mixer> Mixer::create(OutputFormat format, int periodFrames, int historyFrames) {
    std::unique_ptr<Mixer> mixer(new Mixer(format));
    mixer->mixes_ = true;
    mixer->periodFrames_ = periodFrames;
    // One period of scratch; render() derives its chunk size from this, so it never pulls more
    // frames than scratch_ holds.
    mixer->scratch_.resize(static_cast<std::size_t>(periodFrames) * format.channels);
    mixer->gains_.resize(static_cast<std::size_t>(periodFrames));
    const auto history = static_cast<std::size_t>(std::max(0, historyFrames));
    mixer->historyCapacity_ = history;
    mixer->historyMix_.resize(history * static_cast<std::size_t>(format.channels));
    mixer->historyGain_.resize(history);
    mixer->historyHandle_.resize(history);
    return mixer;
}

bool Mixer::play(const std::shared_ptr<Stream>& stream, bool restart) {
    std::lock_guard lock(mutex_);
    // A stream that played to its end starts again from the top even when no restart was asked
    // for.
    if (restart || stream->ended) stream->restart = true;
    stream->playing = true;
    stream->playedAt = std::chrono::steady_clock::now();
    if (mixes_ && !stream->inMix) {
        stream->inMix = true;
        active_.push_back(stream);
    }
    return std::any_of(active_.begin(), active_.end(),
                       [&](const auto& s) { return s != stream && s->playing; });
}

bool Mixer::stop(Stream& stream) {
    std::lock_guard lock(mutex_);
    stream.playing = false;
    return std::any_of(active_.begin(), active_.end(), [&](const auto& s) { return s->playing; });
}

void Mixer::setVolume(Stream& stream, float volume) {
    std::lock_guard lock(mutex_);
    stream.volume = volume;
}

void Mixer::release(const std::shared_ptr<Stream>& stream) {
    std::lock_guard lock(mutex_);
    stream->freed = true;
    stream->playing = false;
}

void Mixer::takeRetired(std::vector<std::shared_ptr<Stream>>& out) {
    std::lock_guard lock(mutex_);
    for (auto& s : retired_) out.push_back(std::move(s));
    retired_.clear();
}

bool Mixer::render(float* out, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    // Zeroed first because mixStream adds each stream onto what is already there.
    std::memset(out, 0, frames * channels * sizeof(float));
    bool mixed = busy();
    if (!mixed) {
        // Silence goes into the history with sole 0, so rewriteVolume never tries to scale it.
        remember(out, frames, 0);
        return false;
    }
    const std::size_t chunk = scratch_.size() / channels;
    // With an empty scratch_ the chunk is 0 and the loop stops at once instead of spinning.
    for (std::size_t done = 0; done < frames && chunk > 0;) {
        std::size_t n = std::min(chunk, frames - done);
        // For example, a period of 1024 and 2500 frames asked for gives chunks of 1024, 1024 and
        // 452, each remembered with its own sole stream.
        remember(out + done * channels, n, mix(out + done * channels, n));
        done += n;
    }
    // Several streams may add up past full scale: clip rather than let the samples wrap.
    for (std::size_t i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    return true;
}

void Mixer::remember(const float* mixed, std::size_t frames, std::uint32_t sole) {
    if (historyCapacity_ == 0) return;
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t i = historyNext_;
        std::copy_n(mixed + f * channels, channels, historyMix_.begin() + i * channels);
        historyHandle_[i] = sole;
        historyGain_[i] = sole ? gains_[f] : 0.0f;
        historyNext_ = (i + 1) % historyCapacity_;
    }
    historyFrames_ = std::min(historyCapacity_, historyFrames_ + frames);
}

std::size_t Mixer::historyAt(std::size_t back) const {
    // Adding the capacity first avoids unsigned wrap: with capacity 8 and next 3, back 1 gives 2
    // and back 5 gives 6.
    return (historyNext_ + historyCapacity_ - back) % historyCapacity_;
}

std::size_t Mixer::rewriteVolume(Stream& stream, float* out, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    frames = std::min(frames, historyFrames_);
    // The newest frames this stream alone made, at a gain they can be scaled from.
    std::size_t n = 0;
    // Walks back from the newest frame while this stream alone made each one; a positive gain is
    // needed because the scale below divides by it.
    while (n < frames) {
        const std::size_t i = historyAt(n + 1);
        if (historyHandle_[i] != stream.handle || historyGain_[i] <= 0.0f) break;
        ++n;
    }
    if (n == 0) return 0;
    float target = 0.0f;
    {
        std::lock_guard lock(mutex_);
        target = stream.volume;
    }
    const float step = 1.0f / static_cast<float>(rampFrames_);
    // Starts at the gain of the oldest frame to redo and ramps toward the target one step per
    // frame, oldest to newest, writing the frames to out in time order.
    float g = historyGain_[historyAt(n)];
    for (std::size_t back = n; back >= 1; --back) {
        const float diff = target - g;
        if (diff != 0.0f) g = std::abs(diff) <= step ? target : g + (diff > 0 ? step : -step);
        const std::size_t i = historyAt(back);
        // For example, a frame made at gain 0.5 and redone at 0.25 gets its samples halved;
        // history keeps the new gain, so a later rewrite scales from it.
        const float scale = g / historyGain_[i];
        float* mix = historyMix_.data() + i * channels;
        float* dst = out + (n - back) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            mix[c] *= scale;
            dst[c] = std::clamp(mix[c], -1.0f, 1.0f);
        }
        historyGain_[i] = g;
    }
    // The stream's gain becomes where the ramp ended, so the next mixStream carries on from there
    // without a jump.
    stream.gain = g;
    return n;
}

bool Mixer::hasNewStreams() {
    std::lock_guard lock(mutex_);
    return std::any_of(active_.begin(), active_.end(),
                       [](const auto& s) { return s->playing && !s->sounding; });
}

std::size_t Mixer::rewriteWithNewStreams(float* out, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    frames = std::min(frames, historyFrames_);
    if (frames == 0) return 0;
    for (std::size_t back = frames; back >= 1; --back)
        std::copy_n(historyMix_.begin() + historyAt(back) * channels, channels,
                    out + (frames - back) * channels);
    {
        std::lock_guard lock(mutex_);
        const std::size_t chunk = scratch_.size() / channels;
        for (std::size_t i = 0; i < active_.size();) {
            Stream& s = *active_[i];
            bool keep = true;
            if (s.playing && !s.sounding) {
                // Each new stream is mixed over the copied history from its first sample, chunk by
                // chunk, because scratch_ holds only one chunk.
                for (std::size_t done = 0; keep && done < frames; done += chunk)
                    keep = mixStream(s, out + done * channels, std::min(chunk, frames - done));
            }
            // Streams already sounding are left alone: their samples are already in the copied
            // history.
            if (keep) {
                ++i;
                continue;
            }
            removeAt(i);
        }
    }
    for (std::size_t back = frames; back >= 1; --back) {
        const std::size_t i = historyAt(back);
        const float* src = out + (frames - back) * channels;
        std::copy_n(src, channels, historyMix_.begin() + i * channels);
        // These frames now hold new streams too, so they lose their sole handle and rewriteVolume
        // stops at them.
        historyHandle_[i] = 0;
        historyGain_[i] = 0.0f;
    }
    for (std::size_t k = 0; k < frames * channels; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
    return frames;
}

void Mixer::announceStarted() {
    FirstSampleHook hook = g_firstSampleHook.load(std::memory_order_relaxed);
    if (hook && !started_.empty()) {
        std::uint64_t now = steadyNowNs();
        for (std::uint32_t h : started_) hook(h, now);
    }
    // Cleared even without a hook, so started_ does not stay full and block later starts.
    started_.clear();
}

bool Mixer::busy() {
    std::lock_guard lock(mutex_);
    return !active_.empty();
}

void Mixer::removeAt(std::size_t i) {
    Stream& s = *active_[i];
    s.inMix = false;
    // A freed stream moves to retired_ instead of being dropped here, so it is destroyed by
    // whoever calls takeRetired.
    if (s.freed) retired_.push_back(std::move(active_[i]));
    // Swap with the last entry: removal is constant time, order is not kept, and the caller must
    // not advance i, since the moved stream now sits there.
    active_[i] = std::move(active_.back());
    active_.pop_back();
}

void Mixer::endAll() {
    std::lock_guard lock(mutex_);
    while (!active_.empty()) {
        Stream& s = *active_.back();
        s.playing = false;
        s.restart = false;
        s.sounding = false;
        s.ended = true;
        removeAt(active_.size() - 1);
    }
}

void Mixer::dropPlaysOlderThan(std::chrono::steady_clock::duration age) {
    const auto oldest = std::chrono::steady_clock::now() - age;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < active_.size();) {
        Stream& s = *active_[i];
        // Only plays that never sounded and were asked for before the cutoff are dropped.
        if (s.sounding || s.playedAt >= oldest) {
            ++i;
            continue;
        }
        s.playing = false;
        s.restart = false;
        s.ended = true;
        removeAt(i);
    }
}

std::uint32_t Mixer::mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    // Counted before the loop, so a stream that ends during this chunk still counts; with two
    // streams, even if one was plain, the result is 0.
    const std::size_t streams = active_.size();
    std::uint32_t sole = 0;
    for (std::size_t i = 0; i < active_.size();) {
        Stream& s = *active_[i];
        bool plain = false;
        if (mixStream(s, out, frames, &plain)) {
            if (plain) sole = s.handle;
            ++i;
            continue;
        }
        removeAt(i);
    }
    return streams == 1 ? sole : 0;
}

bool Mixer::mixStream(Stream& s, float* out, std::size_t frames, bool* plain) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    std::size_t pos = 0;
    if (s.restart) {
        s.restart = false;
        // A play from the start cuts the old sound off with a short fade first.
        if (s.sounding) pos += fadeOut(s, out, frames);
        s.rewind();
        s.ended = false;
        s.sounding = false;
    }
    if (!s.playing) {
        if (s.sounding) fadeOut(s, out + pos * channels, frames - pos);
        s.sounding = false;
        return false;
    }
    if (!s.sounding) {
        // A new play starts straight at its volume; only later changes ramp.
        s.sounding = true;
        s.gain = s.volume;
        // Recorded only when the stream turns from silent to sounding, so each play is reported at
        // most once.
        if (started_.size() < started_.capacity()) started_.push_back(s.handle);
    }
    const std::size_t want = frames - pos;
    float* tmp = scratch_.data();
    std::size_t got = s.pull(tmp, want);
    const float step = 1.0f / static_cast<float>(rampFrames_);
    float* dst = out + pos * channels;
    // Plain only with no fade before it, a full pull, and a caller that asked.
    const bool whole = pos == 0 && got == want && plain;
    for (std::size_t f = 0; f < got; ++f) {
        float diff = s.volume - s.gain;
        if (diff != 0.0f)
            s.gain = std::abs(diff) <= step ? s.volume : s.gain + (diff > 0 ? step : -step);
        for (std::size_t c = 0; c < channels; ++c)
            dst[f * channels + c] += tmp[f * channels + c] * s.gain;
        if (whole) gains_[f] = s.gain;
    }
    if (whole) *plain = true;
    // The stream gave fewer frames than asked for, which means it has run out.
    if (got < want) {
        // Played to its end: the stream stays valid and can be played again.
        s.playing = false;
        s.sounding = false;
        s.ended = true;
        return false;
    }
    return true;
}

std::size_t Mixer::fadeOut(Stream& s, float* out, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    std::size_t n = std::min(rampFrames_, frames);
    std::size_t got = s.pull(scratch_.data(), n);
    const float* tmp = scratch_.data();
    for (std::size_t f = 0; f < got; ++f) {
        // A linear fade to zero at the last frame: with n = 4 the factors are 0.75, 0.5, 0.25 and
        // 0 times the current gain.
        float g = s.gain * static_cast<float>(n - f - 1) / static_cast<float>(n);
        for (std::size_t c = 0; c < channels; ++c)
            out[f * channels + c] += tmp[f * channels + c] * g;
    }
    s.gain = 0.0f;
    // Returns n even when fewer frames were pulled, so a restart starts its new play after the
    // whole fade span.
    return n;
}

}  // namespace audiolib
