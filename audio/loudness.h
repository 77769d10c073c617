#pragma once
// Loudness of a sound as EBU R128 has it (libebur128): integrated loudness and true peak of the
// whole sound, decoded once from its bytes by the audio library's own decoders, and the gain
// that brings it to the loudness of the built-in clips.

#include <cstdint>
#include <optional>
#include <span>

namespace audio {

struct SoundMeasure {
    int rate = 0;
    int channels = 0;
    long long frames = 0;     // decoded
    bool tooLong = false;     // decoding stopped past the length asked for
    double loudness = 0.0;    // LUFS; -infinity for silence or a sound under 0.4 s
    double samplePeak = 0.0;  // dBFS; -infinity for silence
    // dBTP; -infinity for silence. Measured only where it matters (truePeakMeasured), else the
    // bound samplePeak + kTruePeakMargin.
    double truePeak = 0.0;
    bool truePeakMeasured = false;
    double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

// Highest gain given, in dB (the library's gain limit is a factor of 16).
inline constexpr double kMaxGainDb = 24.0;
// Ceiling for the true peak after the gain, in dBTP.
inline constexpr double kTruePeakCeiling = -1.0;
// How far the true peak of real sound stands above its sample peak at most, as the bound used
// where the true peak is not measured.
inline constexpr double kTruePeakMargin = 6.0;

// Decodes the sound to its end and measures it; a mono sound counts as played on both sides,
// as the library plays it. The true peak is measured (a second decode) only when a gain to
// `referenceLufs` would bring the sample peak within kTruePeakMargin of kTruePeakCeiling.
// Stops, with tooLong set, once past `maxSeconds`. Nothing when the bytes hold no sound the
// library plays, when it decodes to nothing, or when it ends well before the length its own
// header states (cut short or damaged).
std::optional<SoundMeasure> measureSound(std::span<const std::uint8_t> bytes, double maxSeconds,
                                         double referenceLufs);

// The gain in dB that brings the sound to `referenceLufs`, lowered so its true peak stays at or
// under kTruePeakCeiling and kept at or under kMaxGainDb. A sound without a measurable loudness
// gets none beyond what its peak allows.
double gainToReference(const SoundMeasure& measure, double referenceLufs);

// The factor a gain in dB multiplies samples by.
float gainFactor(double gainDb);

}  // namespace audio
