#pragma once
// A headless Wayland compositor for end-to-end tests: weston with its headless backend and the
// pixman renderer, on a socket of its own (sbw-<test pid>-<n>) in a runtime folder of its own
// (mode 0700), one 1024 × 768 output. weston-screenshooter saves that output; weston lets it only
// with the debug protocol on (--debug), and hangs in it without --use-pixman.

#include <sys/types.h>

#include <map>
#include <string>

#include "tests/support/temporary_directory.h"

namespace testsupport {

class Weston {
  public:
    // Starts weston and waits up to 10 s for its socket. With `xwayland`, weston also runs an
    // XWayland server; its display name is xwaylandDisplay().
    explicit Weston(bool xwayland = false);
    // Stops weston (and with it its shell, its keyboard and XWayland).
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool ok() const { return problem_.empty(); }
    // Why it did not start.
    const std::string& problem() const { return problem_; }
    // The socket's full path, which a client takes as WAYLAND_DISPLAY whatever its
    // XDG_RUNTIME_DIR.
    std::string socketPath() const { return dir_.file("runtime/" + socket_); }
    // ":N" of its XWayland server, or empty.
    const std::string& xwaylandDisplay() const { return xDisplay_; }
    // What a native client of this compositor runs with.
    std::map<std::string, std::string> clientEnvironment() const;
    // Saves the output as a PNG with weston-screenshooter; the file's path, or empty with the
    // reason in `why`.
    std::string screenshot(std::string* why);
    // weston's own output so far.
    std::string log() const;

  private:
    TemporaryDirectory dir_;
    std::string socket_;
    std::string xDisplay_;
    std::string problem_;
    pid_t pid_ = -1;
    int shots_ = 0;
};

}  // namespace testsupport
