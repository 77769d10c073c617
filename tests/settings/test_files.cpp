/*
 * Tells whether a path exists, counting a dangling symlink as existing.
 */
#include "tests/settings/test_files.h"

#include <filesystem>

namespace settingstest {

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace settingstest
