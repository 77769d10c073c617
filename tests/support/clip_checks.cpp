/*
 * Reads stretches of samples out of sink recordings and checks that a clip sounds on one sink and
 * not on the other. expectClipOn marks both recordings' sizes before playing, then asks recorded
 * for ever longer stretches from those marks.
 */
#include "tests/support/clip_checks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/pcm_analysis.h"

using namespace std::chrono_literals;

namespace testsupport {

std::vector<int16_t> recorded(const SinkRecorder& recorder, size_t from,
                              std::chrono::milliseconds length) {
    // count is the length in samples at kRate, rounded down.
    const size_t count = size_t(length.count()) * SinkRecorder::kRate / 1000;
    const auto deadline = std::chrono::steady_clock::now() + length + 5s;
    while (recorder.size() < from + count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    auto all = recorder.snapshot();
    if (all.size() < from + count)
        throw std::runtime_error("the recording of " + recorder.device() + " has " +
                                 std::to_string(all.size()) + " samples, short of " +
                                 std::to_string(from + count));
    // Only the requested stretch is returned, even when more has arrived.
    return {all.begin() + long(from), all.begin() + long(from + count)};
}

void expectClipOn(const std::function<void()>& play, SinkRecorder& heard, SinkRecorder& silent,
                  const char* where) {
    constexpr auto kSpan = 700ms;
    const size_t heardMark = heard.size(), silentMark = silent.size();
    const size_t span = size_t(kSpan.count()) * SinkRecorder::kRate / 1000;
    play();
    // On a busy machine the clip may start late: the span of 700 ms may end up to 3 s later.
    std::vector<int16_t> on;
    auto length = kSpan;
    for (;; length += 100ms) {
        on = recorded(heard, heardMark, length);
        // Only the last 700 ms of the growing stretch is measured, so a late start still passes;
        // the length goes from 700 ms to 3000 ms in 100 ms steps, at most 24 tries.
        if (rms({on.data() + on.size() - span, span}) > kSound || length >= 3000ms) break;
    }
    // The silent sink is checked over the same length, covering all the time the heard sink was
    // watched.
    const auto off = recorded(silent, silentMark, length);
    EXPECT_GT(rms({on.data() + on.size() - span, span}), kSound) << "nothing heard on " << where;
    EXPECT_LT(rms(off), kSilence) << "heard on the other sink, not " << where;
}

}  // namespace testsupport
