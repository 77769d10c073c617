#pragma once
// Small measurements on recorded PCM: level, a tone's strength, where sound starts.

#include <cstddef>
#include <cstdint>
#include <span>

namespace testsupport {

// Root mean square of the samples, full scale = 1.0.
double rms(std::span<const int16_t> pcm);
// Level of one frequency (Goertzel), as the amplitude of a sine of that frequency, full
// scale = 1.0.
double toneAmplitude(std::span<const int16_t> pcm, double hz, int rate);
// Index of the first window of `window` samples whose RMS exceeds `threshold`, or -1.
long firstLoudSample(std::span<const int16_t> pcm, double threshold, size_t window = 48);
// Index of the last such window's end, or -1.
long lastLoudSample(std::span<const int16_t> pcm, double threshold, size_t window = 48);

}  // namespace testsupport
