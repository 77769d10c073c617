#pragma once
// Runs the real program for end-to-end tests: a copy of build/soundboard (one file) in a fresh
// run directory of its own (the program keeps its files beside itself), with the environment the
// test gives, stderr kept in a file.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace testsupport {

class ProgramRunner {
  public:
    // Makes a new, empty run directory under /tmp with a copy of the program in it: by default
    // build/soundboard, or the executable `program` (a build of it for comparisons; an earlier
    // build's window library beside it comes along).
    ProgramRunner();
    explicit ProgramRunner(const std::string& program);
    // Kills the program if it still runs and removes the directory; a sanitizer report on the
    // program's stderr fails the current test.
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    const std::string& runDirectory() const { return directory_.path; }
    std::string path(const std::string& name) const { return directory_.file(name); }
    // Puts a copy of `source` into the run directory as `name`.
    void install(const std::string& source, const std::string& name) const;
    // Puts a symbolic link to `target` into the run directory as `name`. A module of the
    // test's own (a recording library) goes in as a link at .bass.so: the program replaces a
    // regular file there whose bytes are not its own module, but leaves a link alone.
    void link(const std::string& target, const std::string& name) const;

    // Starts the program with the current environment plus `env`, less the variables named in
    // `unset`; XDG_RUNTIME_DIR is a folder of the run directory's own unless `env` names one.
    bool start(const std::map<std::string, std::string>& env = {},
               const std::vector<std::string>& unset = {});
    bool running();
    // Waits up to timeoutMs for the program to end; its exit status, or -1 (still running or
    // killed by a signal; see signal()).
    int wait(int timeoutMs);
    int signal() const { return signal_; }
    void kill();
    pid_t pid() const { return pid_; }
    std::string stderrText() const;

  private:
    TemporaryDirectory directory_;
    TemporaryDirectory runtime_;  // XDG_RUNTIME_DIR of the program, mode 0700
    pid_t pid_ = -1;
    int status_ = -1;
    int signal_ = 0;
};

}  // namespace testsupport
