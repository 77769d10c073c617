// The measuring half of encoder_load.sh, which starts the servers, the loads and the two
// players (the program, or xbindkeys running paplay) and calls this once per turn.
//   encoder_load_probe turn <ref.f32> <results.tsv> <load> <side> <presses> <seed> [source]
//       Records the source (default test_sink_a.monitor, 48 kHz stereo float, 1 ms
//       fragments, each stamped on the steady clock when it arrives) while pressing F9 with
//       XTest: one warm-up press, then <presses> presses 250-350 ms apart, a third of them
//       with a Pause tap in between, 100-180 ms before the press (those start from silence;
//       the others cut off the clip before them). Then finds each press's clip in the
//       recording and appends one row per press to <results.tsv>: load, side, seed, press,
//       heard, from silence, key -> clip (ms), gaps, gap time (ms), start lost (ms).
//       <ref.f32>: the clip decoded and resampled to 48 kHz, raw stereo float.
//   encoder_load_probe report <results.tsv>
//       The table: per load and side, heard/total, key -> clip p50/p95/p99/max, clips with a
//       run of >= 1 ms of exact zeros inside, the time of those runs, and clips that lost
//       more than 1 ms of their start.
//   encoder_load_probe hold <MiB>
//       Allocates and touches that much memory, then sleeps until killed (a load).
//
// The clip is found in the recording by normalised correlation with 100 ms of the reference
// (see kQuietFrames). Presses and the clips found are paired in order, a clip within 1 s of
// its press (see analyse()). Key -> clip is the press to the clip's first sample that is not
// zero, or for a clip that lost its start, to the first after the clip it cut off. The time of
// a recorded sample is its fragment's arrival less the recorder's own delay: the sink's clock
// runs on the same monotonic clock, so each sample's time is the sample count over the rate
// plus the least delay seen within a second around it (a recorder held up by the load only
// adds to some fragments' delays, never takes away). Inside a heard clip, from its first
// sample to the next key event (the next press or Pause), every run of >= 48 frames of exact
// zeros on both channels counts as a gap, unless the clip is silent there itself (16-bit
// zero, at the same place in the clip, allowing for the gaps before it).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/audiolib/source_watch.h"

namespace {

constexpr int kRate = 48000;
constexpr double kNsPerFrame = 1e9 / kRate;
// The clip is found by 100 ms of it from 30 ms after its first sound: its first 30 ms are far
// quieter than the rest (按钮54: below -40 dBFS), so they tell little, and a start that lost
// them (written where the sink had already played) is still found. Anything louder than those
// 30 ms can be, where they should be, is the clip before it.
constexpr std::size_t kQuietFrames = kRate * 30 / 1000;
constexpr std::size_t kTemplateFrames = kRate / 10;
constexpr double kMatch = 0.8;  // normalised correlation that counts
constexpr std::uint64_t kHeardWithinNs = 1'000'000'000;
constexpr std::size_t kGapFrames = kRate / 1000;  // 1 ms

// ---- The recording -------------------------------------------------------------------------

struct Fragment {
    std::size_t endFrame;  // frames recorded up to and including this fragment
    std::uint64_t arrivedNs;
};

struct Recording {
    std::vector<float> samples;  // interleaved stereo
    std::vector<Fragment> fragments;
    std::vector<std::pair<std::size_t, std::size_t>> holes;  // [first, end) frames lost
    std::size_t frames() const { return samples.size() / 2; }
};

class Recorder {
  public:
    bool start(const std::string& source) {
        bool ok = bench::connectPulse("encoder load probe", loop_, context_);
        if (ok) {
            pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 2};
            stream_ = pa_stream_new(context_, "encoder load probe", &format, nullptr);
            pa_stream_set_read_callback(stream_, &Recorder::onRead, this);
            pa_buffer_attr attr{};
            attr.maxlength = std::uint32_t(-1);
            attr.fragsize = 2 * sizeof(float) * kRate / 1000;  // 1 ms
            ok = pa_stream_connect_record(stream_, source.c_str(), &attr,
                                          PA_STREAM_ADJUST_LATENCY) == 0;
        }
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }
    // Stops recording; the recording is whole from here on.
    Recording stop() {
        bench::closePulse(loop_, context_, stream_);
        loop_ = nullptr;
        return std::move(rec_);
    }
    ~Recorder() { bench::closePulse(loop_, context_, stream_); }

