#include "app/run_directory.h"

#include <unistd.h>

#include <filesystem>

namespace app {

namespace {
std::string g_runDirectory;
}

std::string executableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path(error).string();
    std::string dir = exe.parent_path().string();
    return dir.empty() ? "/" : dir;
}

const std::string& fixRunDirectory() {
    g_runDirectory = executableDirectory();
    if (chdir(g_runDirectory.c_str()) != 0) {
        // Nothing depends on the current directory: every file is addressed by full path.
    }
    return g_runDirectory;
}

const std::string& runDirectory() { return g_runDirectory; }

}  // namespace app
