#pragma once
// Where the running copy keeps its lock and its control socket. One decision, made alike by
// the program at its start and by every remote command, so that both look in the same place:
//   1. $XDG_RUNTIME_DIR, made (mode 0700) when missing, if it is an absolute path to a folder of
//      the user's own (not a link) that neither the group nor others can write;
//   2. else /run/user/<uid>, the login manager's runtime folder, on the same terms (so that a
//      command run without the session's environment still finds the program);
//   3. else /tmp/soundboard-<uid>: made with mode 0700, set back to 0700 when it is the user's
//      own, refused when it is a link, not a folder or another user's.
// A folder whose socket path does not fit a socket address counts as unusable. No toolkit.

#include <sys/types.h>

#include <string>

namespace launcher {

struct RuntimeFolder {
    std::string directory;
    std::string lockFile;
    std::string socketFile;
    // Why there is no folder to use, one line for the user; empty when there is one.
    std::string problem;
    // Why $XDG_RUNTIME_DIR, though set, was passed over; empty when it was used or is unset.
    std::string passedOver;
};

// What the decision depends on; the defaults are this process's.
struct RuntimeSearch {
    const char* xdgRuntimeDir = nullptr;
    uid_t uid = 0;
    std::string loginRuntimeRoot = "/run/user";  // holds <uid>
    std::string fallbackParent = "/tmp";         // holds soundboard-<uid>
};
RuntimeSearch processRuntimeSearch();

RuntimeFolder findRuntimeFolder(const RuntimeSearch& search);
// The process's own: findRuntimeFolder(processRuntimeSearch()).
RuntimeFolder findRuntimeFolder();

// The lock and the socket in `directory`, taken as it is (tests, benchmarks).
RuntimeFolder runtimeFolderIn(const std::string& directory);

// Why `directory` may not hold the lock and the socket of user `uid` (a link, not a folder,
// another user's, writable by others); empty when it may. `othersMayRead`: mode 0755 passes.
std::string runtimeFolderTrouble(const std::string& directory, uid_t uid, bool othersMayRead);

// What is in the way at the socket path (a folder, a file, ...: anything but a socket), one
// line for the user; empty when nothing or a socket is there.
std::string socketPathProblem(const std::string& path);

}  // namespace launcher
