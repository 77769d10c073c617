/*
 * Finds the window library beside the launcher or in its installed library folder, loads it and
 * runs its exported entry, whose return becomes the launcher's exit status.
 */
#include "app/window_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/file_locations.h"

#ifndef SB_WINDOW_LIBRARY_FROM_BINDIR
// A build may define another path; it is joined to the run directory.
#define SB_WINDOW_LIBRARY_FROM_BINDIR "../lib/soundboard/libsoundboard-window.so"
#endif

namespace app {

std::vector<std::string> windowLibraryCandidates(const std::string& runDirectory) {
    // Normalising turns "/opt/sb/bin/../lib/soundboard/libsoundboard-window.so" into
    // "/opt/sb/lib/soundboard/libsoundboard-window.so".
    return {runDirectory + "/" + kWindowLibraryFileName,
            std::filesystem::path(runDirectory + "/" SB_WINDOW_LIBRARY_FROM_BINDIR)
                .lexically_normal()
                .string()};
}

int runWindowLibrary(const std::string& runDirectory, int argc, char** argv) {
    const std::vector<std::string> candidates = windowLibraryCandidates(runDirectory);
    // The first one there; when none is, the loader's own word on the first.
    std::string path = candidates.front();
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
    }
    const char* reason = nullptr;
    // RTLD_NOW makes unresolved symbols fail here rather than later; RTLD_LOCAL keeps the
    // library's symbols out of the global scope.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = nullptr;
    if (!library) {
        reason = dlerror();
    } else if (!(entry = dlsym(library, kWindowEntryName))) {
        reason = dlerror();
    }
    if (!entry) {
        // The loader's words often begin with the path, which the line names already.
        std::string why = reason ? reason : "unknown error";
        // For example, "P: cannot open shared object file" becomes "cannot open shared object
        // file" when P is the path.
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
        std::fprintf(stderr, "%s: cannot load the window library %s: %s\n", kProgramName,
                     path.c_str(), why.c_str());
        return 1;
    }
    return reinterpret_cast<int (*)(int, char**)>(entry)(argc, argv);
}

}  // namespace app
