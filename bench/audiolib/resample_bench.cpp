// Rate conversion for the library's streams: libsoxr and libsamplerate at their quality
// settings, side by side. For each: CPU per second of audio for the conversions the clips
// need (44.1 kHz and 22.05 kHz stereo to 48 kHz), and quality as the level of everything that
// is not the converted sine (THD+N, in dB below the sine) and the sine's own gain, for sines
// low, mid and high in the band.
//   audiolib_resample_bench              the table
//   audiolib_resample_bench analyse <raw float32 stereo file> <rate> <hz>
//                                        the same quality figures for a recording (used by
//                                        run_benchmarks.sh on what the sound server made of a
//                                        44.1 kHz sine played into a 48 kHz sink)
#include <samplerate.h>
#include <soxr.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kOut = 48000;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::vector<float> sine(int rate, double hz, double seconds, double amplitude) {
    std::size_t frames = std::size_t(rate * seconds);
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

struct Quality {
    double thdN = 0;  // dB, residual against the sine
    double gain = 0;  // dB, fitted sine against the input's amplitude
};

// Fits a*sin + b*cos of `hz` to the left channel (the middle of it, away from the ends) and
// measures what is left over.
Quality analyse(const std::vector<float>& x, int rate, double hz, double amplitude) {
    std::size_t frames = x.size() / 2;
    std::size_t from = frames / 10, to = frames - frames / 10;
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (std::size_t i = from; i < to; ++i) {
        double w = 2 * M_PI * hz * double(i) / rate;
        double s = std::sin(w), c = std::cos(w), v = x[2 * i];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += v * s;
        xc += v * c;
    }
    double det = ss * cc - sc * sc;
    double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, residual = 0;
    for (std::size_t i = from; i < to; ++i) {
        double w = 2 * M_PI * hz * double(i) / rate;
        double fit = a * std::sin(w) + b * std::cos(w);
        signal += fit * fit;
        residual += (x[2 * i] - fit) * (x[2 * i] - fit);
    }
    Quality q;
    q.thdN = 10 * std::log10(residual / signal);
    q.gain = 20 * std::log10(std::hypot(a, b) / amplitude);
    return q;
}

// keep: return the output; otherwise it is written over in one small buffer (as a stream's
// output goes into the mix), so the timing holds the conversion and not the page faults of
// a large result.
using Converter = std::function<std::vector<float>(const std::vector<float>&, int from, bool keep)>;

// Converts in blocks of one MP3 frame, as a stream does while playing.
std::vector<float> viaSoxr(const std::vector<float>& in, int from, bool keep,
                           unsigned long recipe) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t s = soxr_create(from, kOut, 2, nullptr, &io, &quality, &runtime);
    const std::size_t block = 1152;
    std::vector<float> out(keep ? std::size_t(double(in.size()) * kOut / from) + 8192 : 4 * block);
    std::size_t frames = in.size() / 2, done = 0, made = 0;
    while (true) {
        std::size_t n = std::min(block, frames - done), used = 0, odone = 0;
        std::size_t at = keep ? made : 0;
        soxr_process(s, n ? in.data() + 2 * done : nullptr, n, &used, out.data() + 2 * at,
                     std::min(out.size() / 2 - at, 2 * block), &odone);
        done += used;
        made += odone;
        if (n == 0 && odone == 0) break;
    }
    soxr_delete(s);
    out.resize(keep ? 2 * made : 0);
    return out;
}

std::vector<float> viaSamplerate(const std::vector<float>& in, int from, bool keep, int converter) {
    int error = 0;
    SRC_STATE* s = src_new(converter, 2, &error);
    const std::size_t block = 1152;
    std::vector<float> out(keep ? std::size_t(double(in.size()) * kOut / from) + 8192 : 4 * block);
    std::size_t frames = in.size() / 2, done = 0, made = 0;
    SRC_DATA d{};
    d.src_ratio = double(kOut) / from;
    while (true) {
        std::size_t n = std::min(block, frames - done);
        std::size_t at = keep ? made : 0;
        d.data_in = in.data() + 2 * done;
        d.input_frames = long(n);
        d.data_out = out.data() + 2 * at;
        d.output_frames = long(std::min(out.size() / 2 - at, 2 * block));
        d.end_of_input = n == 0;
        src_process(s, &d);
        done += std::size_t(d.input_frames_used);
        made += std::size_t(d.output_frames_gen);
        if (n == 0 && d.output_frames_gen == 0) break;
    }
    src_delete(s);
    out.resize(keep ? 2 * made : 0);
    return out;
}

