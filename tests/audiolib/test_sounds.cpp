/*
 * Builds test sound files in memory. toneFiles lists the formats, rates and channel counts, and
 * writeTone has libsndfile encode a 1 kHz sine into a Sink through virtual I/O callbacks, then
 * returns the bytes. The callbacks share the Sink's byte vector and position, which libsndfile
 * moves with seek and tell, so it can go back and rewrite earlier bytes. The file must be closed
 * before the bytes are taken.
 */
#include "tests/audiolib/test_sounds.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace audiolib_test {
namespace {

// Write-side virtual I/O into a growing vector.
struct Sink {
    // pos may lie past the end of bytes after a seek; the next write then fills the gap.
    std::vector<std::uint8_t> bytes;
    sf_count_t pos = 0;
};

// Reports the written size, whatever pos is.
sf_count_t sinkLength(void* self) {
    return static_cast<sf_count_t>(static_cast<Sink*>(self)->bytes.size());
}
sf_count_t sinkSeek(sf_count_t offset, int whence, void* self) {
    auto* s = static_cast<Sink*>(self);
    // Any whence other than SEEK_SET or SEEK_CUR counts from the end. Example: 100 bytes, SEEK_END
    // with offset -8 gives 92.
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? s->pos
                                           : sf_count_t(s->bytes.size());
    s->pos = base + offset;
    return s->pos;
}
sf_count_t sinkRead(void* buf, sf_count_t count, void* self) {
    auto* s = static_cast<Sink*>(self);
    sf_count_t left = sf_count_t(s->bytes.size()) - s->pos;
    // left is negative when pos is past the end, and the clamp makes that 0. Example: 100 bytes,
    // pos 90, count 32 reads 10.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, left));
    if (n) std::memcpy(buf, s->bytes.data() + s->pos, static_cast<std::size_t>(n));
    s->pos += n;
    return n;
}
sf_count_t sinkWrite(const void* buf, sf_count_t count, void* self) {
    auto* s = static_cast<Sink*>(self);
    // Grows only when the write reaches past the end, zero-filling any gap. A write after a seek
    // back overwrites in place.
    if (s->bytes.size() < static_cast<std::size_t>(s->pos + count))
        s->bytes.resize(static_cast<std::size_t>(s->pos + count));
    std::memcpy(s->bytes.data() + s->pos, buf, static_cast<std::size_t>(count));
    s->pos += count;
    return count;
}
sf_count_t sinkTell(void* self) { return static_cast<Sink*>(self)->pos; }

}  // namespace

// Built once on first call and shared by every caller. decodedRate equals rate in each entry
// listed here.
const std::vector<ToneFile>& toneFiles() {
    static const std::vector<ToneFile> files = {
        {"WAV 16-bit 44.1 kHz stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100, true},
        {"WAV 24-bit 48 kHz mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, 48000, true},
        {"WAV float 22.05 kHz stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 2, 22050, true},
        {"WAV 8-bit 8 kHz mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 8000, true},
        {"RF64 16-bit 44.1 kHz stereo", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 2, 44100, true},
        {"FLAC 16-bit 44.1 kHz stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100, true},
        {"FLAC 24-bit 96 kHz mono", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 1, 96000, true},
        {"Ogg Vorbis 44.1 kHz stereo", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100, false},
        {"Ogg Vorbis 32 kHz mono", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 1, 32000, false},
        {"Opus 48 kHz stereo", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 48000, false},
        {"Opus 48 kHz mono", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 48000, false},
    };
    return files;
}

std::vector<std::uint8_t> writeTone(const ToneFile& kind, double seconds, double amplitude) {
    Sink sink;
    SF_VIRTUAL_IO io{sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    SF_INFO info{};
    info.samplerate = kind.rate;
    info.channels = kind.channels;
    info.format = kind.format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) throw std::runtime_error(std::string("cannot write ") + kind.name);
    // Truncates: 0.5 s at 44100 Hz gives 22050 frames, and 0.00001 s at 8000 Hz gives 0.
    const auto frames = static_cast<std::size_t>(seconds * kind.rate);
    // Holds up to 1024 interleaved frames, channels samples each. Example: 48000 Hz mono for 0.5 s
    // is 24000 frames, written as 23 full blocks and one of 448.
    std::vector<float> block(1024 * static_cast<std::size_t>(kind.channels));
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::size_t>(1024, frames - done);
        for (std::size_t f = 0; f < n; ++f) {
            // Time comes from the absolute frame index, so the sine's phase runs on unbroken
            // across blocks.
            const double t = static_cast<double>(done + f) / kind.rate;
            const float v =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000 * t));
            // Interleaved layout: frame f's sample for channel c sits at f * channels + c, with
            // the same value in every channel.
            for (int c = 0; c < kind.channels; ++c) block[f * kind.channels + c] = v;
        }
        sf_writef_float(file, block.data(), static_cast<sf_count_t>(n));
        done += n;
    }
    // Closing lets libsndfile finish the file through the sink callbacks, so the bytes must be
    // taken only after it.
    sf_close(file);
    return sink.bytes;
}

}  // namespace audiolib_test
