#pragma once
// Sounds of every kind the library reads, written by libsndfile in the test itself: a sine of
// 1 kHz at a given amplitude.

#include <cstdint>
#include <string>
#include <vector>

namespace audiolib_test {

struct ToneFile {
    const char* name;  // for traces
    int format;        // libsndfile's major | minor format
    int rate;
    int channels;
    int decodedRate;  // the rate it decodes at (Opus: always 48000)
    bool lossless;
};

// The kinds, rates and channel layouts the decoder tests go through.
const std::vector<ToneFile>& toneFiles();

// The file's bytes: `seconds` of a 1 kHz sine at `amplitude` in every channel.
std::vector<std::uint8_t> writeTone(const ToneFile& kind, double seconds, double amplitude);

}  // namespace audiolib_test
