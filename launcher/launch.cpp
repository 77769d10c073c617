#include "launcher/launch.h"

#include <cstdio>

#include "launcher/command_line.h"
#include "launcher/control_client.h"
#include "launcher/file_locations.h"
#include "launcher/remote_request.h"
#include "launcher/run_directory.h"

namespace launcher {

int answerWithoutWindow(int argc, char** argv) {
    const FileLocations files = findFileLocations(executableDirectory());
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, files); status >= 0) return status;
    // A remote command goes to the running copy; this process starts no window of its own.
    const RemoteRequest remote = remoteRequestOf(commandLine);
    if (!remote.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, remote.error.c_str(), usageText().c_str());
        return 2;
    }
    if (!remote.line.empty()) return sendRemoteRequest(remote.line, controlSocketPath());
    return -1;
}

}  // namespace launcher
