#pragma once
// MPEG audio decoding straight from memory (libmpg123 with reader callbacks over the caller's
// bytes: no copy, no file). Used by the library's streams and by tests that decode the clips.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audiolib {

class Mp3Decoder {
  public:
    // Opens an MPEG audio stream held in [data, data + size). The bytes are not copied and
    // must outlive the decoder. nullptr when the bytes hold no MPEG audio.
    static std::unique_ptr<Mp3Decoder> open(const std::uint8_t* data, std::size_t size);
    virtual ~Mp3Decoder() = default;

    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Decodes up to maxFrames frames of interleaved float samples into out; returns the
    // number of frames written, 0 at the end of the stream.
    virtual std::size_t read(float* out, std::size_t maxFrames) = 0;
    // Back to the first frame.
    virtual bool rewind() = 0;
    // Length in frames as far as the stream tells it (Xing/Info header or an estimate from
    // the bitrate), -1 when unknown.
    virtual long long lengthFrames() const = 0;
};

}  // namespace audiolib
