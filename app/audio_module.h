#pragma once

#include <string>

#include "resources/store.h"

namespace app {

// File name of the audio library module in the run directory.
inline constexpr const char* kModuleFileName = ".bass.so";

// Writes `image` to `path` when nothing exists there (a directory or a dangling link counts as
// present), then sets the file's mode to 0644 whether it was written now or was there
// before. An existing file is never replaced or compared. Failures are ignored. The bytes go
// to a temporary file first and are linked into place only when complete, so a failed write
// (a full disk) never leaves a cut-short module behind that would be kept for good.
void writeAudioModule(const std::string& path, resources::Bytes image);

}  // namespace app
