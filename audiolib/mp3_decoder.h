#pragma once
// MPEG audio decoding straight from memory (libmpg123 with reader callbacks over the caller's
// bytes: no copy, no file). Used by the library's streams and by tests that decode the clips.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audiolib/decoder.h"

namespace audiolib {

class Mp3Decoder : public Decoder {
  public:
    // Opens an MPEG audio stream held in [data, data + size). The bytes are not copied and
    // must outlive the decoder. nullptr when the bytes hold no MPEG audio.
    static std::unique_ptr<Mp3Decoder> open(const std::uint8_t* data, std::size_t size);
    // lengthFrames(): from the Xing/Info header, or an estimate from the bitrate.
};

}  // namespace audiolib
