/*
 * Chooses the folder for the lock file and the control socket. It tries $XDG_RUNTIME_DIR first,
 * then the login runtime folder, then a per-user folder under a fallback parent. The returned
 * RuntimeFolder records why the first candidate was passed over, or why no folder can be used.
 * runtimeFolderTrouble checks type, owner and mode through lstat, so links are never followed, and
 * socketFits checks the socket path against sockaddr_un. RuntimeSearch carries the environment and
 * the uid in, so the same decision can be run against other roots.
 */
#include "launcher/runtime_folder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/file_locations.h"

namespace launcher {

namespace {

std::string octal(mode_t mode) {
    char text[16];
    // Only the permission bits, as four octal digits: a directory with mode 040775 shows as
    // "0775".
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Whether the control socket in `directory` fits a socket address.
bool socketFits(const std::string& directory) {
    // Strictly less than the size, leaving room for the terminating NUL in sun_path.
    return runtimeFolderIn(directory).socketFile.size() < sizeof(sockaddr_un::sun_path);
}

// The lock and socket in `directory`, or why it is not to be used.
std::string usableTrouble(const std::string& directory, uid_t uid) {
    // Others may read here, so 0755 passes; only group or other write bits fail.
    if (std::string trouble = runtimeFolderTrouble(directory, uid, true); !trouble.empty())
        return trouble;
    if (!socketFits(directory)) return "too long a path for a socket";
    return {};
}

}  // namespace

RuntimeSearch processRuntimeSearch() {
    RuntimeSearch search;
    search.xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    search.uid = getuid();
    return search;
}

RuntimeFolder runtimeFolderIn(const std::string& directory) {
    RuntimeFolder folder;
    folder.directory = directory;
    const std::string base = directory + "/" + kProgramName;
    folder.lockFile = base + ".lock";
    folder.socketFile = base + ".socket";
    return folder;
}

std::string runtimeFolderTrouble(const std::string& directory, uid_t uid, bool othersMayRead) {
    struct stat st {};
    // lstat, not stat: a link is reported as a link and is not judged by its target.
    if (lstat(directory.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != uid) return "owned by user " + std::to_string(st.st_uid);
    // With othersMayRead, the mask 022 catches only write bits. Otherwise 077 refuses any group or
    // other access, so 0750 fails with "mode 0750, open to other users".
    if (st.st_mode & (othersMayRead ? 022 : 077))
        return "mode " + octal(st.st_mode) + ", open to other users";
    return {};
}

std::string socketPathProblem(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISSOCK(st.st_mode)) return {};
    const char* what = S_ISDIR(st.st_mode)   ? "a folder"
                       : S_ISLNK(st.st_mode) ? "a symbolic link"
                                             : "a file that is not a socket";
    return std::string(what) + " is in the way of the control socket " + path +
           "; remove it and start the program again";
}

RuntimeFolder findRuntimeFolder(const RuntimeSearch& search) {
    std::string passedOver;
    const char* xdg = search.xdgRuntimeDir;
    if (xdg && xdg[0] != '\0') {
        const std::string dir = xdg;
        std::string trouble;
        // A relative XDG_RUNTIME_DIR is refused without touching the disk.
        if (dir[0] != '/') {
            trouble = "not an absolute path";
        } else {
            // Missing, it is made as the base directory rules describe it; the owner and the
            // mode are checked all the same.
            mkdir(dir.c_str(), 0700);
            trouble = usableTrouble(dir, search.uid);
        }
        if (trouble.empty()) return runtimeFolderIn(dir);
        passedOver = "XDG_RUNTIME_DIR (" + dir + ") not used: " + trouble;
    }
    const std::string login = search.loginRuntimeRoot + "/" + std::to_string(search.uid);
    // The login folder is never created; it is used only when it already passes the same checks.
    if (usableTrouble(login, search.uid).empty()) {
        RuntimeFolder folder = runtimeFolderIn(login);
        folder.passedOver = passedOver;
        return folder;
    }
    const std::string fallback =
        search.fallbackParent + "/" + kProgramName + "-" + std::to_string(search.uid);
    // The result of mkdir is ignored: whatever is at the path afterwards is judged by the lstat
    // below.
    mkdir(fallback.c_str(), 0700);
    struct stat st {};
    // The user's own folder with a wider mode is narrowed; anything else is left alone.
    if (lstat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == search.uid &&
        (st.st_mode & 077) != 0)
        chmod(fallback.c_str(), 0700);
    RuntimeFolder folder = runtimeFolderIn(fallback);
    folder.passedOver = passedOver;
    // The stricter check (othersMayRead false) applies to the fallback folder: any group or other
    // bit refuses it. An unusable folder is still returned, with problem set, so callers read the
    // refusal from it.
    if (std::string trouble = runtimeFolderTrouble(fallback, search.uid, false); !trouble.empty())
        folder.problem = "the runtime folder " + fallback + " cannot be used (" + trouble +
                         "): remove it, or set XDG_RUNTIME_DIR to a folder of your own";
    else if (!socketFits(fallback))
        folder.problem = "the runtime folder " + fallback + " is too long a path for a socket";
    return folder;
}

RuntimeFolder findRuntimeFolder() { return findRuntimeFolder(processRuntimeSearch()); }

}  // namespace launcher
