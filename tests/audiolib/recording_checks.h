#pragma once
// Measurements on recordings of a sink's monitor (SinkRecorder: mono, 16-bit, 48 kHz) that
// hold up on a loaded machine, where the server now and then runs short of samples and the
// recording has a short run of zeros.

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/sink_recorder.h"

namespace audiolib_test {

// Recorded samples per millisecond.
constexpr long kMs = testsupport::SinkRecorder::kRate / 1000;

// The samples between two indices, clamped to the recording.
std::span<const int16_t> window(const std::vector<int16_t>& pcm, long from, long to);

// True when a stretch holds a dropout: a run of exact zeros, which no tone of ours has.
bool hasDropout(std::span<const int16_t> pcm);

// Level of a sine of `hz` between two sample indices: the median over the 50 ms windows free
// of dropouts. NaN when fewer than three such windows are left.
double tone(const std::vector<int16_t>& pcm, long from, long to, double hz = 1000);

// Starts of the sounding stretches from `from` on: 10 ms windows above the threshold after at
// least 100 ms of quiet ones (shorter gaps are dropouts, not silence).
std::vector<long> burstStarts(const std::vector<int16_t>& pcm, long from, double threshold);

}  // namespace audiolib_test
