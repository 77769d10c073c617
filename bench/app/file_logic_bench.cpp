// The start-up work a run does before the toolkit starts, piece by piece: where the files
// live (portable and installed), the command line, the single-instance lock and socket, and
// the built-in audio library put into memory (only when the private library is missing).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/own_key_settings.h"
#include "app/single_instance.h"
#include "launcher/command_line.h"
#include "launcher/file_locations.h"
#include "launcher/memory_module.h"
#include "resources/store.h"

namespace {

std::string tempDir() {
    char pattern[] = "/tmp/sb-bench-XXXXXX";
    return mkdtemp(pattern);
}

void BM_FileLocationsPortable(benchmark::State& state) {
    const std::string dir = tempDir();
    for (auto _ : state) benchmark::DoNotOptimize(launcher::findFileLocations(dir));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FileLocationsPortable);

// /proc cannot be written by anyone: the installed case, with its look-ups of the
// configuration folder and the private library.
void BM_FileLocationsInstalled(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(launcher::findFileLocations("/proc/self"));
}
BENCHMARK(BM_FileLocationsInstalled);

void BM_CommandLineWithoutOptions(benchmark::State& state) {
    const char* argv[] = {"soundboard", nullptr};
    for (auto _ : state) benchmark::DoNotOptimize(launcher::parseCommandLine(1, argv));
}
BENCHMARK(BM_CommandLineWithoutOptions);

// Lock, stale socket removed, bind, listen; and the socket removed again at the end.
void BM_SingleInstanceFirstCopy(benchmark::State& state) {
    const std::string dir = tempDir();
    chmod(dir.c_str(), 0700);
    for (auto _ : state) {
        app::SingleInstance instance(dir);
        benchmark::DoNotOptimize(instance.role());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SingleInstanceFirstCopy);

// The own keys read at start, 按钮1 to 按钮90 one by one: from no file, from a file of the usual
// few lines, from one with all ninety keys set, and from one padded with comments to just under
// the size limit of a settings file, the worst a start can meet.
void BM_StoredOwnKeys(benchmark::State& state) {
    const std::string dir = tempDir();
    const std::string file = dir + "/\xE9\x85\x8D\xE7\xBD\xAE.ini";  // 配置.ini
    const int kind = static_cast<int>(state.range(0));
    if (kind > 0) {
        std::ofstream out(file, std::ios::binary);
        out << "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=1\r\n";  // [设置] 通道=1
        if (kind == 3)
            for (int i = 0; i < 16000; ++i) out << ";" << std::string(60, 'x') << "\r\n";
        if (kind >= 2) {
            out << "[\xBF\xEC\xBD\xDD\xBC\xFC]\r\n";  // [快捷键]
            for (int n = 1; n <= 90; ++n)
                out << "\xB0\xB4\xC5\xA5" << n << "=Ctrl+Alt+F" << (n % 24 + 1) << "\r\n";
        }
    }
    const std::size_t expected = kind >= 2 ? 90 : 0;
    for (auto _ : state) {
        const auto keys = app::storedOwnKeys(file);
        if (keys.size() != expected) state.SkipWithError("wrong number of keys read");
        benchmark::DoNotOptimize(keys);
    }
    state.SetLabel(kind == 0   ? "no file"
                   : kind == 1 ? "no keys"
                   : kind == 2 ? "90 keys"
                               : "90 keys, 1 MiB file");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoredOwnKeys)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_AudioModuleInMemory(benchmark::State& state) {
    const resources::Bytes image = resources::audioLibraryImage().content();
    for (auto _ : state) {
        const std::string path = launcher::audioModuleInMemory(image);
        benchmark::DoNotOptimize(path);
        close(std::atoi(path.c_str() + path.rfind('/') + 1));
    }
}
BENCHMARK(BM_AudioModuleInMemory);

// The window library's image as the launcher embeds it, into memory at each window start.
void BM_WindowImageInMemory(benchmark::State& state) {
    std::ifstream file(SB_WINDOW_IMAGE_FILE, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    for (auto _ : state) {
        const std::string path = launcher::moduleInMemory("soundboard-window", bytes);
        benchmark::DoNotOptimize(path);
        close(std::atoi(path.c_str() + path.rfind('/') + 1));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_WindowImageInMemory);

}  // namespace

BENCHMARK_MAIN();