  private:
    static void onRead(pa_stream* s, std::size_t, void* self) {
        auto& rec = static_cast<Recorder*>(self)->rec_;
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
            if (bytes == 0) break;
            const std::uint64_t now = bench::steadyNs();
            const std::size_t first = rec.frames();
            const auto* x = static_cast<const float*>(data);
            if (x)
                rec.samples.insert(rec.samples.end(), x, x + bytes / sizeof(float));
            else
                rec.samples.resize(rec.samples.size() + bytes / sizeof(float), 0.0f);
            if (!x) rec.holes.emplace_back(first, rec.frames());
            rec.fragments.push_back({rec.frames(), now});
            pa_stream_drop(s);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    Recording rec_;
};

// Sample time on the steady clock: frames over the rate plus the least delay seen among the
// fragments that arrived within a second either side.
class Timeline {
  public:
    explicit Timeline(const std::vector<Fragment>& fragments) : fragments_(fragments) {
        std::vector<double> delay;
        for (const Fragment& f : fragments)
            delay.push_back(double(f.arrivedNs) - f.endFrame * kNsPerFrame);
        std::size_t lo = 0, hi = 0;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            while (fragments[i].arrivedNs - fragments[lo].arrivedNs > 1'000'000'000) ++lo;
            while (hi + 1 < fragments.size() &&
                   fragments[hi + 1].arrivedNs - fragments[i].arrivedNs <= 1'000'000'000)
                ++hi;
            least_.push_back(*std::min_element(delay.begin() + lo, delay.begin() + hi + 1));
        }
    }
    double timeOf(std::size_t frame) const {
        auto it = std::lower_bound(fragments_.begin(), fragments_.end(), frame + 1,
                                   [](const Fragment& f, std::size_t n) { return f.endFrame < n; });
        std::size_t k = std::min<std::size_t>(it - fragments_.begin(), fragments_.size() - 1);
        return least_[k] + frame * kNsPerFrame;
    }
    std::size_t frameAt(std::uint64_t ns) const {
        auto it =
            std::lower_bound(fragments_.begin(), fragments_.end(), ns,
                             [](const Fragment& f, std::uint64_t t) { return f.arrivedNs < t; });
        std::size_t k = std::min<std::size_t>(it - fragments_.begin(), fragments_.size() - 1);
        return std::size_t(std::max(0.0, (double(ns) - least_[k]) / kNsPerFrame));
    }

  private:
    const std::vector<Fragment>& fragments_;
    std::vector<double> least_;
};

// ---- The clip ----------------------------------------------------------------------------

struct Clip {
    std::vector<float> samples;  // interleaved stereo, 48 kHz
    std::size_t firstSound = 0;  // first frame that is not zero
    std::size_t lastSound = 0;
    float quietLevel = 0;        // twice its loudest sample in its first kQuietFrames
    std::vector<float> opening;  // mono, kTemplateFrames from firstSound + kQuietFrames
    std::vector<std::pair<std::size_t, std::size_t>> silent;  // its own quiet runs, from firstSound
};

bool quiet16(float l, float r) { return std::fabs(l) * 32768 < 1 && std::fabs(r) * 32768 < 1; }

bool loadClip(const std::string& path, Clip& clip) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    clip.samples.resize(bytes.size() / sizeof(float));
    std::memcpy(clip.samples.data(), bytes.data(), clip.samples.size() * sizeof(float));
    const std::size_t frames = clip.samples.size() / 2;
    auto frameQuiet = [&](std::size_t i) {
        return quiet16(clip.samples[2 * i], clip.samples[2 * i + 1]);
    };
    while (clip.firstSound < frames && frameQuiet(clip.firstSound)) ++clip.firstSound;
    clip.lastSound = frames;
    while (clip.lastSound > clip.firstSound && frameQuiet(clip.lastSound - 1)) --clip.lastSound;
    if (clip.lastSound - clip.firstSound < kQuietFrames + kTemplateFrames) return false;
    for (std::size_t i = 2 * clip.firstSound; i < 2 * (clip.firstSound + kQuietFrames); ++i)
        clip.quietLevel = std::max(clip.quietLevel, 2 * std::fabs(clip.samples[i]));
    for (std::size_t i = 0; i < kTemplateFrames; ++i) {
        const std::size_t f = clip.firstSound + kQuietFrames + i;
        clip.opening.push_back(clip.samples[2 * f] + clip.samples[2 * f + 1]);
    }
    for (std::size_t i = clip.firstSound; i < clip.lastSound;) {
        std::size_t j = i;
        while (j < clip.lastSound && frameQuiet(j)) ++j;
        if (j - i >= kGapFrames / 2)
            clip.silent.emplace_back(i - clip.firstSound, j - clip.firstSound);
        i = j + 1;
    }
    return true;
}

// ---- Finding the clip --------------------------------------------------------------------

void fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / double(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& x : a) x /= double(n);
}

