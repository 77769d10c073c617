// Stream creation plus its first decoded block (one device period), per kind of clip.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audiolib/library.h"
#include "audiolib/mp3_decoder.h"
#include "audiolib/stream.h"

namespace {

// Reads the whole fixture as raw bytes, once per benchmark and outside the timed loop; a file that
// cannot be opened gives an empty vector.
std::vector<std::uint8_t> load(const std::string& name) {
    std::ifstream in(std::string(SB_AUDIOLIB_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 512 frames: the device period at 44.1 kHz.
constexpr std::size_t kPeriod = 512;

void createAndFirstBlock(benchmark::State& state, const char* file) {
    auto bytes = load(file);
    // Room for one period of interleaved stereo: 512 frames × 2 channels = 1024 floats.
    std::vector<float> out(kPeriod * 2);
    for (auto _ : state) {
        // A fresh decoder on every iteration, so each pass includes parsing the headers, not just
        // decoding.
        auto decoder = audiolib::Mp3Decoder::open(bytes.data(), bytes.size());
        if (!decoder) {
            // SkipWithError does not end the loop by itself; the break stops further iterations.
            state.SkipWithError("not decodable");
            break;
        }
        // The stream takes ownership of the decoder and is destroyed at the end of each iteration,
        // so tearing it down is timed too.
        auto stream = audiolib::Stream::create(std::move(decoder), {44100, 2});
        // Keeps the pulled block's result alive so the decode cannot be optimised away.
        benchmark::DoNotOptimize(stream->pull(out.data(), kPeriod));
    }
}

// The same through the exported path (handle table and locks included), without the block.
void apiCreateAndFree(benchmark::State& state, const char* file) {
    auto bytes = load(file);
    auto& lib = audiolib::Library::instance();
    int error = 0;
    // Set up once before the loop, so only creating and freeing the handle is timed.
    lib.init(0, 44100, error);
    for (auto _ : state) {
        HSTREAM h = lib.createStream(bytes.data(), 0, bytes.size(), error);
        benchmark::DoNotOptimize(h);
        lib.freeStream(h, error);
    }
    // Pairs with the init above, once the timed loop has ended.
    lib.free(error);
}

}  // namespace

// Each line registers one clip: the second name becomes the benchmark's suffix, the string is
// passed as `file`, and times are reported in microseconds.
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_44k_joint_192, "m1_44k_joint_192.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_44k_stereo_320, "m1_44k_stereo_320.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_vbr_xing, "m1_44k_vbr_xing.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_id3v24_info_id3v1, "id3v24_info_id3v1.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_id3v23_zeros417, "id3v23_zeros417_id3v1.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_zeros626, "zeros626_m1.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg1_truncated, "truncated_m1.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg2_22k_mono_80, "m2_22k_mono_80.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg2_16k_mono_32, "m2_16k_mono_32.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg2_24k_stereo_64, "m2_24k_stereo_64.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg25_11k_mono_24, "m25_11k_mono_24.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(createAndFirstBlock, mpeg25_vbr_id3v23_xing, "id3v23_xing_id3v1.mp3")
    ->Unit(benchmark::kMicrosecond);
// These two fixtures are also timed directly above, so the two rows can be compared.
BENCHMARK_CAPTURE(apiCreateAndFree, mpeg1_id3v23_zeros417, "id3v23_zeros417_id3v1.mp3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(apiCreateAndFree, mpeg25_vbr_id3v23_xing, "id3v23_xing_id3v1.mp3")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
