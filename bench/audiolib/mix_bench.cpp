// CPU to mix one playing stream, as a share of real time, side by side with `mpg123 -s`
// decoding the same file to /dev/null (the same decoder underneath). The library's part runs
// the mixer exactly as the output does, a period at a time, without a server, so the figure
// holds decoding, conversion, gain and clipping and nothing of the sound server: once at the
// clip's own rate and once at 48 kHz, the rate of most sinks, which adds the resampler.
// usage: audiolib_mix_bench <mp3> [runs]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audiolib/mixer.h"
#include "audiolib/mp3_decoder.h"
#include "audiolib/stream.h"
#include "bench/audiolib/mpg123_cpu.h"

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <mp3> [runs]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> clip{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    auto probe = audiolib::Mp3Decoder::open(clip.data(), clip.size());
    if (!probe) return 1;
    std::printf("mixing one %d Hz %d-channel stream, median of %d runs:\n", probe->rate(),
                probe->channels(), runs);
    for (int rate : {probe->rate(), 48000}) {
        const audiolib::OutputFormat out{rate, 2};
        const int period = rate / 100;
        std::vector<float> buffer(std::size_t(period) * out.channels);
        std::vector<double> library, mpg123;
        double audioSeconds = 0;
        for (int r = 0; r < runs; ++r) {
            auto mixer = audiolib::Mixer::create(out, period);
            std::shared_ptr<audiolib::Stream> stream =
                audiolib::Stream::create(audiolib::Mp3Decoder::open(clip.data(), clip.size()), out);
            mixer->setVolume(*stream, 0.8f);
            mixer->play(stream, true);
            double c0 = threadCpuSeconds();
            long periods = 0;
            // Until the stream has ended and left the mixer.
            while (stream->inMix || periods == 0) {
                mixer->render(buffer.data(), std::size_t(period));
                ++periods;
            }
            double cpu = threadCpuSeconds() - c0;
            audioSeconds = double(periods) * period / out.rate;
            library.push_back(cpu / audioSeconds);
            mpg123.push_back(mpg123CpuSeconds(file) / audioSeconds);
        }
        std::sort(library.begin(), library.end());
        std::sort(mpg123.begin(), mpg123.end());
        double lib = library[library.size() / 2], ref = mpg123[mpg123.size() / 2];
        std::printf("  into %d Hz stereo (%.1f s of audio)\n", rate, audioSeconds);
        std::printf(
            "    library mixer          %.3f %% of one core (%.2f ms per second of audio)\n",
            100 * lib, 1000 * lib);
        std::printf(
            "    mpg123 -s > /dev/null  %.3f %% of one core (%.2f ms per second of audio)\n",
            100 * ref, 1000 * ref);
        std::printf("    ratio library / mpg123 %.2f (goal <= 1.3)\n", lib / ref);
    }
    return 0;
}
