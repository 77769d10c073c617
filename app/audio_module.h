#pragma once

#include <string>

#include "base/outcome.h"
#include "launcher/file_locations.h"  // kModuleFileName
#include "resources/store.h"

namespace app {

// Puts `image` at `path`, then sets the file's mode to 0644. A failed write is returned; the
// file there then stays as it was.
// - Nothing there: the image is written as a new file.
// - A regular file whose bytes are not the image (cut short, left by another build of the
//   program): it is replaced by the image in one step, so a program still running from the old
//   file keeps its own copy. A file that cannot be replaced stays as it is.
// - Anything else (a directory, a symbolic link, a FIFO) is left alone and is never opened.
// The bytes go to a temporary file first and are moved into place only when complete, so a
// failed write (a full disk) never leaves a cut-short module behind.
base::Outcome writeAudioModule(const std::string& path, resources::Bytes image);

}  // namespace app
