#include "app/clean_end.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "app/logging.h"

// After Qt's headers: Xlib defines Bool and Status, which they use as names.
#include <X11/Xlib.h>

namespace app {

namespace {

// Written by the signal handler, read on the event loop. Never closed: a handler may run until
// the process ends.
int g_signalPipe[2] = {-1, -1};

void onSignal(int number) {
    // Async-signal-safe: one write, errno as it was.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// The abrupt end's clean-up, set once and kept to the end of the process.
std::function<void()>* g_cleanUp = nullptr;
std::once_flag g_cleanUpDone;
pid_t g_cleanUpProcess = 0;

[[noreturn]] void cleanUpAndEnd(int status) {
    // A second thread getting here waits for the first one's clean-up.
    std::call_once(g_cleanUpDone, [] { (*g_cleanUp)(); });
    std::fflush(nullptr);
    _exit(status);
}

void onExit(int status, void*) {
    // A forked child that ends through exit() has nothing of ours to clean up.
    if (getpid() != g_cleanUpProcess) return;
    // Plain stderr: the toolkit's own exit handlers may have run already.
    std::fprintf(stderr, "soundboard.app: ending with status %d; cleaning up first\n", status);
    cleanUpAndEnd(status);
}

int onXIOError(Display* display) {
    qCWarning(lcApp, "the connection to the X server %s broke; ending",
              display ? DisplayString(display) : "");
    cleanUpAndEnd(1);
}

}  // namespace

void catchEndSignals() {
    if (g_signalPipe[0] >= 0) return;
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp, "cannot catch end signals: no pipe");
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Reset once taken: a second SIGINT (Ctrl+C again) ends a close that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

void onEndSignal(QObject* context, std::function<void(int signal)> end) {
    if (g_signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end = std::move(end)] {
        char numbers[16];
        for (;;) {
            const ssize_t n = read(g_signalPipe[0], numbers, sizeof numbers);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) end(numbers[i]);
        }
    });
}

void cleanUpOnAbruptEnd(std::function<void()> cleanUp) {
    if (g_cleanUp) return;
    g_cleanUp = new std::function<void()>(std::move(cleanUp));
    g_cleanUpProcess = getpid();
    // exit() from the toolkit when it finds its X connection broken; Xlib's I/O error handler
    // in place of the toolkit's, which would call exit() too (from any thread with a display).
    on_exit(&onExit, nullptr);
    XSetIOErrorHandler(&onXIOError);
}

}  // namespace app
