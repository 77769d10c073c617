// Build-time tool: measures the built-in clips as an imported sound is measured and writes the
// median loudness into a header (audio/loudness_reference.h). The clips are fixed at build time,
// so the program carries one number instead of decoding ninety clips at its first import.
//   sb_loudness_reference <header to write>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "audio/loudness.h"
#include "resources/clip_bank.h"
#include "resources/store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <header>\n", argv[0]);
        return 2;
    }
    std::vector<double> loudness;
    for (int button = 1; button <= resources::clip_bank::kClipCount; ++button) {
        const auto measure =
            audio::measureSound(resources::ClipBlock(button).content(), 3600, -HUGE_VAL);
        if (!measure || !std::isfinite(measure->loudness)) {
            std::fprintf(stderr, "clip of button %d: no loudness\n", button);
            return 1;
        }
        loudness.push_back(measure->loudness);
    }
    std::sort(loudness.begin(), loudness.end());
    const std::size_t n = loudness.size();
    const double median = n % 2 ? loudness[n / 2] : (loudness[n / 2 - 1] + loudness[n / 2]) / 2;
    std::ofstream out(argv[1]);
    out << "#pragma once\n"
        << "// Generated at build time by audio/tools/loudness_reference.cpp.\n\n"
        << "namespace audio {\n\n"
        << "// Median integrated loudness of the " << n << " built-in clips, LUFS (EBU R128).\n"
        << "inline constexpr double kBuiltInLoudness = " << median << ";\n\n"
        << "}  // namespace audio\n";
    out.close();
    if (!out) return 1;
    std::printf("built-in clips: median loudness %.2f LUFS (%.2f to %.2f)\n", median,
                loudness.front(), loudness.back());
    return 0;
}
