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
