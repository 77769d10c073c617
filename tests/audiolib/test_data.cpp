/*
 * Builds the inputs and measurements the audio tests share: fixture bytes read from disk, copies
 * of bytes set between inaccessible pages so stray reads fault, a decode-to-end loop, and a
 * single-frequency level meter. GuardedBytes owns its mapping and releases it in its destructor.
 */
#include "tests/audiolib/test_data.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace audiolib_test {

std::vector<std::uint8_t> loadFixture(const std::string& name) {
    const char* dir = std::getenv("SB_AUDIOLIB_FIXTURES");
    // Without SB_AUDIOLIB_FIXTURES the name is looked up relative to the working directory.
    std::string path = std::string(dir ? dir : ".") + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

GuardedBytes::GuardedBytes(std::span<const std::uint8_t> bytes, Side side) : size_(bytes.size()) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages and 5000 bytes, the body is 8192 + 4096 = 12288 and the whole mapping
    // 20480; only the body between the first and last page becomes accessible.
    const std::size_t body = (bytes.size() + page - 1) / page * page + page;
    mapSize_ = body + 2 * page;
    map_ = mmap(nullptr, mapSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* base = static_cast<std::uint8_t*>(map_) + page;
    if (mprotect(base, body, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect");
    auto* at = side == Side::End ? base + body - bytes.size() : base;
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    // After the copy the body is made read-only, so writes through data() fault too.
    mprotect(base, body, PROT_READ);
    data_ = at;
}

GuardedBytes::~GuardedBytes() { munmap(map_, mapSize_); }

std::vector<float> decodeAll(audiolib::Decoder& decoder, std::size_t maxFrames) {
    const std::size_t channels = static_cast<std::size_t>(decoder.channels());
    std::vector<float> out;
    std::vector<float> block(4096 * channels);
    std::size_t total = 0;
    while (total < maxFrames) {
        std::size_t n = decoder.read(block.data(), 4096);
        if (n == 0) break;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(n * channels));
        total += n;
    }
    return out;
}

double toneLevel(const std::vector<float>& samples, int channels, int channel, int rate, double hz,
                 double fromSeconds, double toSeconds) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::size_t from = static_cast<std::size_t>(fromSeconds * rate);
    std::size_t to = std::min(frames, static_cast<std::size_t>(toSeconds * rate));
    if (to <= from) return 0.0;
    // Goertzel recurrence over the chosen frames of one channel; the final power gives the squared
    // magnitude at hz, and 2·sqrt(power)/N turns it into amplitude, about 0.5 for a sine of
    // amplitude 0.5.
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        double s0 =
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] +
            coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

}  // namespace audiolib_test
