// The program as one file: the `soundboard` executable, linked against the C and C++ runtime
// alone, carries the window library's image and loads it from memory to start the window. A
// copy of that one file in an empty folder starts the window under the test X server and keeps
// its audio module beside itself; the options and remote commands load no toolkit. The real
// files of this build and of its install tree are read with readelf and nm.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "launcher/window_library.h"
#include "resources/store.h"
#include "tests/install/installed_tree.h"
#include "tests/install/process.h"
#include "tests/support/x11_client.h"

using namespace installtest;
using namespace std::chrono_literals;

namespace {

// The shared libraries a file asks for (its NEEDED entries), and whether it has a run path.
struct DynamicSection {
    std::set<std::string> needed;
    bool runPath = false;
};

DynamicSection dynamicSection(const std::string& file) {
    DynamicSection result;
    std::istringstream lines(shell("readelf -d '" + file + "' 2>&1"));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(RUNPATH)") != std::string::npos ||
            line.find("(RPATH)") != std::string::npos)
            result.runPath = true;
        if (line.find("(NEEDED)") == std::string::npos) continue;
        const std::size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close > open)
            result.needed.insert(line.substr(open + 1, close - open - 1));
    }
    return result;
}

// The C and C++ runtime: all the launcher may need.
const std::set<std::string> kRuntime = {"libc.so.6", "libstdc++.so.6", "libgcc_s.so.1",
                                        "libm.so.6"};

bool hasPrefix(const std::set<std::string>& names, const std::string& prefix) {
    for (const auto& name : names)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string windowLibraryFile() { return buildDir() + "/app/libsoundboard-window.so"; }

}  // namespace

TEST(OneFile, TheExecutableLinksTheRuntimeAloneAndTheWindowLibraryHoldsTheToolkit) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    for (const std::string& program : {buildDir() + "/soundboard", tree.program()}) {
        SCOPED_TRACE(program);
        const DynamicSection section = dynamicSection(program);
        ASSERT_FALSE(section.needed.empty()) << "readelf found no NEEDED entry";
        for (const auto& name : section.needed)
            EXPECT_TRUE(kRuntime.count(name)) << "the program needs " << name;
        EXPECT_FALSE(hasPrefix(section.needed, "libQt6"));
        EXPECT_FALSE(section.runPath) << "the program has a run path";
    }
    // Nothing but the program in bin/, no library folder of its own.
    EXPECT_EQ(shell("ls -A '" + tree.prefix() + "/bin'"), "soundboard\n");
    EXPECT_FALSE(std::filesystem::exists(tree.prefix() + "/lib"));

    const DynamicSection section = dynamicSection(windowLibraryFile());
    EXPECT_TRUE(section.needed.count("libQt6Widgets.so.6"));
    EXPECT_TRUE(hasPrefix(section.needed, "libX11"));
    EXPECT_FALSE(section.runPath);
    // Its one exported function is the entry the launcher looks up.
    const std::string exported =
        shell("nm -D --defined-only '" + windowLibraryFile() + "' | awk '$2 == \"T\" {print $3}'");
    EXPECT_EQ(exported, std::string(launcher::kWindowEntryName) + "\n");
    // The clips, pictures and audio module are the launcher's, not the library's.
    const std::string symbols = shell("nm '" + windowLibraryFile() + "' 2>&1");
    ASSERT_NE(symbols.find(launcher::kWindowEntryName), std::string::npos) << "no symbol table";
    for (const char* blob : {"sb_clip_01", "sb_slide_4_1", "sb_audio_library_image"})
        EXPECT_EQ(symbols.find(blob), std::string::npos) << blob;
    const std::string launcherSymbols = shell("nm '" + buildDir() + "/soundboard' 2>&1");
    for (const char* blob : {"sb_clip_01", "sb_audio_library_image", "sb_window_library_image"})
        EXPECT_NE(launcherSymbols.find(blob), std::string::npos) << blob;
}

