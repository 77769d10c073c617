// The audio library module beside the program: written when missing, replaced when its bytes
// are not the program's own, mode 0644 afterwards; anything but a regular file is left alone.
#include "app/audio_module.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/test_base.h"

namespace fs = std::filesystem;

namespace {

using TempDir = testsupport::TemporaryDirectory;
using testsupport::readFile;

// The result of lstat is not checked: for a missing path st stays zeroed, and the mode is 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Taken once, before the tests run; the store never frees its blocks, so the span stays valid for
// every test.
const resources::Bytes kImage = resources::audioLibraryImage().content();

std::string imageText() { return {reinterpret_cast<const char*>(kImage.data()), kImage.size()}; }

}  // namespace

TEST(AudioModule, EmbeddedImageIsTheAudioLibrary) {
    ASSERT_GT(kImage.size(), 1000u);
    // An ELF file begins with the byte 0x7f followed by "ELF", so bytes 1 to 3 are checked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kImage.data()) + 1, 3), "ELF");
}

TEST(AudioModule, WrittenIntoAnEmptyDirectoryWithMode0644) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    EXPECT_TRUE(app::writeAudioModule(path, kImage));
    EXPECT_EQ(readFile(path), imageText());
    EXPECT_EQ(modeOf(path), 0644u);
    // Nothing else is left behind (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(AudioModule, ExistingReadOnlyCopyIsKeptAndBecomes0644) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    std::ofstream(path, std::ios::binary) << imageText();
    chmod(path.c_str(), 0444);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    EXPECT_TRUE(app::writeAudioModule(path, kImage));
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The same inode shows the existing file was kept rather than replaced, even though it was
    // read-only (0444) and only its mode had to change.
    EXPECT_EQ(after.st_ino, before.st_ino) << "a module that is the image is not rewritten";
    EXPECT_EQ(readFile(path), imageText());
    EXPECT_EQ(modeOf(path), 0644u);
}

namespace {

struct StaleModule {
    const char* name;
    // Builds the stale module at the given path before the call under test.
    std::function<void(const std::string& path)> place;
};

}  // namespace

// Each of these is replaced by the image, in one step (a new file; a program still running
// from the old one keeps it), and nothing else is left in the directory.
TEST(AudioModule, StaleOrDamagedModuleIsReplaced) {
    const StaleModule cases[] = {
        {"cut short",
         [](const std::string& p) { testsupport::writeFile(p, imageText().substr(0, 30000)); }},
        {"zero bytes", [](const std::string& p) { testsupport::writeFile(p, ""); }},
        {"one byte longer",
         [](const std::string& p) { testsupport::writeFile(p, imageText() + "x"); }},
        {"same size, one byte changed",
         [](const std::string& p) {
             std::string bytes = imageText();
             // Flipping the lowest bit of one byte, 1000 from the end, keeps the size equal, so
             // only a comparison of the contents can tell the two apart.
             bytes[bytes.size() - 1000] ^= 1;
             testsupport::writeFile(p, bytes);
         }},
        {"another build",
         [](const std::string& p) { fs::copy_file(testsupport::recordingLibraryFile(), p); }},
        {"read-only and cut short",
         [](const std::string& p) {
             testsupport::writeFile(p, imageText().substr(0, 1000));
             chmod(p.c_str(), 0444);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.path + "/.bass.so";
        c.place(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0) << c.name;
        // The old file stays open, as in a program still running from it: that keeps its
        // inode number from being reused by the new file.
        const int old = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_TRUE(app::writeAudioModule(path, kImage)) << c.name;
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << c.name;
        // A different inode shows a new file took the path, not an in-place rewrite that a program
        // running from the old file would see change.
        EXPECT_NE(after.st_ino, before.st_ino) << c.name << ": not replaced by a new file";
        // Closed only after the inode comparison, which needs the old file to stay open.
        close(old);
        EXPECT_EQ(readFile(path), imageText()) << c.name;
        EXPECT_EQ(modeOf(path), 0644u) << c.name;
        // Exactly one entry: the module, with no temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
            << c.name << ": something left behind";
    }
}

TEST(AudioModule, StaleModuleThatCannotBeReplacedStays) {
    // Skipped unless run as root, which setting the immutable flag needs.
    SB_SKIP_UNLESS_ROOT("set the immutable flag");
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    testsupport::writeFile(path, "an older module");
    // chattr +i: neither replaced nor changed, even by root.
    ASSERT_TRUE(testsupport::setImmutable(path, true)) << "cannot set the immutable flag here";
    const base::Outcome written = app::writeAudioModule(path, kImage);
    // The Outcome converts to false on failure and carries the errno; an immutable file gives
    // EPERM for any change to it.
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error(), EPERM) << written.message();
    const std::string content = readFile(path);
    const auto left = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
    // The flag is cleared before any expectation is checked, so the temporary directory can be
    // removed whatever the results are.
    testsupport::setImmutable(path, false);
    EXPECT_EQ(content, "an older module");
    EXPECT_EQ(left, 1) << "a temporary file was left behind";
}

TEST(AudioModule, DirectoryOfThatNameCountsAsPresent) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    fs::create_directory(path);
    chmod(path.c_str(), 0755);
    // A directory at the path counts as a present module: the call succeeds, and the directory and
    // its mode are left untouched.
    EXPECT_TRUE(app::writeAudioModule(path, kImage));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(modeOf(path), 0755u);
}

TEST(AudioModule, DanglingLinkIsNotFollowed) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    fs::create_symlink(dir.path + "/elsewhere", path);
    // Success without creating the link's target: the link counts as something already present and
    // is not written through.
    EXPECT_TRUE(app::writeAudioModule(path, kImage));
    EXPECT_FALSE(fs::exists(dir.path + "/elsewhere"));
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST(AudioModule, LinkToAnotherFileIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    const std::string target = dir.path + "/my-module.so";
    testsupport::writeFile(target, "a module of my own");
    fs::create_symlink(target, path);
    EXPECT_TRUE(app::writeAudioModule(path, kImage));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readFile(target), "a module of my own");
}

TEST(AudioModule, FifoIsLeftAloneWithoutBlocking) {
    TempDir dir;
    const std::string path = dir.path + "/.bass.so";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(
        app::writeAudioModule(path, kImage));  // opening it to compare would wait for a writer
    EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
    // The FIFO's mode is not changed to 0644 either.
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(AudioModule, UnwritableDirectoryIsIgnored) {
    // No new file can be made in /proc/self, so the write fails and nothing appears there.
    const std::string path = "/proc/self/.bass.so";
    EXPECT_FALSE(app::writeAudioModule(path, kImage));
    EXPECT_FALSE(fs::exists(path));
}

TEST(AudioModule, FullDiskLeavesNoCutShortModule) {
    SB_SKIP_UNLESS_ROOT("mount a small file system");
    TempDir dir;
    // A file system far smaller than the module.
    ASSERT_EQ(mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=4k"), 0)
        << "this test mounts a small tmpfs and needs the rights to do so";
    const std::string path = dir.path + "/.bass.so";
    const base::Outcome outcome = app::writeAudioModule(path, kImage);
    const bool written = fs::exists(path);
    const auto left = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
    // The results are taken first and the tmpfs is unmounted before any expectation, so the
    // directory is restored whatever they show.
    umount(dir.path.c_str());
    EXPECT_EQ(outcome.error(), ENOSPC) << outcome.message();
    EXPECT_FALSE(written);
    // Zero entries: neither the module nor any partly written temporary file is left on the small
    // file system.
    EXPECT_EQ(left, 0);
}
