// The real program with an audio library module beside it that cannot be used: one that loads
// but lacks a function gives a modal error naming the module file and the function, the same
// line on stderr, then exit status 1; one that cannot be loaded at all (and cannot be replaced)
// leaves the program on its built-in library, from memory, with one line on stderr saying why.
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
    const char* why;  // what the line on stderr says of the file
};

// A bad module of the test's own goes in as a link at .bass.so: a regular file there that is
// not the program's own module would be replaced at the start.
void placeBadModule(const ProgramRunner& run, const std::string& bytes) {
    writeBytes(run.path("bad-module.so"), bytes);
    run.link(run.path("bad-module.so"), ".bass.so");
}

const BadModule kUnusableModules[] = {
    {"garbage",
     [](const ProgramRunner& run) {
         std::string text;
         for (int i = 0; i < 20; ++i) text += "not a module at all\n";
         placeBadModule(run, text);
     },
     "invalid ELF header"},
    {"zero_bytes", [](const ProgramRunner& run) { placeBadModule(run, ""); }, "file too short"},
    {"wrong_architecture",
     [](const ProgramRunner& run) {
         // The recording library relabelled as a 32-bit i386 object.
         std::string elf = readBytes(moduleDir() + "/librecording_bass.so");
         elf[EI_CLASS] = ELFCLASS32;
         elf[18] = EM_386;
         elf[19] = 0;
         placeBadModule(run, elf);
     },
     "wrong ELF class"},
    // A directory of that name is never replaced, and no libbass.so is on the search path.
    {"directory", [](const ProgramRunner& run) { fs::create_directory(run.path(".bass.so")); },
     "a directory"},
    // Opening a FIFO for reading would wait for a writer that never comes.
    {"fifo", [](const ProgramRunner& run) { mkfifo(run.path(".bass.so").c_str(), 0644); },
     "a FIFO"},
    {"dangling_link", [](const ProgramRunner& run) { run.link(run.path("gone.so"), ".bass.so"); },
     "a link to nothing"},
};

class UnusableModuleTest : public testing::TestWithParam<BadModule> {};

}  // namespace

TEST_P(UnusableModuleTest, TheBuiltInLibraryPlaysAndOneLineSaysWhy) {
    const BadModule& bad = GetParam();
    X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    ProgramRunner run;
    bad.place(run);
    ASSERT_TRUE(run.start({{"LD_LIBRARY_PATH", ""}}));
    const unsigned long window = x.findWindow("YY主持", 15000);
    ASSERT_NE(window, 0u) << run.stderrText();

    const std::string err = run.stderrText();
    const std::string line = "cannot use the audio library " + run.path(".bass.so");
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "said more than once:\n" << err;
    EXPECT_NE(err.find(bad.why), std::string::npos) << err;
    EXPECT_NE(err.find("built-in"), std::string::npos) << err;
    EXPECT_NE(readBytes("/proc/" + std::to_string(run.pid()) + "/maps")
                  .find("memfd:soundboard-audio-library"),
              std::string::npos)
        << "the library is not the one from memory";

    x.requestClose(window);
    EXPECT_EQ(run.wait(10000), 0) << run.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest, testing::ValuesIn(kUnusableModules),
                         [](const auto& info) { return std::string(info.param.name); });

// A module that loads but lacks one of the functions stays fatal.
TEST(MissingFunction, ShowsTheErrorAndEndsWithStatus1) {
    const char* function = "BASS_Init";
    X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    ProgramRunner run;
    run.link(moduleDir() + "/libbass_missing_function.so", ".bass.so");
    ASSERT_TRUE(run.start({{"LD_LIBRARY_PATH", ""}}));

    const unsigned long dialog = x.findWindow(function, 10000);
    ASSERT_NE(dialog, 0u) << "no error dialog naming " << function << "; stderr:\n"
                          << run.stderrText();
    EXPECT_TRUE(run.running()) << "the process must wait for the dialog";
    EXPECT_EQ(x.findWindow(".bass.so", 0), dialog) << "the dialog names the module file";

    const std::string err = run.stderrText();
    EXPECT_NE(err.find(run.path(".bass.so")), std::string::npos) << err;
    EXPECT_NE(err.find(function), std::string::npos) << err;

    // Dismiss it: the pointer over the dialog gives it the keyboard on a bare X server.
    int left = 0, top = 0;
    ASSERT_TRUE(x.clientOrigin(dialog, left, top));
    x.moveTo(left + 5, top + 5);
    x.key("Return");
    EXPECT_EQ(run.wait(10000), 1);
    EXPECT_EQ(run.signal(), 0);
}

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
