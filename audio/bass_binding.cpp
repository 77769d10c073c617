#include "audio/bass_binding.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace audio::bass {

namespace {

// Loads the module file at `path` when it is a regular file. Whatever else stands there (a
// FIFO, a device, a directory) is a module that cannot be loaded: the loader's own open of a
// FIFO would wait for a writer for ever. The loader is handed the very file that was checked,
// through its descriptor, so nothing put in its place meanwhile is loaded instead; named under
// the process's own id, not "self", as a debugger opens that name in its own process.
void* loadModuleFile(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        why = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? "a link to nothing"
                                                                   : std::strerror(errno);
        return nullptr;
    }
    void* module = nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "a directory";
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISFIFO(st.st_mode) ? "a FIFO" : "not a regular file";
    } else {
        const std::string byDescriptor =
            "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
        module = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = dlerror();
            why = error ? error : "not a library";
        }
    }
    close(fd);  // a loaded module keeps its own mapping
    return module;
}

// The functions the program binds: one slot each, looked up by name on first use.
enum Function {
    kInit,
    kGetDeviceInfo,
    kStreamCreateFile,
    kChannelPlay,
    kChannelSetAttribute,
    kChannelStop,
    kStreamFree,
    kFree,
    kFunctionCount
};

constexpr std::array<const char*, kFunctionCount> kFunctionNames = {
    "BASS_Init",
    "BASS_GetDeviceInfo",
    "BASS_StreamCreateFile",
    "BASS_ChannelPlay",
    "BASS_ChannelSetAttribute",
    "BASS_ChannelStop",
    "BASS_StreamFree",
    "BASS_Free",
};

}  // namespace

Binding::Binding(std::string modulePath, FailureReporter reporter, BuiltInModule builtIn)
    : modulePath_(std::move(modulePath)),
      reporter_(std::move(reporter)),
      builtIn_(std::move(builtIn)) {
    static_assert(std::tuple_size_v<decltype(slots_)> == kFunctionCount);
}

// The module stays loaded: streams and the library's own threads may still use it.
Binding::~Binding() = default;

// Reports the fatal error on stderr and through the reporter, then ends the process.
void Binding::failToBind(const char* function) {
    const std::string message = "无法从音频库 " + modulePath_ + " 载入函数 " + function +
                                " (cannot bind " + function + " from " + modulePath_ + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // The title names the module file and the function too, so the box says it at a glance
    // (and can be told apart from any other window).
    if (reporter_) reporter_(modulePath_ + ": " + function, message);
    std::_Exit(1);
}

void* Binding::loadModule() {
    if (module_) return module_;
    std::string why;
    if (!modulePath_.empty()) module_ = loadModuleFile(modulePath_, why);
    if (!module_) module_ = dlopen("libbass.so", RTLD_NOW | RTLD_LOCAL);
    if (!module_ && !modulePath_.empty() && builtIn_) {
        // The file beside the program cannot be used (and was not replaced): the program's own
        // library still can.
        const std::string builtIn = builtIn_();
        if (!builtIn.empty()) module_ = dlopen(builtIn.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module_) {
            std::fprintf(stderr,
                         "soundboard: cannot use the audio library %s (%s); using the built-in "
                         "one, from memory\n",
                         modulePath_.c_str(), why.c_str());
            std::fflush(stderr);
        }
    }
    return module_;
}

// Binds function `F` on the first call and keeps the address; safe from any thread. `Fn` is the
// type of the declaration in bass.h, so a wrapper cannot call it with other arguments.
template <int F, typename Fn>
Fn Binding::bound() {
    std::atomic<void*>& slot = slots_[F];
    void* symbol = slot.load(std::memory_order_acquire);
    if (symbol) return reinterpret_cast<Fn>(symbol);
    {
        std::lock_guard lock(bindMutex_);
        symbol = slot.load(std::memory_order_relaxed);
        if (symbol) return reinterpret_cast<Fn>(symbol);
        void* module = loadModule();
        symbol = module ? dlsym(module, kFunctionNames[F]) : nullptr;
        if (symbol) slot.store(symbol, std::memory_order_release);
    }
    // The lock is released first: the error report may need the GUI thread, which may be
    // waiting for it.
    if (!symbol) failToBind(kFunctionNames[F]);
    return reinterpret_cast<Fn>(symbol);
}

BOOL Binding::Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid) {
    return bound<kInit, decltype(&BASS_Init)>()(device, freq, flags, window, clsid);
}

BOOL Binding::GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    return bound<kGetDeviceInfo, decltype(&BASS_GetDeviceInfo)>()(device, info);
}

HSTREAM Binding::StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags) {
    return bound<kStreamCreateFile, decltype(&BASS_StreamCreateFile)>()(mem, file, offset, length,
                                                                        flags);
}

BOOL Binding::ChannelPlay(DWORD handle, BOOL restart) {
    return bound<kChannelPlay, decltype(&BASS_ChannelPlay)>()(handle, restart);
}

BOOL Binding::ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    return bound<kChannelSetAttribute, decltype(&BASS_ChannelSetAttribute)>()(handle, attrib,
                                                                              value);
}

BOOL Binding::ChannelStop(DWORD handle) {
    return bound<kChannelStop, decltype(&BASS_ChannelStop)>()(handle);
}

BOOL Binding::StreamFree(HSTREAM handle) {
    return bound<kStreamFree, decltype(&BASS_StreamFree)>()(handle);
}

BOOL Binding::Free() { return bound<kFree, decltype(&BASS_Free)>()(); }

}  // namespace audio::bass
