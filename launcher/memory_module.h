#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace launcher {

// Puts `image` into an anonymous in-memory file named `name` (memfd_create), sealed against
// writes, and returns a path that dlopen loads it from: "/proc/<pid>/fd/N", with this process's
// own id rather than "self", so that a debugger (another process) can open the same file to read
// its symbols. Nothing is written to any file system. The file stays open for the life of the
// process. Empty when it cannot be made.
std::string moduleInMemory(const char* name, std::span<const std::uint8_t> image);

// The audio library module, from memory.
inline std::string audioModuleInMemory(std::span<const std::uint8_t> image) {
    return moduleInMemory("soundboard-audio-library", image);
}

}  // namespace launcher
