// The command line of the real program, without any display: --help, --version, refused
// options, remote commands with no copy running, and where --help says the settings are, for
// a program that can write its folder and for an installed one run by an unprivileged user.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/install/installed_tree.h"
#include "tests/install/process.h"

using namespace installtest;

namespace {

// Where selects one of three places for the program. WritableCopy is a copy in a temporary folder,
// chowned to the user it runs as. Installed is the tree's own program. InstalledWithOldLibrary is
// a copy under a prefix whose lib/soundboard holds libbass.so from the build.
enum class Where { WritableCopy, Installed, InstalledWithOldLibrary };

struct Case {
    const char* name;
    std::vector<std::string> args;
    Where where;
    // Entries here are set on top of the three base variables and replace any with the same key.
    // Their values go through expand first.
    std::map<std::string, std::string> env;  // added to HOME, PATH, QT_QPA_PLATFORM
    // The exit status expected: 0 for the answers, 2 for refused command lines, and 1 for a remote
    // command with no copy running or a window with no display.
    int status;
    std::string out;  // expected in stdout ("{run}", "{home}", "{prefix}" replaced)
    std::string err;  // expected in stderr; empty: stderr must be empty
};

// Every occurrence of each placeholder is replaced, in the order run, home, prefix. For example,
// "settings: {run}/配置.ini" with run = "/tmp/c" becomes "settings: /tmp/c/配置.ini".
std::string expand(std::string text, const std::string& run, const std::string& home,
                   const std::string& prefix) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{run}", run},
                              {"{home}", home},
                              {"{prefix}", prefix}}) {
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    }
    return text;
}

// The installed tree is built once in SetUpTestSuite and shared by every case, then deleted in
// TearDownTestSuite. Each case only checks that the build succeeded.
class CommandLine : public testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { tree = new InstalledTree; }
    static void TearDownTestSuite() { delete tree; }
    static InstalledTree* tree;
};
InstalledTree* CommandLine::tree = nullptr;

}  // namespace

TEST_P(CommandLine, AnswersWithoutADisplay) {
    const Case& c = GetParam();
    ASSERT_TRUE(tree->ok()) << tree->log();
    TempDir home(&kNobody);
    TempDir copy(&kNobody);
    std::string program, prefix = tree->prefix();
    // This folder is made for every case, but only the InstalledWithOldLibrary case fills it.
    TempDir old;  // an installed tree with the private library of an earlier version left over
    switch (c.where) {
        case Where::WritableCopy:
            program = copy.path + "/soundboard";
            std::filesystem::copy_file(tree->program(), program);
            shell("chown 65534:65534 '" + program + "'");
            break;
        case Where::Installed:
            program = tree->program();
            break;
        case Where::InstalledWithOldLibrary:
            // chmod a+rX,go-w leaves the tree readable and runnable by all and writable only by
            // its owner. So the user the program runs as cannot write beside the program. The
            // prefix moves here so {prefix} expands to this tree.
            shell("mkdir -p '" + old.path + "/bin' '" + old.path + "/lib/soundboard' && cp '" +
                  tree->program() + "' '" + old.path + "/bin/' && cp '" + buildDir() +
                  "/audiolib/libbass.so' '" + old.path +
                  "/lib/soundboard/' && chmod -R a+rX,go-w '" + old.path + "'");
            program = old.path + "/bin/soundboard";
            prefix = old.path;
            break;
    }
    // run is the program's own folder. The listing taken here must be unchanged after the run, and
    // the home folder must still be empty.
    const std::string run = std::filesystem::path(program).parent_path();
    const std::string before = treeListing(run);
    // No DISPLAY, and the X11 platform asked for: a program that tried to open a display
    // would fail here.
    std::map<std::string, std::string> env = {
        {"HOME", home.path}, {"PATH", "/usr/bin:/bin"}, {"QT_QPA_PLATFORM", "xcb"}};
    // This expands each case's values against this run. For example, "{home}/cfg" becomes
    // home.path + "/cfg", and a relative "cfg" stays as it is.
    for (const auto& [k, v] : c.env) env[k] = expand(v, run, home.path, prefix);
    std::string out, err;
    // The program runs as kNobody with only the environment built above, so it sees no DISPLAY
    // unless the case sets one.
    const int status = runToEnd(program, c.args, env, out, err, &kNobody);
    EXPECT_EQ(status, c.status) << err;
    const std::string wantOut = expand(c.out, run, home.path, prefix);
    // An empty expectation means the stream must be empty. Otherwise the text only has to occur
    // somewhere in the output.
    if (wantOut.empty())
        EXPECT_EQ(out, "");
    else
        EXPECT_NE(out.find(wantOut), std::string::npos) << out;
    if (c.err.empty())
        EXPECT_EQ(err, "");
    else
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(treeListing(run), before) << "a file was written beside the program";
    EXPECT_EQ(treeListing(home.path), "") << "a file was written in the home folder";
}

