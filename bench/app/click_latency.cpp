// From a click on a clip button (the real click handler and play sequence) to the first
// sample of that clip entering a device buffer, over many clicks: median and p99.
//   click_latency <path of libbass.so> [clicks]
// Needs an audio server (bench/app/click_latency.sh starts one).
#include <dlfcn.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/clip_controls.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "audiolib/internal_api.h"
#include "ui/main_window.h"

namespace {

std::atomic<std::uint32_t> g_wanted{0};
std::atomic<std::uint64_t> g_firstSampleNs{0};

void onFirstSample(std::uint32_t handle, std::uint64_t steadyNs) {
    if (handle == g_wanted.load()) g_firstSampleNs.store(steadyNs);
}

std::uint64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return std::fprintf(stderr, "usage: %s libbass.so [clicks]\n", argv[0]), 2;
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 500;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    audio::bass::Binding library(argv[1]);
    audio::ClipPlayer player(library);
    if (!library.Init(-1, 44100, 0, nullptr, nullptr))
        return std::fprintf(stderr, "no output device\n"), 1;
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
    auto setHook = module ? reinterpret_cast<decltype(&audiolib_internal_set_first_sample_hook)>(
                                dlsym(module, "audiolib_internal_set_first_sample_hook"))
                          : nullptr;
    if (!setHook) return std::fprintf(stderr, "the library has no first-sample hook\n"), 1;
    setHook(onFirstSample);

    ui::MainWindow window;
    app::connectClipControls(window, player);
    QPushButton* button = window.controls().clipButton(3);
    std::vector<double> latencies;
    for (int i = 0; i < clicks; ++i) {
        g_firstSampleNs = 0;
        g_wanted = 0;
        const std::uint64_t start = nowNs();
        QTest::mouseClick(button, Qt::LeftButton);
        g_wanted = player.CurrentStream();
        // The hook may have fired before the handle was known: then it is missed and the
        // click not counted.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!g_firstSampleNs && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (g_firstSampleNs) latencies.push_back((g_firstSampleNs - start) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    player.onStopClicked();
    library.Free();
    if (latencies.empty()) return std::fprintf(stderr, "no first sample seen\n"), 1;
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[size_t(q * (latencies.size() - 1))]; };
    std::printf(
        "click to first sample in a device buffer, %zu of %d clicks: median %.2f ms, "
        "p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        latencies.size(), clicks, at(0.5), at(0.9), at(0.99), latencies.back());
    return 0;
}
