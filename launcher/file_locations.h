#pragma once
// Where the program keeps its files. Run from a folder it can write, everything stays beside
// the program, as it always has: the audio library module .bass.so and 配置.ini. Installed in
// a folder it cannot write (/usr/bin, /opt, a read-only image), it writes nothing there: the
// audio library is loaded from memory and the settings live in the user's configuration
// folder.

#include <string>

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

// Decides the locations for a program in `runDirectory`, reading the environment. Writes
// nothing.
FileLocations findFileLocations(const std::string& runDirectory);

// Everything beside the program in `runDirectory`.
FileLocations portableFileLocations(const std::string& runDirectory);

// Creates the settings folder (and the configuration folder above it) when missing, mode
// 0700 as the XDG base directory rules ask. A failure, with its error, when it cannot be made.
base::Outcome makeSettingsDirectory(const FileLocations& locations);

}  // namespace launcher
