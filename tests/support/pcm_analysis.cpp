/*
 * Level measurements on 16-bit PCM, scaled so that full scale is 1.0. The loud-sample searches
 * slide an RMS window by half its width and measure each step with rms.
 */
#include "tests/support/pcm_analysis.h"

#include <cmath>

namespace testsupport {

double rms(std::span<const int16_t> pcm) {
    if (pcm.empty()) return 0.0;
    double sum = 0;
    for (int16_t s : pcm) sum += double(s) * s;
    return std::sqrt(sum / pcm.size()) / 32768.0;
}

double toneAmplitude(std::span<const int16_t> pcm, double hz, int rate) {
    if (pcm.empty()) return 0.0;
    // The angle per sample of the probed frequency: 1000 Hz at 48000 Hz gives about 0.1309 rad.
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t x : pcm) {
        double s0 = x / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // The squared magnitude times 2/N gives a sine's peak amplitude; max keeps rounding from
    // feeding sqrt a tiny negative.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / pcm.size();
}

long firstLoudSample(std::span<const int16_t> pcm, double threshold, size_t window) {
    for (size_t i = 0; i + window <= pcm.size(); i += window / 2)
        if (rms(pcm.subspan(i, window)) > threshold) return long(i);
    return -1;
}

long lastLoudSample(std::span<const int16_t> pcm, double threshold, size_t window) {
    if (pcm.size() < window) return -1;
    // min clamps the step so that i lands on 0 and never wraps below it: 100 samples with window
    // 48 visit 52, 28, 4, 0.
    for (size_t i = pcm.size() - window;; i -= std::min(i, window / 2)) {
        if (rms(pcm.subspan(i, window)) > threshold) return long(i + window);
        if (i == 0) break;
    }
    return -1;
}

}  // namespace testsupport
