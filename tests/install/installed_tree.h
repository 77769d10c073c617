#pragma once
// The program installed the way the install rules put it: `cmake --install` of this build
// into a fresh prefix under /tmp, owned by root and closed to writes by anyone else.

#include <string>

#include "tests/install/process.h"

namespace installtest {

class InstalledTree {
  public:
    // Installs into a new prefix; ok() tells whether that worked (log() tells why not).
    InstalledTree();
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    const std::string& prefix() const { return dir_.path; }
    std::string program() const { return dir_.path + "/bin/soundboard"; }

  private:
    TempDir dir_;
    bool ok_ = false;
    std::string log_;
};

// Build directory of this test run (SB_BUILD_DIR).
std::string buildDir();

}  // namespace installtest
