/*
 * Times how long a spawned program takes until one of its windows is fully painted, from X events
 * alone. The constructor connects to the display, checks for the Damage extension and subscribes
 * to the root window's substructure events. measure then spawns the program and keeps a map from
 * each new top-level window to its per-pixel coverage. Damage rectangles count only once that
 * window is mapped, and the time is taken when one window is wholly covered. After the first frame
 * or the deadline, it kills the program and drains events until its windows are destroyed, and
 * summarize turns many runs into a median and p99.
 */
#include "bench/app/first_frame.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>

// The process environment, handed to posix_spawn so the child inherits it.
extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// A window of the started program may be gone before its Damage object is made.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One top-level window of the started program, and which of its pixels drawing has reached
// since it was mapped.
struct Watched {
    int width = 0, height = 0;
    bool mapped = false;
    // One byte per pixel, row by row: 1 once any damage rectangle has covered it.
    std::vector<std::uint8_t> drawn;
    long remaining = 0;

    void resize(int w, int h) {
        width = w;
        height = h;
        drawn.assign(std::size_t(w) * std::size_t(h), 0);
        // Coverage starts over on each resize, so a window resized mid-draw must be covered again
        // in full; an 800x600 window starts with 480000 pixels left.
        remaining = long(w) * h;
    }
    // Marks a drawn rectangle; true once every pixel has been drawn.
    bool draw(int x, int y, int w, int h) {
        // Clamps the rectangle to the window; with x = -10, w = 30 on a 20-wide window, columns 0
        // to 19 are marked.
        const int x0 = std::max(0, x), y0 = std::max(0, y);
        const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
        for (int row = y0; row < y1; ++row) {
            std::uint8_t* line = drawn.data() + std::size_t(row) * std::size_t(width);
            for (int col = x0; col < x1; ++col) {
                // Only a pixel's first marking lowers the count, so overlapping rectangles are not
                // counted twice.
                remaining -= line[col] == 0;
                line[col] = 1;
            }
        }
        return remaining == 0;
    }
};

}  // namespace

FirstFrameWatcher::FirstFrameWatcher() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    int errorBase = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &errorBase)) return;
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Discarding queued events here means the first events read come after the root subscription.
    XSync(display_, True);
    ok_ = true;
}

FirstFrameWatcher::~FirstFrameWatcher() {
    if (display_) XCloseDisplay(display_);
}

StartTimes FirstFrameWatcher::measure(const std::function<pid_t()>& start) {
    XSync(display_, True);  // whatever came before this run is not part of it
    std::map<Window, Watched> windows;
    StartTimes times;
    const Clock::time_point begin = Clock::now();
    times.startUs =
        std::chrono::duration_cast<std::chrono::microseconds>(begin.time_since_epoch()).count();
    const pid_t pid = start();
    // A failed spawn returns with only startUs set and both times at -1.
    if (pid < 0) return times;
    const Clock::time_point deadline = begin + std::chrono::seconds(10);
    bool killed = false;
    auto kill9 = [&] {
        if (killed) return;
        killed = true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    // Until the first frame, then until the killed program's windows are gone.
    for (;;) {
        // Once done, the program is killed exactly once; the loop then keeps reading so
        // DestroyNotify can empty the map.
        const bool done = times.firstFrame >= 0 || Clock::now() > deadline;
        if (done) kill9();
        if (done && windows.empty()) break;
        if (!XPending(display_)) {
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            const int waitMs = done ? 2000 : 50;
            if (poll(&fd, 1, waitMs) == 0 && done) break;  // windows that never went away
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify) {
            const XCreateWindowEvent& created = event.xcreatewindow;
            // Override-redirect windows are not watched, and a repeated CreateNotify must not
            // reset a window's coverage.
            if (created.override_redirect || windows.count(created.window)) continue;
            windows[created.window].resize(created.width, created.height);
            // Every drawing into the window is reported as its own rectangle.
            XDamageCreate(display_, created.window, XDamageReportRawRectangles);
            XFlush(display_);
        } else if (event.type == ConfigureNotify) {
            const XConfigureEvent& configured = event.xconfigure;
            auto it = windows.find(configured.window);
            if (it != windows.end() &&
                (configured.width != it->second.width || configured.height != it->second.height))
                it->second.resize(configured.width, configured.height);
        } else if (event.type == MapNotify) {
            auto it = windows.find(event.xmap.window);
            if (it == windows.end() || it->second.mapped) continue;
            it->second.mapped = true;
            // Only the first window mapped sets this time.
            if (times.mapped < 0) times.mapped = msSince(begin);
        } else if (event.type == DestroyNotify) {
            windows.erase(event.xdestroywindow.window);
        } else if (event.type == damageEvent_ + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            auto it = windows.find(damage.drawable);
            // Drawing before the map is not counted, and nothing after the first frame changes it.
            if (it == windows.end() || !it->second.mapped || times.firstFrame >= 0) continue;
            if (it->second.draw(damage.area.x, damage.area.y, damage.area.width,
                                damage.area.height))
                times.firstFrame = msSince(begin);
        }
    }
    // A quiet moment between runs, so one start's tail does not slow the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return times;
}

pid_t spawnProgram(const char* program) {
    pid_t pid;
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

Summary summarize(const std::vector<double>& ms) {
    Summary summary;
    std::vector<double> reached;
    for (double v : ms) {
        // Negative times are runs that never got there: counted as failures, left out of the
        // statistics.
        if (v < 0)
            ++summary.failed;
        else
            reached.push_back(v);
    }
    if (reached.empty()) return summary;
    std::sort(reached.begin(), reached.end());
    const std::size_t n = reached.size();
    // With n = 4, the median is the mean of reached[1] and reached[2].
    summary.median = n % 2 ? reached[n / 2] : (reached[n / 2 - 1] + reached[n / 2]) / 2;
    // Nearest rank: n = 200 gives rank 198, so reached[197]; n = 50 gives rank 50, the largest
    // value.
    const std::size_t rank = std::size_t(std::ceil(0.99 * double(n)));
    summary.p99 = reached[std::max<std::size_t>(rank, 1) - 1];
    return summary;
}

}  // namespace bench
