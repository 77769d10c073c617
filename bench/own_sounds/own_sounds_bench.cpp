// Own sounds, measured beside references:
//   import <file> [runs] [reference LUFS]
//                               the import of a sound (read, decode to the end with the length
//                               check, loudness and true peak, the copy) against
//                               `ffmpeg -i file -af ebur128 -f null -` on the same file
//   play <sink name as listed> <plays> <file>...
//                               the clip player's play sequence for a sound file (its bytes
//                               mapped, a stream made from them, its gain, the play) to its
//                               first block written to the server, beside a built-in clip
//   memory <file> <count>       resident memory of this process after importing <count>
//                               copies of a sound (each a different file: a byte changed at its
//                               end)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/loudness_reference.h"
#include "audio/mapped_file.h"
#include "audio/own_sounds.h"
#include "audiolib/internal_api.h"
#include "bass.h"
#include "bench/audiolib/source_watch.h"
#include "resources/store.h"

namespace {

// Seconds on the steady clock from an arbitrary start; only differences between two calls mean
// anything.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Scans /proc/self/status for the line that begins with `field` (such as "VmRSS:") and parses the
// number after it, which atol reads past the leading spaces and stops before " kB"; -1 when no
// line matches.
long residentKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

std::string tempFolder() {
    // mkdtemp fills the X's in place, so the returned pattern is the new directory's path.
    char pattern[] = "/tmp/sb-own-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

// Times `runs` imports of the same file against two ffmpeg passes over it, and prints the fastest
// of each; the measure printed is the last run's. Returns 1 as soon as the import refuses the file
// or either ffmpeg call exits non-zero.
int importBench(const std::string& file, int runs, double reference) {
    const std::string folder = tempFolder();
    std::vector<double> ours, ffmpeg, ffmpegPeak;
    audio::ImportResult result;
    for (int i = 0; i < runs; ++i) {
        // Each run starts without the copy the previous run left in the folder.
        std::filesystem::remove_all(folder);
        double t0 = nowSeconds();
        result = audio::importSound(file, folder, reference);
        ours.push_back(nowSeconds() - t0);
        if (result.refusal != audio::ImportRefusal::None) {
            std::fprintf(stderr, "refused: %s\n",
                         audio::refusalMessage(result.refusal, file).c_str());
            return 1;
        }
        t0 = nowSeconds();
        // Single quotes let a path with spaces reach ffmpeg as one argument through the shell.
        const std::string quoted = "'" + file + "'";
        if (std::system(
                ("ffmpeg -nostdin -v quiet -i " + quoted + " -af ebur128 -f null - 2>/dev/null")
                    .c_str()) != 0)
            return 1;
        ffmpeg.push_back(nowSeconds() - t0);
        t0 = nowSeconds();
        if (std::system(("ffmpeg -nostdin -v quiet -i " + quoted +
                         " -af ebur128=peak=true -f null - 2>/dev/null")
                            .c_str()) != 0)
            return 1;
        ffmpegPeak.push_back(nowSeconds() - t0);
    }
    std::filesystem::remove_all(folder);
    // The smallest time over the runs, e.g. 0.41, 0.38 and 0.40 s give 0.38 s.
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    std::printf(
        "import of %s (%.0f s of sound, %.1f LUFS, sample peak %.1f dBFS, true peak %s "
        "%.1f dBTP, gain %+.2f dB)\n",
        file.c_str(), result.measure.seconds(), result.measure.loudness, result.measure.samplePeak,
        result.measure.truePeakMeasured ? "measured" : "at most", result.measure.truePeak,
        result.sound.gainDb);
    std::printf("  best of %d runs:\n", runs);
    std::printf("  import (decode + loudness + peak + copy)      %8.3f s\n", best(ours));
    std::printf("  ffmpeg -af ebur128 (loudness only)            %8.3f s\n", best(ffmpeg));
    std::printf("  ffmpeg -af ebur128=peak=true                  %8.3f s\n", best(ffmpegPeak));
    // Below 1.0 the whole import is faster than ffmpeg's loudness pass alone.
    std::printf("  ratio import / ffmpeg ebur128                 %8.2f (goal <= 1.0)\n",
                best(ours) / best(ffmpeg));
    std::printf("  ratio import / ffmpeg ebur128=peak=true       %8.2f\n",
                best(ours) / best(ffmpegPeak));
    return 0;
}

// Written by the first-sample hook and read by the waiting loop; 0 in g_firstNs means no sample
// has been seen for the watched stream yet.
std::atomic<std::uint64_t> g_firstNs{0};
std::atomic<std::uint32_t> g_watched{0};
// Ignores every handle but the one being measured, so a callback for an earlier stream cannot end
// the wait.
void onFirstSample(std::uint32_t handle, std::uint64_t ns) {
    if (handle == g_watched.load()) g_firstNs.store(ns);
}

// Picks the output whose listed name matches exactly among device numbers 1 to 128 (the last match
// wins), then measures each source `plays` times from the start of the play sequence to its first
// block.
int playBench(const char* deviceName, int plays, const std::vector<std::string>& files) {
    int device = -1;
    BASS_DEVICEINFO info{};
    for (DWORD i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, deviceName) == 0)
            device = int(i);
    if (device < 0 || !BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open device \"%s\"\n", deviceName);
        return 1;
    }
    audiolib_internal_set_first_sample_hook(&onFirstSample);
    struct Source {
        std::string name;
        std::string path;  // empty: the built-in clip
    };
    // The built-in clip comes first, marked by its empty path; each file given follows it.
    std::vector<Source> sources{{"built-in clip (按钮39, MP3 from memory)", {}}};
    for (const auto& f : files) sources.push_back({f, f});
    std::printf("play sequence -> first block written to the server, %d plays each:\n", plays);
    HSTREAM current = 0;
    for (const Source& source : sources) {
        std::vector<double> ms;
        int missed = 0;
        for (int i = 0; i < plays; ++i) {
            // Stops and frees the stream kept from the previous play; on the first pass `current`
            // is still 0.
            BASS_ChannelStop(current);
            BASS_StreamFree(current);
            // 20 to 39 ms between plays, so the starts fall at differing moments of the output's
            // cycle.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + i % 20));
            // Cleared before t0 so a stale time cannot be taken for this play.
            g_firstNs.store(0);
            const std::uint64_t t0 = bench::steadyNs();
            // As ClipPlayer::playClip / playFile do it.
            std::shared_ptr<audio::MappedFile> mapped;
            if (source.path.empty()) {
                const auto bytes = resources::ClipBlock(39).content();
                // The built-in clip's stream is left playing after the measurement and freed at
                // the top of the next pass.
                current = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
            } else {
                mapped = audio::MappedFile::open(source.path, audio::kMaxOwnSoundBytes);
                current =
                    BASS_StreamCreateFile(1, mapped->bytes().data(), 0, mapped->bytes().size(), 0);
                BASS_ChannelSetAttribute(current, BASS_ATTRIB_GAIN, 0.8f);
            }
            // Set only once the handle exists; until then the hook drops every call.
            g_watched.store(current);
            BASS_ChannelPlay(current, 1);
            BASS_ChannelSetAttribute(current, BASS_ATTRIB_VOL, 1.0f);
            // Two seconds (2e9 ns) without a first block count as a miss; the stream is then freed
            // on the next pass.
            const std::uint64_t deadline = t0 + 2'000'000'000;
            while (g_firstNs.load() == 0 && bench::steadyNs() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (g_firstNs.load() == 0) {
                ++missed;
                continue;
            }
            // Nanoseconds to milliseconds, e.g. 3 250 000 ns gives 3.25 ms.
            ms.push_back(double(g_firstNs.load() - t0) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The stream keeps the mapping's bytes in use until it is freed.
            if (mapped) {
                BASS_ChannelStop(current);
                BASS_StreamFree(current);
                current = 0;
            }
        }
        bench::printPercentiles(source.name.c_str(), ms, missed);
    }
    std::printf("  goal: an own sound's p99 within 1 ms of the built-in clip's\n");
    audiolib_internal_set_first_sample_hook(nullptr);
    // Frees the last stream, whichever source it came from.
    BASS_StreamFree(current);
    BASS_Free();
    return 0;
}

// Imports `count` altered copies of one file and reports resident memory before, after and at its
// peak, with the mean import time.
int memoryBench(const std::string& file, int count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string sources = tempFolder(), folder = tempFolder();
    const long before = residentKiB("VmRSS:");
    double seconds = 0;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        // Another file each time: the sound with a different tag at its end.
        std::string copy = bytes;
        // XOR with i & 0x7f and the appended index make each copy's bytes unique: i = 0 leaves the
        // last byte as it is but adds "0", i = 3 flips its two low bits and adds "3".
        copy.back() = static_cast<char>(copy.back() ^ (i & 0x7f));
        copy += std::to_string(i);
        const std::string path = sources + "/sound" + std::to_string(i) + ".opus";
        std::ofstream(path, std::ios::binary) << copy;
        const double t0 = nowSeconds();
        // The comparison adds 1 for each accepted import.
        accepted += audio::importSound(path, folder, audio::kBuiltInLoudness).refusal ==
                    audio::ImportRefusal::None;
        seconds += nowSeconds() - t0;
        // The source copy is removed at once, so the source folder never holds more than one copy.
        std::filesystem::remove(path);
    }
    const long after = residentKiB("VmRSS:");
    // VmHWM is the highest resident size over the whole process life, including before the loop.
    const long peak = residentKiB("VmHWM:");
    std::printf("resident memory importing %d sounds like %s (%zu KiB each):\n", count,
                file.c_str(), bytes.size() / 1024);
    std::printf("  accepted %d, %.2f s per import\n", accepted, seconds / count);
    std::printf("  before %ld KiB, after %ld KiB (+%ld KiB), peak %ld KiB\n", before, after,
                after - before, peak);
    std::filesystem::remove_all(sources);
    std::filesystem::remove_all(folder);
    // Fails unless every copy was accepted.
    return accepted == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // An empty mode matches none of the cases and falls through to the usage message, which
    // returns 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "import" && argc >= 3)
        return importBench(argv[2], argc > 3 ? std::atoi(argv[3]) : 3,
                           argc > 4 ? std::atof(argv[4]) : audio::kBuiltInLoudness);
    // Every argument after the play count is taken as a sound file.
    if (mode == "play" && argc >= 5)
        return playBench(argv[2], std::atoi(argv[3]), {argv + 4, argv + argc});
    if (mode == "memory" && argc >= 4) return memoryBench(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: %s import <file> [runs] | play <sink name as listed> <plays> <file>... | "
                 "memory <file> <count>\n",
                 argv[0]);
    return 2;
}
