#pragma once
// The program is two files: the `soundboard` executable, a launcher that needs nothing but the
// C and C++ runtime, and the window library, which holds the window and everything behind it
// (toolkit, audio, hotkeys, the embedded clips and pictures). The launcher answers what needs
// no window itself (options, remote commands: no toolkit is loaded for them) and loads the
// window library only to start the window. Every file location stays computed from the
// executable's folder (/proc/self/exe), as the library runs inside the launcher's process.
//
// The launcher looks for the window library by an explicit path, relative to its own folder:
// beside itself (a build or a copy in a folder of its own), else in the installed private
// library folder (bin/ → lib/soundboard/). Nothing is searched on the library path, and the
// executable carries no RUNPATH.

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kWindowLibraryFileName = "libsoundboard-window.so";
// The window library's entry: extern "C" int soundboard_window_main(int argc, char** argv),
// the window half of a start (entry.h runWindow); returns the process's exit status.
inline constexpr const char* kWindowEntryName = "soundboard_window_main";

// Where the launcher in `runDirectory` looks for the window library, in order.
std::vector<std::string> windowLibraryCandidates(const std::string& runDirectory);

// Loads the window library of the launcher in `runDirectory` and runs its entry. When it
// cannot be found or loaded, one line on stderr names the path and the loader's reason, and
// the status is 1.
int runWindowLibrary(const std::string& runDirectory, int argc, char** argv);

}  // namespace app
