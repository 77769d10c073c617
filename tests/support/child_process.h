#pragma once
// Starting and ending the helper programs that test support runs beside the program (weston,
// its screenshot tool, a portal backend): each with the test's environment plus some
// variables, output to a file.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Starts `argv` (searched in PATH) with the current environment plus `env`, less the variables
// named in `unset`, stdin from /dev/null, stdout and stderr appended to `output`, in `directory`
// if given; its pid, or -1.
pid_t spawnProcess(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& output,
                   const std::string& directory = {}, const std::vector<std::string>& unset = {});

// Waits up to `wait` for the child to end; its exit status, or -1 when it did not end in time
// (it is killed then) or ended by a signal.
int finishProcess(pid_t pid, std::chrono::milliseconds wait);

// Ends the child: SIGTERM, then SIGKILL after `wait`; reaps it.
void stopProcess(pid_t pid, std::chrono::milliseconds wait = std::chrono::seconds(5));

// Processes whose environment holds `entry` ("NAME=value") exactly: how the services a private
// bus starts, detached from it, are found again.
std::vector<pid_t> processesWithEnvironment(const std::string& entry);

// Ends every process whose environment holds `entry`: SIGTERM for a second, then SIGKILL, for
// up to two seconds in all.
void endProcessesWithEnvironment(const std::string& entry);

}  // namespace testsupport
