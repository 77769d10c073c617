// The audio library module beside the program: written when missing, never replaced, mode
// 0644 afterwards.
#include "app/audio_module.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_base.h"

namespace fs = std::filesystem;

namespace {

using TempDir = testsupport::TemporaryDirectory;
using testsupport::readFile;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

const resources::Bytes kImage = resources::audioLibraryImage().content();

std::string imageText() { return {reinterpret_cast<const char*>(kImage.data()), kImage.size()}; }

}  // namespace

TEST(AudioModule, EmbeddedImageIsTheAudioLibrary) {
    ASSERT_GT(kImage.size(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kImage.data()) + 1, 3), "ELF");
}

TEST(AudioModule, WrittenIntoAnEmptyDirectoryWithMode0644) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    app::writeAudioModule(path, kImage);
    EXPECT_EQ(readFile(path), imageText());
    EXPECT_EQ(modeOf(path), 0644u);
    // Nothing else is left behind (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(AudioModule, ExistingReadOnlyFileKeepsItsContentAndBecomes0644) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    std::ofstream(path) << "an older module";
    chmod(path.c_str(), 0444);
    app::writeAudioModule(path, kImage);
    EXPECT_EQ(readFile(path), "an older module");
    EXPECT_EQ(modeOf(path), 0644u);
}

TEST(AudioModule, DirectoryOfThatNameCountsAsPresent) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    fs::create_directory(path);
    chmod(path.c_str(), 0755);
    app::writeAudioModule(path, kImage);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(modeOf(path), 0755u);
}

TEST(AudioModule, DanglingLinkIsNotFollowed) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    fs::create_symlink(dir.path + "/elsewhere", path);
    app::writeAudioModule(path, kImage);
    EXPECT_FALSE(fs::exists(dir.path + "/elsewhere"));
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST(AudioModule, UnwritableDirectoryIsIgnored) {
    const std::string path = "/proc/self/.bass.so";
    app::writeAudioModule(path, kImage);
    EXPECT_FALSE(fs::exists(path));
}

TEST(AudioModule, FullDiskLeavesNoCutShortModule) {
    SB_SKIP_UNLESS_ROOT("mount a small file system");
    TempDir dir;
    // A file system far smaller than the module.
    ASSERT_EQ(mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=4k"), 0)
        << "this test mounts a small tmpfs and needs the rights to do so";
    const std::string path = dir.path + "/.bass.so";
    app::writeAudioModule(path, kImage);
    const bool written = fs::exists(path);
    const auto left = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
    umount(dir.path.c_str());
    EXPECT_FALSE(written);
    EXPECT_EQ(left, 0);
}
