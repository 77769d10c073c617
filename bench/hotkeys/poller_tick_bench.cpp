// Cost of one poller tick with the X11 key-state source: the read of all keys (draining what
// the X server sent) and the walk over the twelve F-key entries, beside the same with an own
// key on each of the ninety buttons. Needs an X display.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "hotkeys/hotkey_service.h"
#include "hotkeys/x11_key_source.h"

namespace {

using namespace hotkeys;

void registerTwelve(HotkeyService& service) {
    for (int key = 112; key <= 123; ++key)
        service.RegisterHotkey([](std::int32_t) {}, key, 0, 0, 0);
}

void BM_X11SourceRead(benchmark::State& state) {
    auto source = X11KeySource::open(nullptr, nullptr);
    for (auto _ : state) {
        KeyStateSnapshot snapshot{};
        source->read(snapshot);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_X11SourceRead);

void BM_PollerTick(benchmark::State& state) {
    HotkeyService::Options options;
    options.pollTimerStarter = [](int) {};
    HotkeyService service(X11KeySource::open(nullptr, nullptr), std::move(options));
    registerTwelve(service);
    for (auto _ : state) service.HotkeyPoller();
}
BENCHMARK(BM_PollerTick);

// Ninety own keys (Ctrl+Alt+<letter or digit>, then F-keys with other modifiers) after the
// F-keys.
void BM_PollerTickWithNinetyOwnKeys(benchmark::State& state) {
    HotkeyService::Options options;
    options.pollTimerStarter = [](int) {};
    HotkeyService service(X11KeySource::open(nullptr, nullptr), std::move(options));
    registerTwelve(service);
    for (int i = 0; i < 90; ++i) {
        const int key = i < 36 ? (i < 26 ? 'A' + i : '0' + i - 26) : 112 + (i - 36) % 24;
        const int modifiers = i < 36 ? 2 + 1 : i < 60 ? 2 + 4 : i < 84 ? 1 + 4 : 2 + 8;
        service.RegisterHotkey([](std::int32_t) {}, key, modifiers, 0, 0);
    }
    if (service.table().entries.size() != 102) state.SkipWithError("keys not all registered");
    for (auto _ : state) service.HotkeyPoller();
}
BENCHMARK(BM_PollerTickWithNinetyOwnKeys);

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    // Held to the end: an X server that loses its last client resets and refuses
    // connections for a moment.
    const auto keepServer = X11KeySource::open(nullptr, &why);
    if (!keepServer) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "poller_tick_bench: needs an X display with XInput 2.2 (DISPLAY=%s): %s.\n"
                     "Run it under Xvfb, e.g. xvfb-run -a %s\n",
                     display ? display : "unset", why.c_str(), argv[0]);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
