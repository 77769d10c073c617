#include "app/audio_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace app {

namespace {

// Whether the file at `path` needs the image written over it: a regular file whose size or
// bytes differ from `content`, or that cannot be read. The size is compared first; the bytes
// are read only when it matches. Whatever is no regular file (any more) is left alone.
bool differsFrom(const std::string& path, std::string_view content) {
    // O_NOFOLLOW | O_NONBLOCK: whatever took the file's place since it was looked at is
    // neither followed nor waited for.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ELOOP;
    struct stat st {};
    bool differs = false;
    if (fstat(fd, &st) != 0) {
        differs = true;
    } else if (!S_ISREG(st.st_mode)) {
        differs = false;
    } else if (static_cast<std::size_t>(st.st_size) != content.size()) {
        differs = true;
    } else {
        char buffer[65536];
        std::size_t at = 0;
        while (!differs && at < content.size()) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                differs = true;  // unreadable, or shorter than its size said (it shrank)
                break;
            }
            const std::size_t count = std::min(static_cast<std::size_t>(n), content.size() - at);
            differs = std::memcmp(buffer, content.data() + at, count) != 0;
            at += count;
        }
    }
    close(fd);
    return differs;
}

}  // namespace

base::Outcome writeAudioModule(const std::string& path, resources::Bytes image) {
    const std::string_view content(reinterpret_cast<const char*>(image.data()), image.size());
    struct stat st {};
    base::Outcome written = base::Outcome::success();
    if (lstat(path.c_str(), &st) != 0) {
        // Another start may win the race to write it: then its file is kept.
        if (errno == ENOENT) written = base::writeFileAtomically(path, content, {.replace = false});
    } else if (S_ISREG(st.st_mode) && differsFrom(path, content)) {
        // The module is this program's own part: a damaged one would crash every start, and
        // one of another build would fail every start.
        written = base::writeFileAtomically(path, content);
    }
    // The file is hidden by its leading dot and is never write-protected: its mode becomes
    // plain 0644. Only a regular file is touched: a directory of that name keeps its own mode.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(path.c_str(), 0644);
    return written;
}

}  // namespace app
