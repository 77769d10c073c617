// The real program with a stale or damaged module file beside it: the file is replaced by the
// program's own module before it is loaded, and the program starts as usual.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "resources/store.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRunner;
using testsupport::X11Client;

namespace {

std::string imageText() {
    const resources::Bytes image = resources::audioLibraryImage().content();
    return {reinterpret_cast<const char*>(image.data()), image.size()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct StaleModule {
    const char* name;
    std::function<void(const ProgramRunner&)> place;
};

const StaleModule kStaleModules[] = {
    // Loading a file cut short used to crash the start with SIGBUS.
    {"cut_short",
     [](const ProgramRunner& run) {
         writeBytes(run.path(".bass.so"), imageText().substr(0, 30000));
     }},
    {"zero_bytes", [](const ProgramRunner& run) { writeBytes(run.path(".bass.so"), ""); }},
    {"another_build",
     [](const ProgramRunner& run) {
         run.install(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                     ".bass.so");
     }},
    {"read_only_garbage",
     [](const ProgramRunner& run) {
         writeBytes(run.path(".bass.so"), "not a module at all");
         chmod(run.path(".bass.so").c_str(), 0444);
     }},
};

class StaleModuleTest : public testing::TestWithParam<StaleModule> {};

}  // namespace

TEST_P(StaleModuleTest, IsReplacedAndTheProgramStarts) {
    X11Client x;
    ASSERT_TRUE(x.ok()) << "no X server";
    ProgramRunner run;
    GetParam().place(run);
    const std::string log = run.path("calls.log");
    // No libbass.so to fall back on: only the module file can make the program start.
    ASSERT_TRUE(run.start({{"LD_LIBRARY_PATH", ""}, {"SB_BASS_LOG", log}}));

    const unsigned long window = x.findWindow("YY主持", 15000);
    ASSERT_NE(window, 0u) << "no main window; exit status " << run.wait(0) << ", signal "
                          << run.signal() << "; stderr:\n"
                          << run.stderrText();
    EXPECT_TRUE(readBytes(run.path(".bass.so")) == imageText())
        << ".bass.so is not the program's own module";
    struct stat st {};
    ASSERT_EQ(lstat(run.path(".bass.so").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_FALSE(fs::exists(log)) << "the module of another build was loaded";

    x.requestClose(window);
    EXPECT_EQ(run.wait(10000), 0) << run.stderrText();
    EXPECT_EQ(run.signal(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, StaleModuleTest, testing::ValuesIn(kStaleModules),
                         [](const auto& info) { return std::string(info.param.name); });
