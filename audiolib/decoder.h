#pragma once
// A sound's decoder over the caller's bytes (no copy, no file): MPEG audio through libmpg123,
// WAV, FLAC, Ogg Vorbis and Opus through libsndfile. The kind is told by the bytes, never by a
// name. Used by the library's streams, by the program's import of a user's sound, and by tests.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audiolib {

class Decoder {
  public:
    virtual ~Decoder() = default;

    virtual int rate() const = 0;
    // 1 or 2.
    virtual int channels() const = 0;
    // Decodes up to maxFrames frames of interleaved float samples into out; returns the
    // number of frames written, 0 at the end of the stream.
    virtual std::size_t read(float* out, std::size_t maxFrames) = 0;
    // Back to the first frame.
    virtual bool rewind() = 0;
    // Length in frames as far as the stream tells it, -1 when unknown.
    virtual long long lengthFrames() const = 0;
};

enum class SoundKind { None, Mpeg, Wav, Flac, Ogg };

// What the first bytes say the sound is: RIFF/RF64 WAVE, fLaC, OggS; anything else is tried
// as MPEG audio (which may start with an ID3 tag, junk or a bare frame).
SoundKind sniffSound(const std::uint8_t* data, std::size_t size);

// Opens the sound held in [data, data + size). The bytes are not copied and must outlive the
// decoder. nullptr when they hold no sound of the five kinds, or one with more than two
// channels.
std::unique_ptr<Decoder> openDecoder(const std::uint8_t* data, std::size_t size);

}  // namespace audiolib
