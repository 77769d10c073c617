/*
 * Turns a decoder's samples into frames at the output's rate and channel count, scaled by a boost.
 * create() accepts only one or two output channels and makes a libsoxr resampler only when the
 * rates differ. pull() goes through pullUnscaled(), which uses decode() to convert channels. With
 * a resampler, it keeps one decoded block in input_, where inputFrom_ to inputTo_ is the part the
 * resampler has not yet taken. rewind() resets that state so the clip plays again from its start.
 */
#include "audiolib/stream.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace audiolib {
namespace {
// One MPEG-1 Layer III frame; the decoder is asked for this much at a time when resampling.
constexpr std::size_t kDecodeFrames = 1152;

// libsoxr's high quality: measured (bench/audiolib/resample_bench.cpp) at the same CPU as its
// medium and low settings, about 2 ms per second of stereo audio, with everything but the
// sine 134 dB down across the band; libsamplerate needs 5 times that for -128 dB.
soxr* newResampler(int fromRate, int toRate, int channels) {
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t resampler = soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, &io,
                                   &quality, &runtime);
    // Any error from soxr_create yields nullptr, which create() takes as a refusal to make the
    // stream.
    return error ? nullptr : resampler;
}
}  // namespace

std::unique_ptr<Stream> Stream::create(std::unique_ptr<Decoder> decoder, OutputFormat out) {
    if (out.channels != 1 && out.channels != 2) return nullptr;
    soxr* resampler = nullptr;
    if (decoder->rate() != out.rate) {
        resampler = newResampler(decoder->rate(), out.rate, out.channels);
        if (!resampler) return nullptr;
    }
    return std::unique_ptr<Stream>(new Stream(std::move(decoder), out, resampler));
}

Stream::Stream(std::unique_ptr<Decoder> decoder, OutputFormat out, soxr* resampler)
    : decoder_(std::move(decoder)), out_(out), resampler_(resampler) {
    const std::size_t channels = static_cast<std::size_t>(decoder_->channels());
    // decodeBuffer_ is only read from when channels are converted; decode() never asks for more
    // than kDecodeFrames frames, so one block fits.
    if (channels != static_cast<std::size_t>(out_.channels) || resampler_)
        decodeBuffer_.resize(kDecodeFrames * channels);
    // input_ holds frames already in the output's channel layout, because decode() converts them
    // before the resampler sees them.
    if (resampler_) input_.resize(kDecodeFrames * static_cast<std::size_t>(out_.channels));
}

Stream::~Stream() {
    if (resampler_) soxr_delete(resampler_);
}

std::size_t Stream::decode(float* dst, std::size_t frames) {
    const int from = decoder_->channels(), to = out_.channels;
    // With equal channel counts the decoder writes straight into the caller's buffer.
    if (from == to) return decoder_->read(dst, frames);
    std::size_t got = 0;
    while (got < frames) {
        std::size_t n = decoder_->read(decodeBuffer_.data(), std::min(frames - got, kDecodeFrames));
        if (n == 0) break;
        const float* src = decodeBuffer_.data();
        float* out = dst + got * static_cast<std::size_t>(to);
        for (std::size_t f = 0; f < n; ++f) {
            // For example, mono 0.4 becomes 0.4 in both channels, and stereo 0.2 and 0.6 becomes
            // 0.4.
            if (from == 1) {
                out[2 * f] = out[2 * f + 1] = src[f];
            } else {
                out[f] = 0.5f * (src[2 * f] + src[2 * f + 1]);
            }
        }
        got += n;
    }
    return got;
}

std::size_t Stream::pull(float* dst, std::size_t frames) {
    const std::size_t got = pullUnscaled(dst, frames);
    const float boost = boost_.load(std::memory_order_relaxed);
    if (boost != 1.0f)
        for (std::size_t i = 0; i < got * static_cast<std::size_t>(out_.channels); ++i)
            dst[i] *= boost;
    return got;
}

std::size_t Stream::pullUnscaled(float* dst, std::size_t frames) {
    if (!resampler_) {
        if (sourceDone_) return 0;
        std::size_t got = decode(dst, frames);
        // A short read means the end, so later pulls return 0 without asking the decoder again.
        if (got < frames) sourceDone_ = true;
        return got;
    }
    const std::size_t channels = static_cast<std::size_t>(out_.channels);
    std::size_t got = 0;
    while (got < frames && !flushed_) {
        // A new block is decoded only once the resampler has used all of the last one.
        if (inputFrom_ == inputTo_ && !sourceDone_) {
            inputFrom_ = 0;
            inputTo_ = decode(input_.data(), kDecodeFrames);
            if (inputTo_ == 0) sourceDone_ = true;
        }
        std::size_t used = 0, made = 0;
        // Past the clip's end the resampler is handed no input, which makes it give out
        // what it still holds.
        const bool end = inputFrom_ == inputTo_;
        soxr_error_t error =
            soxr_process(resampler_, end ? nullptr : input_.data() + inputFrom_ * channels,
                         inputTo_ - inputFrom_, &used, dst + got * channels, frames - got, &made);
        if (error) {
            flushed_ = true;
            break;
        }
        inputFrom_ += used;
        got += made;
        // Once the input is over and the resampler gives nothing more, flushed_ ends this pull and
        // every later one.
        if (end && made == 0) flushed_ = true;
    }
    return got;
}

void Stream::rewind() {
    decoder_->rewind();
    // Clears what the resampler still holds, so the old tail is not heard at the start of the
    // replay.
    if (resampler_) soxr_clear(resampler_);
    inputFrom_ = inputTo_ = 0;
    sourceDone_ = flushed_ = false;
}

}  // namespace audiolib
