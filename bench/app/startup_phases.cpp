// Where a Qt program's start-up goes, seen from inside: preloaded (LD_PRELOAD) into the program
// by startup_time --phases, it stands in front of three Qt functions and writes the moment each
// is first reached, as CLOCK_MONOTONIC microseconds, one "name time" line each, to the file that
// SB_PHASES_FILE names:
//   qapp-begin, qapp-end  the QApplication constructor (entered: libraries loaded and started)
//   show                  the first QWidget::show (the window built)
//   flush-begin/-end      the first backing-store flush after it (the first frame painted and
//                         handed to the X server)
// It links no Qt library itself, so a program that loads Qt late (a launcher that opens its
// window library) still loads it at the same moment. Each call goes on to the real function.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int phaseFile() {
    static const int fd = [] {
        const char* path = std::getenv("SB_PHASES_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

// One write per line, so a kill right after leaves whole lines.
void mark(const char* name) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int fd = phaseFile();
    if (fd < 0) return;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%s %lld\n", name,
                      static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    if (length > 0 && write(fd, line, static_cast<size_t>(length)) < 0) {
        // Nothing to do: the benchmark counts a run without its lines as failed.
    }
}

// The real function in the Qt library already loaded. Not through RTLD_NEXT alone: a launcher
// that opens its window library with RTLD_LOCAL keeps Qt out of the global scope.
template <typename Function>
Function real(const char* library, const char* symbol) {
    void* found = nullptr;
    if (void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
        found = dlsym(handle, symbol);
        dlclose(handle);
    }
    if (!found) found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "startup_phases: %s not found\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

constexpr char kWidgets[] = "libQt6Widgets.so.6";
constexpr char kGui[] = "libQt6Gui.so.6";

bool shown = false;
bool flushed = false;

}  // namespace

// The Itanium ABI names of the three, each taking its object as the first argument.
extern "C" {

// QApplication::QApplication(int&, char**, int)
__attribute__((visibility("default"))) void _ZN12QApplicationC1ERiPPci(void* self, int* argc,
                                                                       char** argv, int flags) {
    using Constructor = void (*)(void*, int*, char**, int);
    static const auto constructor = real<Constructor>(kWidgets, "_ZN12QApplicationC1ERiPPci");
    mark("qapp-begin");
    constructor(self, argc, argv, flags);
    mark("qapp-end");
}

// QWidget::show()
__attribute__((visibility("default"))) void _ZN7QWidget4showEv(void* self) {
    using Show = void (*)(void*);
    static const auto show = real<Show>(kWidgets, "_ZN7QWidget4showEv");
    if (!shown) {
        shown = true;
        mark("show");
    }
    show(self);
}

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&)
__attribute__((visibility("default"))) void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(
    void* self, const void* region, void* window, const void* offset) {
    using Flush = void (*)(void*, const void*, void*, const void*);
    static const auto flush =
        real<Flush>(kGui, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
    const bool first = shown && !flushed;
    if (first) mark("flush-begin");
    flush(self, region, window, offset);
    if (first) {
        flushed = true;
        mark("flush-end");
    }
}

}  // extern "C"
