#include "launcher/run_directory.h"

#include <unistd.h>

#include <filesystem>

namespace launcher {

std::string executableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path(error).string();
    std::string dir = exe.parent_path().string();
    return dir.empty() ? "/" : dir;
}

std::string fixRunDirectory() {
    std::string directory = executableDirectory();
    if (chdir(directory.c_str()) != 0) {
        // Nothing depends on the current directory: every file is addressed by full path.
    }
    return directory;
}

}  // namespace launcher