int analyseFile(const char* path, int rate, double hz) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    // The recording holds silence around the sine: keep the loud part.
    std::size_t first = 0, last = x.size() / 2;
    while (first < last && std::fabs(x[2 * first]) < 0.05f) ++first;
    while (last > first && std::fabs(x[2 * (last - 1)]) < 0.05f) --last;
    std::vector<float> loud(x.begin() + long(2 * first), x.begin() + long(2 * last));
    if (loud.size() < std::size_t(rate)) {
        std::fprintf(stderr, "no sine found in %s\n", path);
        return 1;
    }
    Quality q = analyse(loud, rate, hz, 0.5);
    std::printf("%7.1f dB THD+N, gain %+6.2f dB", q.thdN, q.gain);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "analyse")
        return analyseFile(argv[2], std::atoi(argv[3]), std::atof(argv[4]));

    struct Method {
        const char* name;
        Converter convert;
    };
    const std::vector<Method> methods = {
        {"soxr QQ (cubic)", [](auto& in, int f, bool k) { return viaSoxr(in, f, k, SOXR_QQ); }},
        {"soxr LQ", [](auto& in, int f, bool k) { return viaSoxr(in, f, k, SOXR_LQ); }},
        {"soxr MQ", [](auto& in, int f, bool k) { return viaSoxr(in, f, k, SOXR_MQ); }},
        {"soxr HQ", [](auto& in, int f, bool k) { return viaSoxr(in, f, k, SOXR_HQ); }},
        {"soxr VHQ", [](auto& in, int f, bool k) { return viaSoxr(in, f, k, SOXR_VHQ); }},
        {"samplerate linear",
         [](auto& in, int f, bool k) { return viaSamplerate(in, f, k, SRC_LINEAR); }},
        {"samplerate sinc fastest",
         [](auto& in, int f, bool k) { return viaSamplerate(in, f, k, SRC_SINC_FASTEST); }},
        {"samplerate sinc medium",
         [](auto& in, int f, bool k) { return viaSamplerate(in, f, k, SRC_SINC_MEDIUM_QUALITY); }},
        {"samplerate sinc best",
         [](auto& in, int f, bool k) { return viaSamplerate(in, f, k, SRC_SINC_BEST_QUALITY); }},
    };
    const double seconds = 30;
    const auto tone44 = sine(44100, 997, seconds, 0.5);
    const auto tone22 = sine(22050, 997, seconds, 0.5);
    std::printf("%-24s %10s %10s | THD+N dB (gain dB), 44.1 kHz -> 48 kHz, sine at\n", "",
                "CPU 44.1k", "CPU 22.05k");
    std::printf("%-24s %10s %10s | %16s %16s %16s\n", "method", "ms per s", "ms per s", "1 kHz",
                "10 kHz", "18 kHz");
    for (const Method& m : methods) {
        double c0 = threadCpuSeconds();
        m.convert(tone44, 44100, false);
        double c1 = threadCpuSeconds();
        m.convert(tone22, 22050, false);
        double c2 = threadCpuSeconds();
        std::printf("%-24s %10.2f %10.2f |", m.name, 1000 * (c1 - c0) / seconds,
                    1000 * (c2 - c1) / seconds);
        for (double hz : {1000.0, 10000.0, 18000.0}) {
            Quality q = analyse(m.convert(sine(44100, hz, 3, 0.5), 44100, true), kOut, hz, 0.5);
            std::printf("  %6.1f (%+5.2f)", q.thdN, q.gain);
        }
        std::printf("\n");
    }
    return 0;
}
