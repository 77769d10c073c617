// Where the files go: beside a program whose folder can be written, unless that folder is one
// the program counts as installed (its install folder, the system's program folders), which
// gets nothing written into it whoever runs the program, root included. The installed folders
// are a parameter, so a writable folder of the test's own stands in for one.
#include "launcher/file_locations.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/test_base.h"

using launcher::FileLocations;

namespace {

class FileLocationsTest : public testsupport::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temporary.file("config").c_str(), 1);
        run = temporary.file("bin");
        std::filesystem::create_directories(run);
    }
    std::string run;
};

void expectPortable(const FileLocations& files, const std::string& run) {
    EXPECT_TRUE(files.portable);
    EXPECT_EQ(files.settingsFile, run + "/配置.ini");
    EXPECT_EQ(files.moduleFile, run + "/.bass.so");
}

void expectInstalled(const FileLocations& files, const std::string& config) {
    EXPECT_FALSE(files.portable);
    EXPECT_EQ(files.settingsFile, config + "/soundboard/配置.ini");
    EXPECT_EQ(files.moduleFile, "");
}

}  // namespace

TEST_F(FileLocationsTest, WritableFolderKeepsEverythingBesideTheProgram) {
    ASSERT_EQ(access(run.c_str(), W_OK), 0);
    expectPortable(launcher::findFileLocations(run, {}), run);
    expectPortable(launcher::findFileLocations(run, {temporary.file("other"), "/usr/bin"}), run);
}

TEST_F(FileLocationsTest, WritableInstalledFolderGetsNothingWritten) {
    // However the installed folder is written: as it is, with a trailing slash or dots, or
    // through a link; and the program's folder through a link, too.
    std::filesystem::create_directory_symlink(run, temporary.file("link"));
    const std::string config = temporary.file("config");
    struct Row {
        std::string runDirectory, installed;
    };
    const Row rows[] = {
        {run, run},
        {run, run + "/"},
        {run, temporary.path + "/./bin/../bin"},
        {run, temporary.file("link")},
        {temporary.file("link"), run},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.runDirectory + " in " + row.installed);
        ASSERT_EQ(access(row.runDirectory.c_str(), W_OK), 0);
        expectInstalled(
            launcher::findFileLocations(row.runDirectory, {"/usr/games", row.installed}), config);
    }
    // Only the folder itself: neither its subfolders nor its parent.
    std::filesystem::create_directories(run + "/sub");
    expectPortable(launcher::findFileLocations(run + "/sub", {run}), run + "/sub");
    expectPortable(launcher::findFileLocations(temporary.path, {run}), temporary.path);
}

TEST_F(FileLocationsTest, SystemProgramFoldersCountAsInstalledForRootToo) {
    // Root can write /usr/bin, but a program there writes nothing beside itself.
    const std::string config = temporary.file("config");
    for (const char* folder : {"/usr/bin", "/usr/bin/", "/bin", "/usr/sbin", "/usr/local/bin"}) {
        SCOPED_TRACE(folder);
        expectInstalled(launcher::findFileLocations(folder), config);
    }
}

TEST(InstalledProgramFolders, AreTheInstallFolderAndTheSystemsProgramFolders) {
    const auto folders = launcher::installedProgramFolders();
    for (const char* folder :
         {SB_INSTALL_FULL_BINDIR, "/usr/bin", "/usr/sbin", "/bin", "/usr/games", "/usr/local/bin"})
        EXPECT_NE(std::find(folders.begin(), folders.end(), folder), folders.end()) << folder;
}
