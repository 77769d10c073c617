#include "audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audiolib/decoder.h"

namespace audio {
namespace {
struct StateDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Lossy frames at the end and a container's rounding: a sound this close to its stated length
// played to its end.
constexpr long long kEndSlackFrames = 4096;
constexpr std::size_t kBlockFrames = 16384;
constexpr int kBlocksInFlight = 4;

double toDb(double factor) { return factor > 0.0 ? 20.0 * std::log10(factor) : -HUGE_VAL; }

double peakOf(ebur128_state* state, int channels,
              int (*peak)(ebur128_state*, unsigned int, double*)) {
    double most = 0.0;
    for (int c = 0; c < channels; ++c) {
        double p = 0.0;
        if (peak(state, static_cast<unsigned>(c), &p) == EBUR128_SUCCESS) most = std::max(most, p);
    }
    return most;
}

// Decodes to the end (or past `most` frames) and meters every block. The meter runs on a thread
// of its own beside the decoder, taking the blocks the decoder has filled: on two cores the
// measure takes about as long as the slower of the two alone.
bool meterAll(audiolib::Decoder& decoder, ebur128_state* state, long long most, long long& frames,
              bool& tooLong) {
    const std::size_t channels = static_cast<std::size_t>(decoder.channels());
    struct Block {
        std::vector<float> samples;
        std::size_t frames = 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> full, empty;
    bool done = false, failed = false;
    for (int i = 0; i < kBlocksInFlight; ++i)
        empty.push_back({std::vector<float>(kBlockFrames * channels), 0});
    std::thread meter([&] {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full.empty() || done; });
                if (full.empty()) return;
                block = std::move(full.front());
                full.pop_front();
            }
            const bool ok = ebur128_add_frames_float(state, block.samples.data(), block.frames) ==
                            EBUR128_SUCCESS;
            std::lock_guard lock(mutex);
            if (!ok) failed = true;
            empty.push_back(std::move(block));
            changed.notify_all();
        }
    });
    for (;;) {
        Block block;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !empty.empty() || failed; });
            if (failed) break;
            block = std::move(empty.front());
            empty.pop_front();
        }
        block.frames = decoder.read(block.samples.data(), kBlockFrames);
        if (block.frames == 0) break;
        frames += static_cast<long long>(block.frames);
        {
            std::lock_guard lock(mutex);
            full.push_back(std::move(block));
            changed.notify_all();
        }
        if (frames > most) {
            tooLong = true;
            break;
        }
    }
    {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    meter.join();
    return !failed;
}
// The true peak (dBTP) of the sound from its start: the dearest part of the measure (4 times
// oversampled), so each channel is metered on a thread of its own, the decoder filling the
// next block meanwhile. Nothing when a meter fails.
std::optional<double> truePeakOf(audiolib::Decoder& decoder, unsigned long rate, long long most) {
    const std::size_t channels = static_cast<std::size_t>(decoder.channels());
    constexpr std::size_t kFrames = 4 * kBlockFrames;
    std::vector<std::unique_ptr<ebur128_state, StateDeleter>> meters;
    for (std::size_t c = 0; c < channels; ++c) {
        meters.emplace_back(ebur128_init(1, rate, EBUR128_MODE_TRUE_PEAK));
        if (!meters.back()) return std::nullopt;
    }
    // Interleaved as decoded, then one run of samples per channel.
    std::vector<float> decoded(kFrames * channels), next(kFrames * channels);
    std::vector<std::vector<float>> split(channels, std::vector<float>(kFrames));
    std::size_t frames = decoder.read(decoded.data(), kFrames);
    long long total = 0;
    bool ok = true;
    while (frames > 0 && ok) {
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i) split[c][i] = decoded[i * channels + c];
        total += static_cast<long long>(frames);
        std::vector<std::thread> workers;
        std::vector<char> meteredOk(channels, 1);
        for (std::size_t c = 0; c < channels; ++c)
            workers.emplace_back([&, c, frames] {
                meteredOk[c] = ebur128_add_frames_float(meters[c].get(), split[c].data(), frames) ==
                               EBUR128_SUCCESS;
            });
        const std::size_t read = total > most ? 0 : decoder.read(next.data(), kFrames);
        for (std::thread& worker : workers) worker.join();
        ok = std::all_of(meteredOk.begin(), meteredOk.end(), [](char m) { return m != 0; });
        decoded.swap(next);
        frames = read;
    }
    if (!ok) return std::nullopt;
    double highest = 0.0;
    for (const auto& meter : meters) {
        double p = 0.0;
        if (ebur128_true_peak(meter.get(), 0, &p) == EBUR128_SUCCESS)
            highest = std::max(highest, p);
    }
    return toDb(highest);
}

}  // namespace

std::optional<SoundMeasure> measureSound(std::span<const std::uint8_t> bytes, double maxSeconds,
                                         double referenceLufs) {
    auto decoder = audiolib::openDecoder(bytes.data(), bytes.size());
    if (!decoder) return std::nullopt;
    SoundMeasure m;
    m.rate = decoder->rate();
    m.channels = decoder->channels();
    auto newState = [&m](int mode) {
        std::unique_ptr<ebur128_state, StateDeleter> state(ebur128_init(
            static_cast<unsigned>(m.channels), static_cast<unsigned long>(m.rate), mode));
        if (state && m.channels == 1) ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
        return state;
    };
    auto state = newState(EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (!state) return std::nullopt;
    const auto most = static_cast<long long>(maxSeconds * m.rate);
    if (!meterAll(*decoder, state.get(), most, m.frames, m.tooLong)) return std::nullopt;
    if (m.frames == 0) return std::nullopt;
    const long long stated = decoder->lengthFrames();
    const auto kind = audiolib::sniffSound(bytes.data(), bytes.size());
    // MPEG audio without a Xing/Info header states only an estimate from its bitrate.
    if (!m.tooLong && kind != audiolib::SoundKind::Mpeg && stated > 0 &&
        m.frames + kEndSlackFrames < stated)
        return std::nullopt;
    if (ebur128_loudness_global(state.get(), &m.loudness) != EBUR128_SUCCESS)
        m.loudness = -HUGE_VAL;
    m.samplePeak = toDb(peakOf(state.get(), m.channels, &ebur128_sample_peak));
    // The true peak (4 times oversampled) costs twice the rest of the measure. It can stand
    // above the sample peak by a few dB only; unless the gain brings the sample peak that near
    // the ceiling, the bound does, and the sound is not decoded a second time.
    m.truePeak = m.samplePeak + kTruePeakMargin;
    const double gain =
        std::isfinite(m.loudness) ? referenceLufs - m.loudness : std::min(0.0, referenceLufs);
    if (m.tooLong || m.samplePeak + gain <= kTruePeakCeiling - kTruePeakMargin) return m;
    if (!decoder->rewind()) return std::nullopt;
    const std::optional<double> truePeak =
        truePeakOf(*decoder, static_cast<unsigned long>(m.rate), most);
    if (!truePeak) return std::nullopt;
    m.truePeak = *truePeak;
    m.truePeakMeasured = true;
    return m;
}

double gainToReference(const SoundMeasure& measure, double referenceLufs) {
    double gain = std::isfinite(measure.loudness) ? referenceLufs - measure.loudness : 0.0;
    if (std::isfinite(measure.truePeak)) gain = std::min(gain, kTruePeakCeiling - measure.truePeak);
    return std::min(gain, kMaxGainDb);
}

float gainFactor(double gainDb) { return static_cast<float>(std::pow(10.0, gainDb / 20.0)); }

}  // namespace audio
