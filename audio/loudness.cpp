#include "audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

double toDb(double factor) { return factor > 0.0 ? 20.0 * std::log10(factor) : -HUGE_VAL; }
}  // namespace

std::optional<SoundMeasure> measureSound(std::span<const std::uint8_t> bytes, double maxSeconds) {
    auto decoder = audiolib::openDecoder(bytes.data(), bytes.size());
    if (!decoder) return std::nullopt;
    SoundMeasure m;
    m.rate = decoder->rate();
    m.channels = decoder->channels();
    std::unique_ptr<ebur128_state, StateDeleter> state(
        ebur128_init(static_cast<unsigned>(m.channels), static_cast<unsigned long>(m.rate),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!state) return std::nullopt;
    if (m.channels == 1) ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
    const auto most = static_cast<long long>(maxSeconds * m.rate);
    std::vector<float> block(kBlockFrames * static_cast<std::size_t>(m.channels));
    for (;;) {
        const std::size_t n = decoder->read(block.data(), kBlockFrames);
        if (n == 0) break;
        if (ebur128_add_frames_float(state.get(), block.data(), n) != EBUR128_SUCCESS)
            return std::nullopt;
        m.frames += static_cast<long long>(n);
        if (m.frames > most) {
            m.tooLong = true;
            break;
        }
    }
    if (m.frames == 0) return std::nullopt;
    const long long stated = decoder->lengthFrames();
    const auto kind = audiolib::sniffSound(bytes.data(), bytes.size());
    // MPEG audio without a Xing/Info header states only an estimate from its bitrate.
    if (!m.tooLong && kind != audiolib::SoundKind::Mpeg && stated > 0 &&
        m.frames + kEndSlackFrames < stated)
        return std::nullopt;
    if (ebur128_loudness_global(state.get(), &m.loudness) != EBUR128_SUCCESS)
        m.loudness = -HUGE_VAL;
    double peak = 0.0;
    for (int c = 0; c < m.channels; ++c) {
        double p = 0.0;
        if (ebur128_true_peak(state.get(), static_cast<unsigned>(c), &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    m.truePeak = toDb(peak);
    return m;
}

double gainToReference(const SoundMeasure& measure, double referenceLufs) {
    double gain = std::isfinite(measure.loudness) ? referenceLufs - measure.loudness : 0.0;
    if (std::isfinite(measure.truePeak)) gain = std::min(gain, kTruePeakCeiling - measure.truePeak);
    return std::min(gain, kMaxGainDb);
}

float gainFactor(double gainDb) { return static_cast<float>(std::pow(10.0, gainDb / 20.0)); }

}  // namespace audio