// Wherever the clip is found, the frame where its first sound is or would have been (for a clip
// that lost its start, before the first of it that was played): the peaks of the normalised
// correlation with its opening that reach kMatch, each the highest within 20 ms either side.
std::vector<long> findClips(const Recording& rec, const Clip& clip) {
    const std::size_t n = rec.frames(), m = clip.opening.size();
    if (n < m) return {};
    std::size_t size = 1;
    while (size < n + m) size <<= 1;
    std::vector<std::complex<double>> x(size), t(size);
    for (std::size_t i = 0; i < n; ++i) x[i] = rec.samples[2 * i] + rec.samples[2 * i + 1];
    double norm = 0;
    for (std::size_t j = 0; j < m; ++j) {
        t[(size - j) % size] = clip.opening[j];  // reversed: a convolution is the correlation
        norm += double(clip.opening[j]) * clip.opening[j];
    }
    fft(x, false);
    fft(t, false);
    for (std::size_t i = 0; i < size; ++i) x[i] *= t[i];
    fft(x, true);
    std::vector<double> energy(n + 1, 0.0);  // running sum of squares
    for (std::size_t i = 0; i < n; ++i) {
        const double v = double(rec.samples[2 * i]) + rec.samples[2 * i + 1];
        energy[i + 1] = energy[i] + v * v;
    }
    std::vector<double> score(n - m + 1, 0.0);
    for (std::size_t k = 0; k + m <= n; ++k) {
        const double e = energy[k + m] - energy[k];
        if (e > 1e-9 * m) score[k] = x[k].real() / std::sqrt(e * norm);
    }
    const std::size_t near = kRate / 50;
    std::vector<long> found;
    for (std::size_t k = 0; k < score.size(); ++k) {
        if (score[k] < kMatch) continue;
        const std::size_t lo = k > near ? k - near : 0, hi = std::min(score.size(), k + near + 1);
        bool peak = true;
        for (std::size_t j = lo; j < hi && peak; ++j)
            peak = score[j] < score[k] || (score[j] == score[k] && j >= k);
        if (peak) found.push_back(long(k) - long(kQuietFrames));
    }
    return found;
}

// ---- One turn ------------------------------------------------------------------------------

struct KeyEvent {
    std::uint64_t ns;
    bool press;  // F9; otherwise the stop key
    bool fromSilence;
};

class Keys {
  public:
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return false;
        f9_ = XKeysymToKeycode(display_, XK_F9);
        pause_ = XKeysymToKeycode(display_, XK_Pause);
        return f9_ && pause_;
    }
    ~Keys() {
        if (display_) XCloseDisplay(display_);
    }
    // Down, held for `holdMs`, up; the time it went down.
    std::uint64_t tap(bool f9, int holdMs) {
        const KeyCode key = f9 ? f9_ : pause_;
        const std::uint64_t down = bench::steadyNs();
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XFlush(display_);
        return down;
    }

  private:
    Display* display_ = nullptr;
    KeyCode f9_ = 0, pause_ = 0;
};

void sleepUntilNs(std::uint64_t ns) {
    const std::uint64_t now = bench::steadyNs();
    if (ns > now) std::this_thread::sleep_for(std::chrono::nanoseconds(ns - now));
}

