#include "tests/install/installed_tree.h"

#include <sys/stat.h>

#include <cstdlib>

namespace installtest {

std::string buildDir() {
    const char* dir = std::getenv("SB_BUILD_DIR");
    return dir ? dir : "build";
}

InstalledTree::InstalledTree() {
    log_ = shell("cmake --install '" + buildDir() + "' --prefix '" + dir_.path + "' 2>&1");
    // As a package manager leaves it: root's files, readable by all, writable by nobody else.
    shell("chmod -R a+rX,go-w '" + dir_.path + "'");
    struct stat st {};
    ok_ = stat(program().c_str(), &st) == 0;
}

}  // namespace installtest
