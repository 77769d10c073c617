#include "app/launch.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/control_client.h"
#include "app/file_locations.h"
#include "app/remote_request.h"
#include "app/run_directory.h"

namespace app {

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

}  // namespace app
