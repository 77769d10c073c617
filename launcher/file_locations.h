#pragma once
// Where the program keeps its files. Run from a folder it can write, everything stays beside
// the program, as it always has: the audio library module .bass.so and 配置.ini. Installed (in
// a folder it cannot write, such as a read-only image, or in one of the installed program
// folders, even when root runs it), it writes nothing there: the audio library is loaded from
// memory and the settings live in the user's configuration folder.

#include <string>
#include <vector>

#include "base/outcome.h"

namespace launcher {

// The program's name: its folder under the user's configuration folder, its runtime files,
// its menu entry and icon.
inline constexpr const char* kProgramName = "soundboard";
inline constexpr const char* kSettingsFileName = "配置.ini";
// File name of the audio library module in the run directory.
inline constexpr const char* kModuleFileName = ".bass.so";

struct FileLocations {
    // True when the run directory can be written: files beside the program.
    bool portable = true;
    std::string runDirectory;
    // The folder that holds 配置.ini, and the file itself.
    std::string settingsDirectory;
    std::string settingsFile;
    // The audio library module to load: run directory + "/.bass.so" when portable; empty
    // otherwise (then the module is loaded from the embedded image in memory).
    std::string moduleFile;
};

// The user's configuration folder: $XDG_CONFIG_HOME when set to an absolute path, else
// $HOME/.config, else the home folder of the user's account entry + "/.config".
std::string userConfigHome(const char* xdgConfigHome, const char* home);

// The folders whose programs count as installed, whoever runs them (root can write them all):
// the folder this build installs its program to (CMAKE_INSTALL_PREFIX's bindir) and the
// system's program folders /usr/bin, /usr/sbin, /bin, /usr/games and /usr/local/bin.
std::vector<std::string> installedProgramFolders();

// Decides the locations for a program in `runDirectory`, reading the environment: beside the
// program when the folder can be written and is none of `installedFolders`. Writes nothing.
FileLocations findFileLocations(
    const std::string& runDirectory,
    const std::vector<std::string>& installedFolders = installedProgramFolders());

// Everything beside the program in `runDirectory`.
FileLocations portableFileLocations(const std::string& runDirectory);

// Creates the settings folder (and the configuration folder above it) when missing, mode
// 0700 as the XDG base directory rules ask. A failure, with its error, when it cannot be made.
base::Outcome makeSettingsDirectory(const FileLocations& locations);

}  // namespace launcher
