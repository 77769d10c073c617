// Any bytes as a user's sound in memory, through the audio library's decoding the way a stream
// uses it: told apart by content, opened, decoded to the end, rewound, decoded again. Nothing
// may read outside the bytes, the format must be one a stream can play, and a pass after a
// rewind must give the first pass's samples (a rewind is a fresh open of the same bytes).
// MPEG audio has a harness of its own (decoder_fuzzer.cpp); here the bytes reach libsndfile
// (WAV, RF64, FLAC, Ogg Vorbis and Opus) through the library's virtual I/O.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audiolib/decoder.h"

namespace {

// Damaged headers may claim hours; a pass stops here (no fault in itself).
constexpr size_t kMostFrames = 4'000'000;

void fail(const char* what) {
    fprintf(stderr, "sound fuzzer: %s\n", what);
    abort();
}

std::vector<float> decodeAll(audiolib::Decoder& decoder, size_t block) {
    const size_t channels = size_t(decoder.channels());
    std::vector<float> samples;
    std::vector<float> buffer(block * channels);
    size_t total = 0;
    while (total < kMostFrames) {
        const size_t frames = decoder.read(buffer.data(), block);
        if (frames > block) fail("more frames than asked for");
        if (frames == 0) {
            // At the end it stays at the end.
            if (decoder.read(buffer.data(), block) != 0) fail("frames after the end");
            break;
        }
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + long(frames * channels));
        total += frames;
    }
    return samples;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        if (!std::isnan(a[i]) && a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes on the heap, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    // The kind is told from the bytes themselves; MPEG audio is the other harness's.
    if (audiolib::sniffSound(bytes.data(), bytes.size()) == audiolib::SoundKind::Mpeg) return 0;
    auto decoder = audiolib::openDecoder(bytes.data(), bytes.size());
    if (!decoder) return 0;
    if (decoder->rate() <= 0 || decoder->rate() > 768000) fail("no playable rate");
    if (decoder->channels() != 1 && decoder->channels() != 2) fail("no playable channel count");
    decoder->lengthFrames();

    const size_t block = size > 8 ? 1 + data[size - 1] % 4 * 1024 + data[size - 1] / 4 : 1024;
    const std::vector<float> first = decodeAll(*decoder, block);
    if (!decoder->rewind()) fail("rewind failed");
    const std::vector<float> second = decodeAll(*decoder, block);
    if (!sameSamples(first, second)) {
        fprintf(stderr, "  %zu and %zu samples\n", first.size(), second.size());
        fail("a replay gave other samples");
    }
    return 0;
}
