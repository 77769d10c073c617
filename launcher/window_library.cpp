/*
 * Copies the embedded window library into a sealed in-memory file, loads it with dlopen, finds its
 * entry by name and runs it with a table of the launcher's resource accessors. A failure at any of
 * these steps becomes one line on stderr and status 1.
 */
#include "launcher/window_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "launcher/file_locations.h"
#include "launcher/memory_module.h"

// Defined in the generated window_image.S, in the executable only.
extern "C" const resources::ResourceBlob sb_window_library_image;

namespace launcher {

namespace {

const WindowResources kResources = {
    &resources::ClipBlock,         &resources::slideBlock,      &resources::trayIconImage,
    &resources::audioLibraryImage, &resources::layoutPictureOf,
};

}  // namespace

resources::Bytes windowLibraryImage() { return sb_window_library_image.content(); }

int runWindowLibrary(int argc, char** argv) {
    const std::string path = moduleInMemory(kWindowImageName, windowLibraryImage());
    std::string reason;
    void* entry = nullptr;
    if (path.empty()) {
        reason = "no in-memory file for it";
    } else if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); !library) {
        reason = dlerror();
    } else if (!(entry = dlsym(library, kWindowEntryName))) {
        reason = dlerror();
    }
    if (!entry) {
        std::fprintf(stderr, "%s: cannot load the window library: %s\n", kProgramName,
                     reason.c_str());
        return 1;
    }
    return reinterpret_cast<WindowEntry>(entry)(argc, argv, &kResources);
}

}  // namespace launcher