// Each Case becomes one test, named by its name field through the lambda at the end. gtest needs
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        Case{"Help", {"--help"}, Where::WritableCopy, {}, 0, "Usage: soundboard [OPTION]\n", ""},
        Case{"HelpShort", {"-h"}, Where::WritableCopy, {}, 0, "  -V, --version", ""},
        Case{"HelpKeySource",
             {"--help"},
             Where::WritableCopy,
             {},
             0,
             "  SOUNDBOARD_KEY_SOURCE  where F1-F12 and the stop key come from: x11, evdev",
             ""},
        Case{"HelpPortableSettings",
             {"--help"},
             Where::WritableCopy,
             {},
             0,
             "settings: {run}/配置.ini\n",
             ""},
        Case{"HelpPortableModule",
             {"--help"},
             Where::WritableCopy,
             {},
             0,
             "audio library: {run}/.bass.so\n",
             ""},
        Case{"HelpInstalledSettings",
             {"--help"},
             Where::Installed,
             {},
             0,
             "settings: {home}/.config/soundboard/配置.ini\n",
             ""},
        Case{"HelpInstalledXdgConfigHome",
             {"--help"},
             Where::Installed,
             {{"XDG_CONFIG_HOME", "{home}/cfg"}},
             0,
             "settings: {home}/cfg/soundboard/配置.ini\n",
             ""},
        Case{"HelpInstalledRelativeXdgIgnored",
             {"--help"},
             Where::Installed,
             {{"XDG_CONFIG_HOME", "cfg"}},
             0,
             "settings: {home}/.config/soundboard/配置.ini\n",
             ""},
        Case{"HelpInstalledLibrary",
             {"--help"},
             Where::Installed,
             {},
             0,
             "audio library: built in, loaded from memory\n",
             ""},
        Case{"HelpInstalledOldLibraryIgnored",
             {"--help"},
             Where::InstalledWithOldLibrary,
             {},
             0,
             "audio library: built in, loaded from memory\n",
             ""},
        Case{"Version", {"--version"}, Where::Installed, {}, 0, "soundboard 1.", ""},
        Case{"VersionShort", {"-V"}, Where::WritableCopy, {}, 0, "soundboard 1.", ""},
        Case{"UnknownLong",
             {"--bogus"},
             Where::WritableCopy,
             {},
             2,
             "",
             "unrecognized option '--bogus'\nUsage: soundboard"},
        Case{"UnknownShort", {"-x"}, Where::Installed, {}, 2, "", "Usage: soundboard"},
        Case{"Argument",
             {"file.mp3"},
             Where::WritableCopy,
             {},
             2,
             "",
             "unexpected argument 'file.mp3'"},
        Case{"ValueGivenToFlag",
             {"--help=yes"},
             Where::WritableCopy,
             {},
             2,
             "",
             "'--help' takes no value"},
        Case{"QtOptionRefused",
             {"-platform", "offscreen"},
             Where::WritableCopy,
             {},
             2,
             "",
             "Usage: soundboard"},
        Case{"BadAfterGood",
             {"--version", "--bogus"},
             Where::WritableCopy,
             {},
             2,
             "",
             "unrecognized option '--bogus'"},
        // Remote commands: a bad one is refused before anything is tried; a good one with no
        // copy running ends with status 1 and one line, and starts no window.
        Case{"PlayZero", {"--play", "0"}, Where::Installed, {}, 2, "", "from 1 to 90, not '0'"},
        Case{"PlayTooHigh", {"--play=91"}, Where::Installed, {}, 2, "", "not '91'"},
        Case{"PlayNotANumber", {"--play", "x"}, Where::Installed, {}, 2, "", "not 'x'"},
        Case{"PlayExtraWord",
             {"--play", "5", "6"},
             Where::Installed,
             {},
             2,
             "",
             "unexpected argument '6'"},
        Case{"VolumeTooHigh", {"--volume", "51"}, Where::Installed, {}, 2, "", "from 1 to 50"},
        // The window without a display: one line and status 1, not the toolkit's abort.
        Case{"WindowWithoutADisplay",
             {},
             Where::Installed,
             {},
             1,
             "",
             "the window needs a graphical session (X11 or Wayland): DISPLAY is not set"},
        Case{"WindowWithAnUnreachableDisplay",
             {},
             Where::Installed,
             {{"DISPLAY", ":987"}},
             1,
             "",
             "the X display \":987\" cannot be opened"},
        // --help and --version answer alone: with a remote command too, it is two at once.
        Case{"VersionAndPlay",
             {"--version", "--play", "3"},
             Where::Installed,
             {{"XDG_RUNTIME_DIR", "{home}"}},
             2,
             "",
             "give --help or --version alone"},
        Case{
            "PlayAndHelp", {"--play=3", "-h"}, Where::WritableCopy, {}, 2, "", "Usage: soundboard"},
        Case{"PlayNotRunning",
             {"--play", "54"},
             Where::Installed,
             {{"XDG_RUNTIME_DIR", "{home}"}},
             1,
             "",
             "soundboard: not running, nothing to send 'play 54' to; start it first\n"},
        Case{"StopNotRunning",
             {"--stop"},
             Where::WritableCopy,
             {{"XDG_RUNTIME_DIR", "{home}"}},
             1,
             "",
             "not running"},
        Case{"ToggleNotRunning",
             {"--toggle-window"},
             Where::Installed,
             {{"XDG_RUNTIME_DIR", "{home}"}},
             1,
             "",
             "not running"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
