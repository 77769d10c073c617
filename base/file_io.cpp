#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

namespace base {

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Puts the finished temporary file at `path` without replacing anything there. link() fails
// rather than replace; where links are unsupported, a rename that refuses to replace does the
// same job.
bool moveIntoEmptyPlace(const std::string& temp, const std::string& path) {
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

ReadResult readWholeFile(const std::string& path, std::string& text, std::size_t maxSize) {
    // O_NONBLOCK: a FIFO put in place of the file must not hang the program.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::Failed;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxSize) {
        close(fd);
        return ReadResult::TooLarge;
    }
    ReadResult result = ReadResult::Ok;
    try {
        text.clear();
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        while (text.size() < maxSize) {
            const std::size_t want = std::min(sizeof buffer, maxSize - text.size());
            ssize_t n = read(fd, buffer, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = ReadResult::Failed;
                break;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        // Read up to the limit: the file may have grown past it meanwhile.
        if (result == ReadResult::Ok && text.size() == maxSize && fstat(fd, &st) == 0 &&
            static_cast<std::uintmax_t>(st.st_size) > maxSize)
            result = ReadResult::TooLarge;
    } catch (const std::bad_alloc&) {
        result = ReadResult::Failed;
    }
    close(fd);
    if (result != ReadResult::Ok) text.clear();
    return result;
}

std::string linkTarget(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        ssize_t n;
        // The link may be longer than lstat said (/proc, or changed meanwhile): grow and retry.
        while ((n = readlink(current.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(n) == target.size())
            target.resize(target.size() * 2);
        if (n < 0) return current;  // no longer a link: what is there now is the file
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) {
            errno = ENOENT;
            return {};
        }
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) target.insert(0, current, 0, slash + 1);
        }
        current = std::move(target);
    }
    errno = ELOOP;
    return {};
}

Outcome writeFileAtomically(const std::string& path, std::string_view content,
                            const WriteOptions& options) {
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Outcome::fromErrno();
    bool ok = true;
    int error = 0;
    // Notes the error of the first step that fails.
    auto step = [&ok, &error](bool done) {
        if (!done && ok) error = errno;
        ok = ok && done;
    };
    if (const struct stat* old = options.keepFrom) {
        step(fchmod(fd, old->st_mode & 07777) == 0);
        if (ok && fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Another owner's file rewritten by an unprivileged user: keeping the mode is
            // all it can do.
        }
    } else {
        step(fchmod(fd, 0644) == 0);
    }
    if (ok) step(writeAll(fd, content));
    if (ok) step(fsync(fd) == 0);
    step(close(fd) == 0);
    if (ok)
        step(options.replace ? rename(temp.c_str(), path.c_str()) == 0
                             : moveIntoEmptyPlace(temp, path));
    if (!ok) {
        unlink(temp.c_str());
        return Outcome::failure(error);
    }
    // Make the move itself durable.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return Outcome::success();
}

}  // namespace base
