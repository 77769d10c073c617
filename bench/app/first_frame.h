#pragma once
// Start-up time to the first painted frame, seen from outside through X events: the root
// window's SubstructureNotify reports each new top-level window, a Damage object on it reports
// every drawing into it, and the first frame is painted when, after the window was mapped,
// drawing has covered all of it. No polling of the window tree.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _XDisplay Display;

namespace bench {

struct StartTimes {
    double mapped = -1;        // ms from start to the window's MapNotify
    double firstFrame = -1;    // ms from start to the window being covered by drawing
    std::int64_t startUs = 0;  // the start itself, in CLOCK_MONOTONIC microseconds
};

class FirstFrameWatcher {
  public:
    FirstFrameWatcher();  // opens $DISPLAY; ok() tells whether that and Damage worked
    ~FirstFrameWatcher();
    FirstFrameWatcher(const FirstFrameWatcher&) = delete;
    FirstFrameWatcher& operator=(const FirstFrameWatcher&) = delete;
    bool ok() const { return ok_; }

    // Starts a process with `start` (which returns its pid, or -1), waits up to 10 s for its
    // first frame, then kills it (SIGKILL, as a crash would) and waits until its windows are
    // gone. Times are -1 when that point was not reached.
    StartTimes measure(const std::function<pid_t()>& start);

  private:
    Display* display_ = nullptr;
    int damageEvent_ = 0;
    bool ok_ = false;
};

// posix_spawn of `program` with no arguments, in the current environment.
pid_t spawnProgram(const char* program);

struct Summary {
    double median = 0;
    double p99 = 0;  // nearest rank
    int failed = 0;  // runs that never reached their first frame
};
Summary summarize(const std::vector<double>& ms);

}  // namespace bench
