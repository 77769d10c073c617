/*
 * Decides whether the program keeps its files beside itself or in the user's configuration folder,
 * and creates that folder. findFileLocations chooses portable mode when the run directory is
 * writable and searchable and, once links and dots are resolved, none of the installed program
 * folders. In any other case the settings go under userConfigHome plus the program name, and no
 * module file is set. makeSettingsDirectory then creates the settings folder and its parent, one
 * level each.
 */
#include "launcher/file_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace launcher {

namespace {

std::string accountHome() {
    // Room for the strings of the account entry; when it is too small getpwuid_r fails and the
    // home folder comes back empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

// mkdir that counts an existing directory as success.
base::Outcome makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return base::Outcome::success();
    // Any error other than EEXIST is returned as it is.
    if (errno != EEXIST) return base::Outcome::fromErrno();
    struct stat st {};
    // EEXIST also comes from a file of that name, so stat checks for a directory; anything else
    // fails with ENOTDIR.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return base::Outcome::success();
    return base::Outcome::failure(ENOTDIR);
}

// The folder itself, links and dots resolved, as far as it exists.
std::filesystem::path resolved(const std::string& folder) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists; on error a purely lexical
    // normalization is used instead.
    std::filesystem::path path = std::filesystem::weakly_canonical(folder, error);
    if (error) path = std::filesystem::path(folder).lexically_normal();
    // "/usr/bin/" and "/usr/bin" are one folder.
    if (path.has_filename() || path == path.root_path()) return path;
    return path.parent_path();
}

bool isAnyOf(const std::string& folder, const std::vector<std::string>& folders) {
    const std::filesystem::path self = resolved(folder);
    for (const std::string& other : folders)
        if (!other.empty() && resolved(other) == self) return true;
    return false;
}

}  // namespace

std::string userConfigHome(const char* xdgConfigHome, const char* home) {
    // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
    // A missing or relative home falls back to the account entry. If that fails too, base is empty
    // and the result is "/.config".
    std::string base = home && home[0] == '/' ? std::string(home) : accountHome();
    // "/home/u" and "/home/u/" both give "/home/u/.config".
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

std::vector<std::string> installedProgramFolders() {
    return {SB_INSTALL_FULL_BINDIR, "/usr/bin",      "/usr/sbin", "/bin",
            "/usr/games",           "/usr/local/bin"};
}

FileLocations findFileLocations(const std::string& runDirectory,
                                const std::vector<std::string>& installedFolders) {
    // access checks the real user, so root passes for any folder; the installed-folder list keeps
    // root out of portable mode there.
    if (access(runDirectory.c_str(), W_OK | X_OK) == 0 && !isAnyOf(runDirectory, installedFolders))
        return portableFileLocations(runDirectory);
    FileLocations files;
    files.runDirectory = runDirectory;
    files.portable = false;
    files.settingsDirectory =
        userConfigHome(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")) + "/" + kProgramName;
    files.settingsFile = files.settingsDirectory + "/" + kSettingsFileName;
    return files;
}

base::Outcome makeSettingsDirectory(const FileLocations& locations) {
    // The run directory is there already.
    if (locations.portable) return base::Outcome::success();
    const std::string& dir = locations.settingsDirectory;
    // For "/home/u/.config/soundboard" the parent "/home/u/.config" is made first. A path without
    // a slash, or with only a leading one, gets its own folder made and nothing else.
    const std::size_t slash = dir.rfind('/');
    // Only the configuration folder and the program's folder in it are made; a missing home
    // folder is not.
    if (slash != std::string::npos && slash > 0) {
        if (base::Outcome parent = makeDirectory(dir.substr(0, slash)); !parent) return parent;
    }
    return makeDirectory(dir);
}

}  // namespace launcher
