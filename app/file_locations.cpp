/*
 * Decides where settings and the audio module live. A run directory the user may write and enter
 * is used for both (portable); otherwise settings go to the user's configuration folder and the
 * module path is left empty. A set of locations stored with setFileLocations is returned by
 * fileLocationsFor only for the same run directory.
 */
#include "app/file_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace app {

namespace {

// Empty runDirectory means nothing was stored, and fileLocationsFor then falls back to the
// portable layout.
FileLocations g_locations;

std::string accountHome() {
    // An entry that does not fit makes getpwuid_r fail, which counts here as no home folder.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

// mkdir that counts an existing directory as success.
bool makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // A file of that name is reported as ENOTDIR rather than EEXIST, so the caller sees why.
    errno = ENOTDIR;
    return false;
}

}  // namespace

std::string userConfigHome(const char* xdgConfigHome, const char* home) {
    // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
    // HOME "/home/u" gives "/home/u/.config"; a relative or missing HOME uses the account's home,
    // and if that is empty too the result is "/.config".
    std::string base = home && home[0] == '/' ? std::string(home) : accountHome();
    if (base.empty() || base.back() != '/') base.push_back('/');
    base.append(".config");
    return base;
}

FileLocations portableFileLocations(const std::string& runDirectory) {
    FileLocations files;
    files.runDirectory = runDirectory;
    files.portable = true;
    files.settingsDirectory = runDirectory;
    files.settingsFile = runDirectory + "/" + kSettingsFileName;
    files.moduleFile = runDirectory + "/" + kModuleFileName;
    return files;
}

FileLocations findFileLocations(const std::string& runDirectory) {
    // Portable only when the run directory is both writable and searchable; the module path is
    // filled only in that case.
    if (access(runDirectory.c_str(), W_OK | X_OK) == 0) return portableFileLocations(runDirectory);
    FileLocations files;
    files.runDirectory = runDirectory;
    files.portable = false;
    files.settingsDirectory =
        userConfigHome(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")) + "/" + kProgramName;
    files.settingsFile = files.settingsDirectory + "/" + kSettingsFileName;
    return files;
}

FileLocations fileLocationsFor(const std::string& runDirectory) {
    if (!g_locations.runDirectory.empty() && g_locations.runDirectory == runDirectory)
        return g_locations;
    return portableFileLocations(runDirectory);
}

void setFileLocations(FileLocations locations) { g_locations = std::move(locations); }

bool makeSettingsDirectory(const FileLocations& locations) {
    if (locations.portable) return true;  // the run directory is there already
    const std::string& dir = locations.settingsDirectory;
    // For "/home/u/.config/soundboard" this makes "/home/u/.config" and then the full path; slash
    // > 0 keeps a folder right under the root from asking for an empty parent.
    const std::size_t slash = dir.rfind('/');
    // Only the configuration folder and the program's folder in it are made; a missing home
    // folder is not.
    if (slash != std::string::npos && slash > 0 && !makeDirectory(dir.substr(0, slash)))
        return false;
    return makeDirectory(dir);
}

}  // namespace app
