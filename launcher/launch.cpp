#include "launcher/launch.h"

#include <cstdio>

#include "launcher/command_line.h"
#include "launcher/file_locations.h"
#include "launcher/remote_request.h"
#include "launcher/run_directory.h"
#include "launcher/runtime_folder.h"

namespace launcher {

int answerWithoutWindow(int argc, char** argv) {
    const FileLocations files = findFileLocations(executableDirectory());
    CommandLine commandLine = parseCommandLine(argc, argv);
    // A remote command goes to the running copy; this process starts no window of its own.
    const RemoteRequest remote = remoteRequestOf(commandLine);
    // --help and --version answer alone, like each remote command: two commands at once are
    // refused, not one of them dropped.
    if (commandLine.error.empty() && (commandLine.has("help") || commandLine.has("version")) &&
        (!remote.line.empty() || !remote.error.empty()))
        commandLine.error =
            "give --help or --version alone, not with --play, --stop, --volume or "
            "--toggle-window";
    if (const int status = answerCommandLine(commandLine, files); status >= 0) return status;
    if (!remote.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, remote.error.c_str(), usageText().c_str());
        return 2;
    }
    if (!remote.line.empty()) return sendRemoteRequest(remote.line, findRuntimeFolder());
    return -1;
}

}  // namespace launcher
