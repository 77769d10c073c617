#pragma once
// What the end-to-end tests read off the sinks' recordings: the samples of a stretch of time,
// and a clip heard on one sink and not on the other.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/sink_recorder.h"

namespace testsupport {

inline constexpr double kSilence = 0.001;  // -60 dBFS
inline constexpr double kSound = 0.01;

// The samples `recorder` records from sample `from` on for `length`, once they have arrived
// (waited for up to `length` and 5 s more). Throws std::runtime_error, which fails the current
// test, when they do not arrive.
std::vector<int16_t> recorded(const SinkRecorder& recorder, size_t from,
                              std::chrono::milliseconds length);

// Plays a clip by `play` and checks that it sounds on `heard` (over 700 ms, which may begin up
// to a few seconds later on a busy machine) and not on `silent` meanwhile; `where` names the
// heard sink in the messages.
void expectClipOn(const std::function<void()>& play, SinkRecorder& heard, SinkRecorder& silent,
                  const char* where);

}  // namespace testsupport