std::vector<KeyEvent> pressKeys(Keys& keys, int presses, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> spacingMs(250, 350), stopBeforeMs(100, 180), holdMs(20, 40);
    std::bernoulli_distribution stopFirst(1.0 / 3);
    std::vector<KeyEvent> events;
    // Warm-up: the first play after the player started is not what this measures.
    keys.tap(true, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint64_t next = keys.tap(false, 30) + 400'000'000ULL;
    bool silent = true;
    for (int i = 0; i < presses; ++i) {
        sleepUntilNs(next);
        const std::uint64_t pressed = keys.tap(true, holdMs(random));
        events.push_back({pressed, true, silent});
        next = pressed + spacingMs(random) * 1'000'000ULL;
        // Stopped where the next press would have come, so the clip before plays as long as
        // the others and the next one starts from silence.
        silent = i + 1 < presses && stopFirst(random);
        if (silent) {
            sleepUntilNs(next);
            const std::uint64_t stopped = keys.tap(false, holdMs(random));
            events.push_back({stopped, false, false});
            next = stopped + stopBeforeMs(random) * 1'000'000ULL;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    events.push_back({keys.tap(false, 30), false, false});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return events;
}

struct Outcome {
    bool heard = false;
    double latencyMs = 0;
    int gaps = 0;
    double gapMs = 0;
    double lostMs = 0;  // of the clip's start, not played (written where the sink had played)
};

bool inHole(const Recording& rec, std::size_t a, std::size_t b) {
    for (auto [h0, h1] : rec.holes)
        if (a < h1 && h0 < b) return true;
    return false;
}

// The first frame of a clip found at `start` that was heard after a press at frame `pressed`:
// its first sample that is not zero, or, when it lost its start, the first after the clip it
// cut off (after the last sample louder than its opening can be).
std::optional<std::size_t> heardFrom(const Recording& rec, const Clip& clip, long start,
                                     std::size_t pressed) {
    const long quietEnd = std::min(start + long(kQuietFrames), long(rec.frames()));
    std::size_t from = std::max<long>(long(pressed), start - long(kGapFrames));
    for (long f = long(pressed); f < quietEnd; ++f)
        if (std::fabs(rec.samples[2 * f]) > clip.quietLevel ||
            std::fabs(rec.samples[2 * f + 1]) > clip.quietLevel)
            from = std::max(from, std::size_t(f) + 1);
    const std::size_t end = std::min(rec.frames(), std::size_t(quietEnd) + kTemplateFrames);
    auto zero = [&](std::size_t f) {
        return rec.samples[2 * f] == 0.0f && rec.samples[2 * f + 1] == 0.0f;
    };
    for (std::size_t f = from; f < end; ++f) {
        if (zero(f)) continue;
        // The last quiet samples of the clip before, between the zeros of the switch, are not
        // its start: that is followed by no run of 16 zeros within 1 ms.
        std::size_t run = 0, g = f;
        for (; g < std::min(end, f + kGapFrames) && run < 16; ++g) run = zero(g) ? run + 1 : 0;
        if (run < 16) return f;
        f = g - 1;
    }
    return std::nullopt;
}

// The runs of exact zeros (both channels, >= 1 ms) in frames [from, to) of a clip found at
// `start`, leaving out those where the clip is quiet itself.
void findGaps(const Recording& rec, const Clip& clip, long start, std::size_t from, std::size_t to,
              Outcome& out) {
    to = std::min({to, rec.frames(), std::size_t(start + long(clip.lastSound - clip.firstSound))});
    std::size_t shift = 0;  // gap frames so far: the clip plays on that much later
    for (std::size_t i = from; i < to;) {
        std::size_t j = i;
        while (j < to && rec.samples[2 * j] == 0.0f && rec.samples[2 * j + 1] == 0.0f) ++j;
        if (j - i >= kGapFrames && !inHole(rec, i, j)) {
            const long at = long(i) - start - long(shift), margin = long(kGapFrames);
            bool own = false;
            for (auto [s0, s1] : clip.silent)
                own = own || (at < long(s1) + margin && long(s0) < at + long(j - i) + margin);
            if (!own) {
                ++out.gaps;
                out.gapMs += double(j - i) * 1000.0 / kRate;
                shift += j - i;
            }
        }
        i = j + 1;
    }
}

// Presses and the clips found, matched in order: as many as can be matched (a clip heard
// within 1 s of its press), and of those matchings the one with the least latency in all, so
// that a press that played nothing does not shift the clips of all that follow onto their
// predecessors.
std::vector<Outcome> analyse(const Recording& rec, const Clip& clip,
                             const std::vector<KeyEvent>& events) {
    const Timeline timeline(rec.fragments);
    const std::vector<long> clips = findClips(rec, clip);
    std::vector<std::size_t> presses;  // indices into events
    for (std::size_t e = 0; e < events.size(); ++e)
        if (events[e].press) presses.push_back(e);
    const std::size_t np = presses.size(), nc = clips.size();
    // heard[i][j]: the frame press i would have heard clip j from, if they can be a pair.
    std::vector<std::vector<std::optional<std::size_t>>> heard(
        np, std::vector<std::optional<std::size_t>>(nc));
    auto latencyNs = [&](std::size_t i, std::size_t f) {
        return timeline.timeOf(f) - double(events[presses[i]].ns);
    };
    for (std::size_t i = 0; i < np; ++i) {
        const std::size_t pressed = timeline.frameAt(events[presses[i]].ns);
        for (std::size_t j = 0; j < nc; ++j) {
            if (clips[j] + long(kQuietFrames) < long(pressed)) continue;
            heard[i][j] = heardFrom(rec, clip, clips[j], pressed);
            if (heard[i][j] && latencyNs(i, *heard[i][j]) > kHeardWithinNs) heard[i][j].reset();
        }
    }
    struct Best {
        int pairs = 0;
        double ns = 0;
        bool operator<(const Best& o) const {
            return pairs != o.pairs ? pairs < o.pairs : ns > o.ns;
        }
    };
    std::vector<std::vector<Best>> best(np + 1, std::vector<Best>(nc + 1));
    for (std::size_t i = 1; i <= np; ++i)
        for (std::size_t j = 1; j <= nc; ++j) {
            best[i][j] = std::max(best[i - 1][j], best[i][j - 1]);
            if (heard[i - 1][j - 1]) {
                Best paired{best[i - 1][j - 1].pairs + 1,
                            best[i - 1][j - 1].ns + latencyNs(i - 1, *heard[i - 1][j - 1])};
                best[i][j] = std::max(best[i][j], paired);
            }
        }
    std::vector<Outcome> outcomes(np);
    for (std::size_t i = np, j = nc; i > 0 && j > 0;) {
        if (best[i][j].pairs == best[i - 1][j].pairs && best[i][j].ns == best[i - 1][j].ns) {
            --i;
        } else if (best[i][j].pairs == best[i][j - 1].pairs && best[i][j].ns == best[i][j - 1].ns) {
            --j;
        } else {
            Outcome& out = outcomes[i - 1];
            const std::size_t from = *heard[i - 1][j - 1];
            out.heard = true;
            out.latencyMs = latencyNs(i - 1, from) / 1e6;
            out.lostMs = std::max(0.0, double(long(from) - clips[j - 1]) * 1000.0 / kRate);
            const std::size_t e = presses[i - 1];
            const std::uint64_t until = e + 1 < events.size() ? events[e + 1].ns : ~0ULL;
            findGaps(rec, clip, clips[j - 1], from, timeline.frameAt(until), out);
            --i, --j;
        }
    }
    return outcomes;
}

// With SB_BENCH_KEEP set to a folder: the turn's recording there as raw 48 kHz stereo float
// (<load>-<side>-<seed>.f32) and beside it the fragments ("f <end frame> <arrival ns>") and key
// events ("k <ns> <1: F9, 0: Pause>"), to look at by hand.
void keep(const Recording& rec, const std::vector<KeyEvent>& events, const std::string& name) {
    const char* dir = std::getenv("SB_BENCH_KEEP");
    if (!dir || !*dir) return;
    const std::string base = std::string(dir) + "/" + name;
    std::ofstream(base + ".f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(rec.samples.data()),
               std::streamsize(rec.samples.size() * sizeof(float)));
    std::ofstream times(base + ".txt");
    for (const Fragment& f : rec.fragments)
        times << "f " << f.endFrame << ' ' << f.arrivedNs << '\n';
    for (const KeyEvent& e : events) times << "k " << e.ns << ' ' << e.press << '\n';
}

int turn(int argc, char** argv) {
    if (argc < 8) return std::fprintf(stderr, "turn: too few arguments\n"), 2;
    Clip clip;
    if (!loadClip(argv[2], clip)) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
    const std::string load = argv[4], side = argv[5];
    const int presses = std::atoi(argv[6]);
    const unsigned seed = unsigned(std::atoi(argv[7]));
    Keys keys;
    if (!keys.open()) return std::fprintf(stderr, "encoder_load_probe: needs DISPLAY\n"), 1;
    Recorder recorder;
    if (!recorder.start(argc > 8 ? argv[8] : "test_sink_a.monitor"))
        return std::fprintf(stderr, "encoder_load_probe: cannot record the monitor\n"), 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<KeyEvent> events = pressKeys(keys, presses, seed);
    const Recording rec = recorder.stop();
    if (rec.fragments.empty()) return std::fprintf(stderr, "encoder_load_probe: no recording\n"), 1;
    const double recordedS = double(rec.frames()) / kRate;
    const double elapsedS =
        double(rec.fragments.back().arrivedNs - rec.fragments.front().arrivedNs) / 1e9;
    if (std::fabs(recordedS - elapsedS) > 0.05 || !rec.holes.empty())
        std::fprintf(stderr, "encoder_load_probe: %.3f s recorded in %.3f s, %zu holes\n",
                     recordedS, elapsedS, rec.holes.size());
    keep(rec, events, load + "-" + side + "-" + std::to_string(seed));
    const std::vector<Outcome> outcomes = analyse(rec, clip, events);
    std::ofstream out(argv[3], std::ios::app);
    std::size_t p = 0;
    for (const KeyEvent& e : events) {
        if (!e.press) continue;
        const Outcome& o = outcomes[p];
        out << load << '\t' << side << '\t' << seed << '\t' << ++p << '\t' << o.heard << '\t'
            << e.fromSilence << '\t' << o.latencyMs << '\t' << o.gaps << '\t' << o.gapMs << '\t'
            << o.lostMs << '\n';
    }
    return 0;
}

// ---- The table ----------------------------------------------------------------------------

struct Group {
    int total = 0, heard = 0, clipsWithGaps = 0, startsLost = 0;
    double gapMs = 0;
    std::vector<double> latencies;
};

int report(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> order;
    std::map<std::string, Group> groups;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string load, side;
        int seed, press, heard, silent, gaps;
        double latency, gapMs, lostMs;
        if (!(row >> load >> side >> seed >> press >> heard >> silent >> latency >> gaps >> gapMs >>
              lostMs))
            continue;
        const std::string key = load + '\t' + side;
        if (!groups.count(key)) order.push_back(key);
        Group& g = groups[key];
        ++g.total;
        if (!heard) continue;
        ++g.heard;
        g.latencies.push_back(latency);
        g.clipsWithGaps += gaps > 0;
        g.gapMs += gapMs;
        g.startsLost += lostMs > 1.0;
    }
    std::printf("%-14s %-5s %9s  %-31s %10s %9s %10s\n", "", "", "", "key -> clip (ms)", "clips",
                "gap time", "start");
    std::printf("%-14s %-5s %9s  %7s %7s %7s %7s %10s %9s %10s\n", "load", "side", "heard", "p50",
                "p95", "p99", "max", "with gaps", "(ms)", "lost");
    for (const std::string& key : order) {
        Group& g = groups[key];
        std::sort(g.latencies.begin(), g.latencies.end());
        auto at = [&](double q) {
            return g.latencies.empty()
                       ? NAN
                       : g.latencies[std::min(g.latencies.size() - 1,
                                              std::size_t(q * double(g.latencies.size())))];
        };
        const std::string load = key.substr(0, key.find('\t')),
                          side = key.substr(key.find('\t') + 1);
        char heard[32];
        std::snprintf(heard, sizeof heard, "%d/%d", g.heard, g.total);
        std::printf("%-14s %-5s %9s  %7.1f %7.1f %7.1f %7.1f %10d %9.1f %10d\n", load.c_str(),
                    side.c_str(), heard, at(0.5), at(0.95), at(0.99),
                    g.latencies.empty() ? NAN : g.latencies.back(), g.clipsWithGaps, g.gapMs,
                    g.startsLost);
    }
    std::printf(
        "start lost: clips of which more than 1 ms of the start was not played (written "
        "where the sink had already played)\n");
    return 0;
}

int hold(long mib) {
    const std::size_t bytes = std::size_t(mib) << 20;
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) return 1;
    const long page = sysconf(_SC_PAGESIZE);
    for (std::size_t i = 0; i < bytes; i += std::size_t(page)) block[i] = char(i);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "turn") return turn(argc, argv);
    if (mode == "report" && argc > 2) return report(argv[2]);
    if (mode == "hold" && argc > 2) return hold(std::atol(argv[2]));
    std::fprintf(stderr,
                 "usage: encoder_load_probe turn <ref.f32> <results.tsv> <load> <side> <presses> "
                 "<seed> [source]\n"
                 "       encoder_load_probe report <results.tsv>\n"
                 "       encoder_load_probe hold <MiB>\n");
    return 2;
}
