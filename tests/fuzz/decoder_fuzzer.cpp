// Any bytes as a clip in memory, through the audio library's decoding layer the way a stream
// uses it: open, decode to the end, rewind, decode again, free. Nothing may read outside the
// bytes, the format must be one a stream can play, and every play after a rewind must give
// the same sound.
//
// A rewind is a fresh open of the same bytes, so every pass must give as many frames as the
// first. Only the number of frames is compared with the first pass: on some damaged streams
// libmpg123 (1.31) decodes the first frames of a pass from bit-reservoir memory it has not yet
// filled, so that pass depends on what the heap held before (ASan's malloc fill shows it as
// loud garbage; regressions/decoder/damaged_stream_first_pass_reads_unfilled_reservoir). The
// passes after it are compared sample for sample.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audiolib/mp3_decoder.h"

namespace {

void fail(const char* what) {
    fprintf(stderr, "decoder fuzzer: %s\n", what);
    abort();
}

// The blocks a stream asks for vary; so do they here, from the input's first byte.
std::vector<float> decodeAll(audiolib::Mp3Decoder& decoder, size_t block) {
    const size_t channels = size_t(decoder.channels());
    std::vector<float> samples;
    std::vector<float> buffer(block * channels);
    for (;;) {
        const size_t frames = decoder.read(buffer.data(), block);
        if (frames > block) fail("more frames than asked for");
        if (frames == 0) break;
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + long(frames * channels));
    }
    // At the end it stays at the end.
    if (decoder.read(buffer.data(), block) != 0) fail("frames after the end");
    return samples;
}

// The same sound: as many frames, each sample the same but for rounding. The decoder's
// synthesis filter keeps its ring position across a rewind, so sums can round differently
// (seen: 2^-24 on 11025 Hz clips). Damaged streams decode to samples far beyond full scale
// (seen: 56037), and the rounding grows with them, so the bound follows the loudest sample.
// Anything audible is a fault.
bool sameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    float peak = 1.0f;
    for (float v : a)
        if (std::isfinite(v)) peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        } else if (std::fabs(a[i] - b[i]) > 1e-5f * peak) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes on the heap, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    auto decoder = audiolib::Mp3Decoder::open(bytes.data(), bytes.size());
    if (!decoder) return 0;
    if (decoder->rate() <= 0 || decoder->rate() > 48000) fail("no playable rate");
    if (decoder->channels() != 1 && decoder->channels() != 2) fail("no playable channel count");
    decoder->lengthFrames();

    const size_t block = size > 0 ? 1 + data[0] % 4 * 1024 + data[0] / 4 : 1024;
    const std::vector<float> first = decodeAll(*decoder, block);
    if (!decoder->rewind()) fail("rewind failed");
    const std::vector<float> second = decodeAll(*decoder, block);
    if (second.size() != first.size()) fail("a second pass gave another length");
    if (!decoder->rewind()) fail("rewind failed");
    const std::vector<float> third = decodeAll(*decoder, block);
    if (!sameSamples(second, third)) {
        size_t at = 0;
        float most = 0;
        for (size_t i = 0; i < second.size() && i < third.size(); ++i)
            if (!(std::fabs(second[i] - third[i]) <= most))
                most = std::fabs(second[i] - third[at = i]);
        fprintf(stderr, "  %zu and %zu samples; largest difference at %zu: %g, then %g\n",
                second.size(), third.size(), at, at < second.size() ? second[at] : 0.0,
                at < third.size() ? third[at] : 0.0);
        fail("a replay gave other samples");
    }
    return 0;
}