// One copy of build/soundboard in an empty folder, run under the test X server.
class CopiedAlone : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        std::filesystem::copy_file(buildDir() + "/soundboard", program);
        env = {{"HOME", home.path},
               {"PATH", "/usr/bin:/bin"},
               {"DISPLAY", std::getenv("DISPLAY")},
               {"QT_QPA_PLATFORM", "xcb"},
               {"XDG_RUNTIME_DIR", home.path},
               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
        if (const char* pulse = std::getenv("PULSE_SERVER")) env["PULSE_SERVER"] = pulse;
    }

    // The libraries and in-memory files the running program has mapped.
    std::string maps() const {
        return readFile("/proc/" + std::to_string(process.pid()) + "/maps");
    }

    TempDir folder, home, output;
    const std::string program = folder.path + "/soundboard";
    std::map<std::string, std::string> env;
    testsupport::X11Client x;
    Process process;
};

TEST_F(CopiedAlone, StartsTheWindowAndKeepsItsModuleBesideItself) {
    ASSERT_TRUE(process.start(program, {}, env, output.path));
    const unsigned long window = x.findWindow("YY主持", 15000);
    ASSERT_NE(window, 0u) << process.err();
    const std::string mapped = maps();
    EXPECT_NE(mapped.find(std::string("/memfd:") + launcher::kWindowImageName), std::string::npos)
        << mapped;
    EXPECT_NE(mapped.find("libQt6Widgets"), std::string::npos);
    // The audio module is written beside the program, byte for byte the embedded one.
    const resources::Bytes image = resources::audioLibraryImage().content();
    const std::string module = folder.path + "/.bass.so";
    for (int i = 0; i < 200 && readFile(module).size() != image.size(); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(readFile(module),
              std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    x.requestClose(window);
    EXPECT_EQ(process.wait(10000), 0) << process.err();
    // The program and its module; no window library or any other file came to be.
    EXPECT_EQ(shell("ls -A '" + folder.path + "'"), ".bass.so\nsoundboard\n");
}

// Options and remote commands answered by a lone copy without loading the toolkit or the
// window library: the loader's own account of the files it opened (LD_DEBUG=files).
struct NoToolkitCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // the start of stdout
};

class AnswersWithoutTheToolkit : public testing::TestWithParam<NoToolkitCase> {};

TEST_P(AnswersWithoutTheToolkit, OpensNoQtLibrary) {
    const NoToolkitCase& c = GetParam();
    TempDir folder, home;
    const std::string program = folder.path + "/soundboard";
    std::filesystem::copy_file(buildDir() + "/soundboard", program);
    std::string out, err;
    const int status = runToEnd(program, c.args,
                                {{"HOME", home.path},
                                 {"PATH", "/usr/bin:/bin"},
                                 {"XDG_RUNTIME_DIR", home.path},
                                 {"LD_DEBUG", "files"}},
                                out, err);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    // The loader did report: the C++ runtime is opened in every run.
    ASSERT_NE(err.find("file=libstdc++.so.6"), std::string::npos) << err;
    EXPECT_EQ(err.find("libQt6"), std::string::npos) << err;
    EXPECT_EQ(err.find("/proc/"), std::string::npos) << "a library loaded from memory\n" << err;
    EXPECT_EQ(shell("ls -A '" + folder.path + "'"), "soundboard\n") << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswersWithoutTheToolkit,
                         testing::Values(NoToolkitCase{"Version", {"--version"}, 0, "soundboard "},
                                         NoToolkitCase{"Help", {"--help"}, 0, "Usage: soundboard"},
                                         NoToolkitCase{"Refused", {"--bogus"}, 2, ""},
                                         NoToolkitCase{"PlayNoneRunning", {"--play", "54"}, 1, ""},
                                         NoToolkitCase{"StopNoneRunning", {"--stop"}, 1, ""}),
                         [](const testing::TestParamInfo<NoToolkitCase>& info) {
                             return std::string(info.param.name);
                         });
