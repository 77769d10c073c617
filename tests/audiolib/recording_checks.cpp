/*
 * Measurements on 16-bit recordings that tolerate short runs of zeros. window() clamps an index
 * range to a span; tone() and burstStarts() cut all their stretches with it. tone() takes the
 * median level over 50 ms stretches without a dropout, and burstStarts() reports 10 ms stretches
 * that sound after 100 ms of quiet.
 */
#include "tests/audiolib/recording_checks.h"

#include <algorithm>
#include <cmath>

#include "tests/support/pcm_analysis.h"

namespace audiolib_test {

std::span<const int16_t> window(const std::vector<int16_t>& pcm, long from, long to) {
    from = std::clamp<long>(from, 0, long(pcm.size()));
    // Keeps 0 <= from <= to <= size, so a range past either end shrinks instead of giving a
    // negative length. For example, -5..3 over 10 samples becomes 0..3.
    to = std::clamp<long>(to, from, long(pcm.size()));
    return std::span<const int16_t>(pcm).subspan(size_t(from), size_t(to - from));
}

bool hasDropout(std::span<const int16_t> pcm) {
    int zeros = 0;
    for (int16_t x : pcm) {
        // Any non-zero sample resets the run, so only 8 consecutive zeros count as a dropout.
        zeros = x == 0 ? zeros + 1 : 0;
        if (zeros >= 8) return true;
    }
    return false;
}

double tone(const std::vector<int16_t>& pcm, long from, long to, double hz) {
    std::vector<double> levels;
    for (long i = std::max(0L, from); i + 50 * kMs <= std::min(to, long(pcm.size()));
         i += 50 * kMs) {
        auto w = window(pcm, i, i + 50 * kMs);
        if (!hasDropout(w))
            levels.push_back(testsupport::toneAmplitude(w, hz, testsupport::SinkRecorder::kRate));
    }
    if (levels.size() < 3) return std::nan("");
    // Takes the median without a full sort; with an even count it picks the upper of the two
    // middle levels.
    std::nth_element(levels.begin(), levels.begin() + long(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

std::vector<long> burstStarts(const std::vector<int16_t>& pcm, long from, double threshold) {
    std::vector<long> starts;
    // Starting as already quiet lets a sound right at `from` count as a burst.
    long quiet = 100 * kMs;
    for (long i = from; i + 10 * kMs <= long(pcm.size()); i += 10 * kMs) {
        if (testsupport::rms(window(pcm, i, i + 10 * kMs)) > threshold) {
            if (quiet >= 100 * kMs) starts.push_back(i);
            quiet = 0;
        } else {
            quiet += 10 * kMs;
        }
    }
    return starts;
}

}  // namespace audiolib_test
