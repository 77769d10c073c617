#pragma once
// Shared by the program's tests and their support code: a temporary directory that removes
// itself, whole-file helpers, and where the build puts what the tests use. No gtest here, so
// that code including X11 headers (whose macros clash with gtest) can use it too.

#include <string>

namespace testsupport {

// A fresh directory under /tmp, removed with everything in it at the end.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    // Names of the entries in the directory, sorted, separated by one space.
    std::string listing() const;

    std::string path;
};

// Build directory of this test run (SB_BUILD_DIR).
std::string buildDir();
// The recording audio library, which logs every call to the file named by SB_BASS_LOG.
std::string recordingLibraryFile();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Sets or clears a file's immutable flag (chattr +i / -i; needs root): neither replaced nor
// changed, even by root. Whether that worked.
bool setImmutable(const std::string& path, bool on);

}  // namespace testsupport
