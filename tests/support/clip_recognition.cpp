#include "tests/support/clip_recognition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "audiolib/mp3_decoder.h"
#include "hotkeys/function_keys.h"
#include "resources/store.h"
#include "tests/support/clip_checks.h"
#include "tests/support/pcm_analysis.h"

namespace testsupport {

namespace {

constexpr double kWindowMs = 10;
constexpr std::size_t kSteps = 150;

// RMS of each 10 ms from the first loud one on, `count` of them at most.
std::vector<double> envelope(const std::vector<int16_t>& mono, int rate, std::size_t count) {
    const auto window = static_cast<std::size_t>(rate * kWindowMs / 1000);
    const long onset = firstLoudSample(mono, kSound, window);
    std::vector<double> levels;
    if (onset < 0) return levels;
    for (std::size_t at = static_cast<std::size_t>(onset);
         at + window <= mono.size() && levels.size() < count; at += window)
        levels.push_back(rms({mono.data() + at, window}));
    return levels;
}

// The clip of 按钮<button>, as it sounds: mono at its own rate.
std::vector<int16_t> clipSamples(int button, int& rate) {
    const resources::Bytes bytes = resources::ClipBlock(button).content();
    auto decoder = audiolib::Mp3Decoder::open(bytes.data(), bytes.size());
    if (!decoder) return {};
    rate = decoder->rate();
    const auto channels = static_cast<std::size_t>(decoder->channels());
    std::vector<float> frames(static_cast<std::size_t>(rate) * 3 * channels);
    const std::size_t got = decoder->read(frames.data(), frames.size() / channels);
    std::vector<int16_t> mono(got);
    for (std::size_t i = 0; i < got; ++i)
        mono[i] = static_cast<int16_t>(frames[i * channels] * 32767);
    return mono;
}

// How alike two loudness curves are: 1 for the same shape, whatever the level.
double likeness(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 5) return 0;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

Recognised recogniseFunctionKeyClip(const std::vector<int16_t>& mono, int rate) {
    const std::vector<double> heard = envelope(mono, rate, kSteps);
    Recognised best;
    for (const hotkeys::FunctionKeyBinding& binding : hotkeys::kFunctionKeyBindings) {
        int clipRate = 0;
        const std::vector<int16_t> clip = clipSamples(binding.button, clipRate);
        if (clip.empty()) return {};  // a clip that cannot be decoded: nothing recognised
        const double alike = likeness(heard, envelope(clip, clipRate, kSteps));
        if (alike > best.likeness) best = {binding.button, alike};
    }
    return best;
}

}  // namespace testsupport
