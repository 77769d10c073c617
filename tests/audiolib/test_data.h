#pragma once
// Helpers for the audio library tests: the generated MP3 fixtures, bytes placed flush against
// an inaccessible page (so any read outside them faults in every build), and tone levels.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audiolib/mp3_decoder.h"

namespace audiolib_test {

// Bytes of a fixture made by make_fixtures.sh (directory from SB_AUDIOLIB_FIXTURES).
std::vector<std::uint8_t> loadFixture(const std::string& name);

// A copy of some bytes with an unmapped page right after them (Side::End) or right before
// them (Side::Start).
class GuardedBytes {
  public:
    enum class Side { End, Start };
    GuardedBytes(std::span<const std::uint8_t> bytes, Side side);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Decodes to the end (at most maxFrames), interleaved.
std::vector<float> decodeAll(audiolib::Decoder& decoder, std::size_t maxFrames = 50'000'000);

// Amplitude of a sine of `hz` in channel `channel` of interleaved samples, between two times.
double toneLevel(const std::vector<float>& samples, int channels, int channel, int rate, double hz,
                 double fromSeconds, double toSeconds);

}  // namespace audiolib_test
