#pragma once
// Starts a program for the install tests: any path, arguments, a full environment of the
// test's choosing, optionally as another user; stdout and stderr kept in files.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace installtest {

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};
// The unprivileged account the tests run the installed program as.
inline constexpr User kNobody{65534, 65534};

class Process {
  public:
    Process() = default;
    ~Process();  // kills the process if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // `outputDir` receives stdout.txt and stderr.txt. The environment is exactly `env`.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& outputDir,
               const User* user = nullptr);
    bool running();
    // The exit status, or -1 when still running after timeoutMs or ended by a signal.
    int wait(int timeoutMs);
    void kill(int signal = 9);
    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outputDir_;
};

// Runs to the end (at most timeoutMs); returns the exit status, fills out and err.
int runToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, std::string& out, std::string& err,
             const User* user = nullptr, int timeoutMs = 10000);

std::string readFile(const std::string& path);
// Runs a shell command, returns its stdout.
std::string shell(const std::string& command);
// A fresh folder under /tmp that `user` owns (mode 0755); removed by the destructor.
struct TempDir {
    explicit TempDir(const User* user = nullptr);
    ~TempDir();
    std::string path;
};
// Every file and folder under `root` with its size and mode, one per line, sorted: two
// listings are equal when nothing was added, removed or changed in size or mode.
std::string treeListing(const std::string& root);

}  // namespace installtest
