#include "app/audio_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace app {

namespace {

bool writeAll(int fd, resources::Bytes bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return fsync(fd) == 0;
}

// Writes the image under a temporary name beside `path`, then links it to `path`; link()
// fails rather than replace anything that appeared there meanwhile.
void writeNew(const std::string& path, resources::Bytes image) {
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool complete = writeAll(fd, image);
    close(fd);
    if (complete) {
        if (link(temp.c_str(), path.c_str()) != 0) {
            // Already there (another start won the race), or links unsupported: a rename
            // that refuses to replace does the same job.
            renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        }
    }
    unlink(temp.c_str());
}

}  // namespace

void writeAudioModule(const std::string& path, resources::Bytes image) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) writeNew(path, image);
    // The described program marks the file hidden and clears its write protection; here the
    // leading dot hides it and the mode becomes plain 0644. Only a regular file is touched: a
    // directory of that name keeps its own mode.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(path.c_str(), 0644);
}

}  // namespace app
