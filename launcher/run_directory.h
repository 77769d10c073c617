#pragma once

#include <string>

namespace launcher {

// The directory of the running executable (/proc/self/exe), without a trailing slash.
std::string executableDirectory();
// Fixes the run directory: the executable's directory, made the current directory; returns it.
std::string fixRunDirectory();

}  // namespace launcher
