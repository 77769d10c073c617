/*
 * Backs the shared test helpers: a directory made by mkdtemp and removed with everything in it on
 * destruction, a sorted listing of its entries, whole-file reads and writes in binary mode, and an
 * ioctl toggle of a file's immutable flag. The build-directory helpers read SB_BUILD_DIR on each
 * call and fall back to a relative "build".
 */
#include "tests/support/temporary_directory.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TemporaryDirectory::TemporaryDirectory() {
    char pattern[] = "/tmp/sb-test-XXXXXX";
    // mkdtemp fills in the X's of the pattern in place and creates the directory with mode 0700;
    // on failure its errno goes into the thrown error.
    if (!mkdtemp(pattern))
        throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string TemporaryDirectory::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
    return out;
}

std::string buildDir() {
    const char* dir = std::getenv("SB_BUILD_DIR");
    return dir ? dir : "build";
}

std::string recordingLibraryFile() {
    return buildDir() + "/tests/recording_audiolib/librecording_bass.so";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool setImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Reading the flags first keeps the file's other attributes as they were; ok is false if
    // either ioctl fails.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

}  // namespace testsupport
