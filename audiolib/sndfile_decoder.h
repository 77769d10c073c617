#pragma once
// WAV, FLAC, Ogg Vorbis and Opus decoding straight from memory (libsndfile's virtual I/O over
// the caller's bytes: no copy, no file).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audiolib/decoder.h"

namespace audiolib {

class SndfileDecoder : public Decoder {
  public:
    // Opens the sound held in [data, data + size). The bytes are not copied and must outlive
    // the decoder. nullptr when libsndfile cannot read them, when they hold another kind than
    // WAV (RIFF, RF64), FLAC or Ogg Vorbis/Opus, or more than two channels.
    // lengthFrames(): as the container's header tells it.
    static std::unique_ptr<SndfileDecoder> open(const std::uint8_t* data, std::size_t size);
};

}  // namespace audiolib
