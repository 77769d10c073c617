// The real program with an audio library module that cannot be bound: a modal error naming
// the module file and the function, the same line on stderr, then exit status 1.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRunner;
using testsupport::X11Client;

namespace {

std::string moduleDir() { return testsupport::buildDir() + "/tests/recording_audiolib"; }

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct BadModule {
    const char* name;
    std::function<void(const ProgramRunner&)> place;
    const char* function;  // the function the error names
};

// A bad module of the test's own goes in as a link at .bass.so: a regular file there that is
// not the program's own module would be replaced at the start.
void placeBadModule(const ProgramRunner& run, const std::string& bytes) {
    writeBytes(run.path("bad-module.so"), bytes);
    run.link(run.path("bad-module.so"), ".bass.so");
}

const BadModule kBadModules[] = {
    {"garbage", [](const ProgramRunner& run) { placeBadModule(run, "not a module at all"); },
     "BASS_GetDeviceInfo"},
    {"zero_bytes", [](const ProgramRunner& run) { placeBadModule(run, ""); }, "BASS_GetDeviceInfo"},
    {"wrong_architecture",
     [](const ProgramRunner& run) {
         // The recording library relabelled as a 32-bit i386 object.
         std::string elf = readBytes(moduleDir() + "/librecording_bass.so");
         elf[EI_CLASS] = ELFCLASS32;
         elf[18] = EM_386;
         elf[19] = 0;
         placeBadModule(run, elf);
     },
     "BASS_GetDeviceInfo"},
    {"missing_function",
     [](const ProgramRunner& run) {
         run.link(moduleDir() + "/libbass_missing_function.so", ".bass.so");
     },
     "BASS_Init"},
    {"missing_module",
     // A directory of that name is never replaced, and no libbass.so is on the search path.
     [](const ProgramRunner& run) { fs::create_directory(run.path(".bass.so")); },
     "BASS_GetDeviceInfo"},
    {"fifo",
     // Opening a FIFO for reading would wait for a writer that never comes.
     [](const ProgramRunner& run) { mkfifo(run.path(".bass.so").c_str(), 0644); },
     "BASS_GetDeviceInfo"},
};

class BadModuleTest : public testing::TestWithParam<BadModule> {};

}  // namespace

TEST_P(BadModuleTest, ShowsTheErrorAndEndsWithStatus1) {
    const BadModule& bad = GetParam();
    X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    ProgramRunner run;
    bad.place(run);
    ASSERT_TRUE(run.start({{"LD_LIBRARY_PATH", ""}}));

    const unsigned long dialog = x.findWindow(bad.function, 10000);
    ASSERT_NE(dialog, 0u) << "no error dialog naming " << bad.function << "; stderr:\n"
                          << run.stderrText();
    EXPECT_TRUE(run.running()) << "the process must wait for the dialog";
    EXPECT_EQ(x.findWindow(".bass.so", 0), dialog) << "the dialog names the module file";

    const std::string err = run.stderrText();
    EXPECT_NE(err.find(run.path(".bass.so")), std::string::npos) << err;
    EXPECT_NE(err.find(bad.function), std::string::npos) << err;

    // Dismiss it: the pointer over the dialog gives it the keyboard on a bare X server.
    int left = 0, top = 0;
    ASSERT_TRUE(x.clientOrigin(dialog, left, top));
    x.moveTo(left + 5, top + 5);
    x.key("Return");
    EXPECT_EQ(run.wait(10000), 1);
    EXPECT_EQ(run.signal(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, BadModuleTest, testing::ValuesIn(kBadModules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleSearch, UnwritableModulePathFallsBackToTheLoadersSearch) {
    X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    ProgramRunner run;
    fs::create_directory(run.path(".bass.so"));
    fs::create_directory(run.path("lib"));
    run.install(moduleDir() + "/librecording_bass.so", "lib/libbass.so");
    const std::string log = run.path("calls.log");
    ASSERT_TRUE(run.start({{"LD_LIBRARY_PATH", run.path("lib")}, {"SB_BASS_LOG", log}}));
    const unsigned long window = x.findWindow("YY主持", 10000);
    ASSERT_NE(window, 0u) << run.stderrText();
    EXPECT_NE(readBytes(log).find("BASS_Init"), std::string::npos);
    x.requestClose(window);
    EXPECT_EQ(run.wait(10000), 0);
    EXPECT_NE(readBytes(log).find("BASS_Free"), std::string::npos);
}
