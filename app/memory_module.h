#pragma once

#include <string>

#include "resources/store.h"

namespace app {

// Puts `image` into an anonymous in-memory file (memfd_create), sealed against writes, and
// returns a path that dlopen loads it from: "/proc/self/fd/N". Nothing is written to any file
// system. The file stays open for the life of the process. Empty when it cannot be made.
std::string audioModuleInMemory(resources::Bytes image);

}  // namespace app
