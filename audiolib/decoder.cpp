/*
 * Picks a decoder for a sound held in memory by looking only at its leading bytes. sniffSound
 * classifies them, and openDecoder sends MPEG audio to the MP3 decoder and WAV, FLAC and Ogg to
 * the libsndfile one.
 */
#include "audiolib/decoder.h"

#include <cstring>

#include "audiolib/mp3_decoder.h"
#include "audiolib/sndfile_decoder.h"

namespace audiolib {
namespace {
// True only when the whole tag fits inside the buffer at offset at; a short buffer gives false
// instead of reading past its end.
bool startsWith(const std::uint8_t* data, std::size_t size, std::size_t at, const char* tag) {
    const std::size_t n = std::strlen(tag);
    return size >= at + n && std::memcmp(data + at, tag, n) == 0;
}
}  // namespace

SoundKind sniffSound(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return SoundKind::None;
    // A FLAC file may carry an ID3v2 tag in front (libsndfile skips it); an MPEG one often does.
    if (startsWith(data, size, 0, "ID3") && size >= 10) {
        // ID3v2 length: a 10-byte header, a size of four 7-bit bytes, and 10 more when flag 0x10
        // (footer) is set. For example, size bytes 0,0,1,0 give 10 + 128 = 138.
        const std::size_t tag =
            10 + (std::size_t{data[6] & 0x7fu} << 21) + (std::size_t{data[7] & 0x7fu} << 14) +
            (std::size_t{data[8] & 0x7fu} << 7) + (data[9] & 0x7fu) + ((data[5] & 0x10) ? 10 : 0);
        // After a tag, only a FLAC marker right behind it is told apart; every other tagged sound
        // is tried as MPEG.
        if (startsWith(data, size, tag, "fLaC")) return SoundKind::Flac;
        return SoundKind::Mpeg;
    }
    if ((startsWith(data, size, 0, "RIFF") || startsWith(data, size, 0, "RF64")) &&
        startsWith(data, size, 8, "WAVE"))
        return SoundKind::Wav;
    if (startsWith(data, size, 0, "fLaC")) return SoundKind::Flac;
    if (startsWith(data, size, 0, "OggS")) return SoundKind::Ogg;
    return SoundKind::Mpeg;
}

std::unique_ptr<Decoder> openDecoder(const std::uint8_t* data, std::size_t size) {
    switch (sniffSound(data, size)) {
        case SoundKind::None:
            return nullptr;
        case SoundKind::Mpeg:
            return Mp3Decoder::open(data, size);
        case SoundKind::Wav:
        case SoundKind::Flac:
        case SoundKind::Ogg:
            return SndfileDecoder::open(data, size);
    }
    return nullptr;
}

}  // namespace audiolib
