// The program as two files: the `soundboard` launcher, linked against the C and C++ runtime
// alone, and the window library it loads by an explicit path (beside itself, else
// ../lib/soundboard/). The real files of this build and of its install tree are read with
// readelf; a launcher whose window library is missing or broken says so in one line and ends
// with status 1 before any toolkit or display is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/window_library.h"
#include "tests/install/installed_tree.h"
#include "tests/install/process.h"

using namespace installtest;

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

class Launcher : public testing::Test {
  protected:
    static void SetUpTestSuite() { tree = new InstalledTree; }
    static void TearDownTestSuite() { delete tree; }
    static InstalledTree* tree;

    // Runs `program` without a display and without arguments: a start of the window.
    int start(const std::string& program) {
        return runToEnd(program, {},
                        {{"HOME", home.path},
                         {"PATH", "/usr/bin:/bin"},
                         {"XDG_RUNTIME_DIR", home.path},
                         {"QT_QPA_PLATFORM", "xcb"}},
                        out, err);
    }

    TempDir home;
    std::string out, err;
};
InstalledTree* Launcher::tree = nullptr;

}  // namespace

TEST_F(Launcher, LinksTheRuntimeAloneAndTheWindowLibraryHoldsTheToolkit) {
    ASSERT_TRUE(tree->ok()) << tree->log();
    const std::string windowLibrary = buildDir() + "/" + app::kWindowLibraryFileName;
    for (const std::string& launcher : {buildDir() + "/soundboard", tree->program()}) {
        SCOPED_TRACE(launcher);
        const DynamicSection launcherSection = dynamicSection(launcher);
        ASSERT_FALSE(launcherSection.needed.empty()) << "readelf found no NEEDED entry";
        for (const auto& name : launcherSection.needed)
            EXPECT_TRUE(kRuntime.count(name)) << "the launcher needs " << name;
        EXPECT_FALSE(hasPrefix(launcherSection.needed, "libQt6"));
        EXPECT_FALSE(launcherSection.runPath) << "the launcher has a run path";
    }
    // Everything else went into the window library, installed beside the audio library.
    const std::string installed = tree->prefix() + "/lib/soundboard/" + app::kWindowLibraryFileName;
    ASSERT_TRUE(std::filesystem::exists(installed));
    for (const std::string& library : {windowLibrary, installed}) {
        SCOPED_TRACE(library);
        const DynamicSection section = dynamicSection(library);
        EXPECT_TRUE(section.needed.count("libQt6Widgets.so.6"));
        EXPECT_TRUE(hasPrefix(section.needed, "libX11"));
        EXPECT_FALSE(section.runPath);
        // Its one exported function is the entry the launcher looks up.
        const std::string exported =
            shell("nm -D --defined-only '" + library + "' | awk '$2 == \"T\" {print $3}'");
        EXPECT_EQ(exported, std::string(app::kWindowEntryName) + "\n");
    }
}

struct BrokenCase {
    const char* name;
    // What stands at the window library's place: nothing, a file that is no library, or a
    // library without the entry (the audio library).
    enum { Missing, NotALibrary, NoEntry } library;
    bool installedLayout;  // bin/soundboard with lib/soundboard/ beside bin/, else one folder
    const char* reason;    // in the loader's words
};

class BrokenWindowLibrary : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenWindowLibrary, OneLineNamesThePathAndTheReason) {
    const BrokenCase& c = GetParam();
    TempDir folder, home;
    const std::string bin = c.installedLayout ? folder.path + "/bin" : folder.path;
    const std::string libDir = c.installedLayout ? folder.path + "/lib/soundboard" : folder.path;
    shell("mkdir -p '" + bin + "' '" + libDir + "' && cp '" + buildDir() + "/soundboard' '" + bin +
          "/'");
    const std::string library = libDir + "/" + app::kWindowLibraryFileName;
    if (c.library == BrokenCase::NotALibrary) shell("seq 1000 > '" + library + "'");
    if (c.library == BrokenCase::NoEntry)
        std::filesystem::copy_file(buildDir() + "/audiolib/libbass.so", library);
    const std::string program = bin + "/soundboard";
    std::string out, err;
    const int status = runToEnd(program, {},
                                {{"HOME", home.path},
                                 {"PATH", "/usr/bin:/bin"},
                                 {"XDG_RUNTIME_DIR", home.path},
                                 {"QT_QPA_PLATFORM", "xcb"}},
                                out, err);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(out, "");
    // A missing library is named where the launcher looks first: beside itself.
    const std::string named =
        c.library == BrokenCase::Missing ? bin + "/" + app::kWindowLibraryFileName : library;
    EXPECT_EQ(err.rfind("soundboard: cannot load the window library " + named + ": ", 0), 0u)
        << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The options need no window library.
    EXPECT_EQ(runToEnd(program, {"--version"}, {{"HOME", home.path}}, out, err), 0) << err;
    EXPECT_EQ(out.rfind("soundboard ", 0), 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWindowLibrary,
    testing::Values(
        BrokenCase{"Missing", BrokenCase::Missing, false, "No such file or directory"},
        BrokenCase{"MissingInstalled", BrokenCase::Missing, true, "No such file or directory"},
        BrokenCase{"NotALibrary", BrokenCase::NotALibrary, false, "invalid ELF header"},
        BrokenCase{"NotALibraryInstalled", BrokenCase::NotALibrary, true, "invalid ELF header"},
        BrokenCase{"NoEntry", BrokenCase::NoEntry, false,
                   "undefined symbol: soundboard_window_main"},
        BrokenCase{"NoEntryInstalled", BrokenCase::NoEntry, true,
                   "undefined symbol: soundboard_window_main"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(Launcher, LooksBesideItselfFirst) {
    // A broken library beside the launcher wins over a good one under ../lib/soundboard/.
    TempDir folder;
    shell("mkdir -p '" + folder.path + "/bin' '" + folder.path + "/lib/soundboard' && cp '" +
          buildDir() + "/soundboard' '" + folder.path + "/bin/' && cp '" + buildDir() + "/" +
          app::kWindowLibraryFileName + "' '" + folder.path + "/lib/soundboard/' && echo x > '" +
          folder.path + "/bin/" + app::kWindowLibraryFileName + "'");
    EXPECT_EQ(start(folder.path + "/bin/soundboard"), 1) << err;
    EXPECT_NE(err.find("cannot load the window library " + folder.path + "/bin/" +
                       app::kWindowLibraryFileName + ":"),
              std::string::npos)
        << err;
}
