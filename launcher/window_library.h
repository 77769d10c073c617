#pragma once
// The program is one executable in two parts. The launcher, linked against the C and C++ runtime
// alone, answers what needs no window itself (options, remote commands: no toolkit is loaded for
// them). The window library (the window and everything behind it: toolkit, audio, hotkeys) is
// embedded in the executable as an image, and the launcher loads it from memory only to start
// the window. The clips, pictures and the audio module stay in the launcher's read-only data;
// the window library reaches them through the table handed to its entry, so its image is small
// and copying it at a start is cheap. Every file location stays computed from the executable's
// folder (/proc/self/exe), as the library runs inside the launcher's process.

#include "resources/store.h"

namespace launcher {

// The resource store as the launcher holds it (resources/store.h), for the window library.
struct WindowResources {
    const resources::ResourceBlob& (*clipBlock)(int button);
    const resources::ResourceBlob& (*slideBlock)(int box, int k);
    const resources::ResourceBlob& (*trayIconImage)();
    const resources::ResourceBlob& (*audioLibraryImage)();
    const resources::LayoutPicture* (*layoutPictureOf)(int box);
};

// The window library's entry: the window half of a start (entry.h runWindow), with the
// launcher's resource store; returns the process's exit status.
using WindowEntry = int (*)(int argc, char** argv, const WindowResources* resources);
inline constexpr const char* kWindowEntryName = "soundboard_window_main";
// The name of its in-memory file, as /proc/<pid>/maps shows it ("/memfd:<name> (deleted)").
inline constexpr const char* kWindowImageName = "soundboard-window";

// The embedded image of the window library.
resources::Bytes windowLibraryImage();

// Loads the embedded window library from memory and runs its entry. When it cannot be loaded,
// one line on stderr gives the loader's reason, and the status is 1.
int runWindowLibrary(int argc, char** argv);

}  // namespace launcher
