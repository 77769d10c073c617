#pragma once
// The program's binding to its audio library. Each function is looked up on its first call
// (the module in the run directory first, then libbass.so through the loader's search, then the
// program's built-in library) and kept. The module in the run directory is loaded only when it
// is a regular file, and never opened in a way that can block. A module that loads but lacks a
// function, or no module at all, reports the fatal
// error naming the module file and the function (stderr, then the failure reporter), then ends
// the process with status 1.

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "bass.h"

namespace audio::bass {

// Makes the program's own library loadable and gives the path to load it from (the image in
// memory); empty when it cannot.
using BuiltInModule = std::function<std::string()>;

// Shows a bind failure to the user (the program shows a message box); it is called on the
// thread that failed to bind, and the process ends when it returns.
using FailureReporter = std::function<void(const std::string& title, const std::string& message)>;

// One binding to the library module. The program makes one at start and hands it to the parts
// that play and pick devices; a module is never unloaded.
class Binding {
  public:
    // `modulePath`: where the module is looked for first (run directory + "/.bass.so", the
    // installed private library, or the embedded image in memory). `reporter` may be empty.
    // `builtIn`: where a module file that cannot be loaded and no libbass.so leave the program,
    // with one line on stderr saying why the file could not be used; may be empty.
    explicit Binding(std::string modulePath, FailureReporter reporter = {},
                     BuiltInModule builtIn = {});
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

    const std::string& modulePath() const { return modulePath_; }

    BOOL Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid);
    BOOL GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
    HSTREAM StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
    BOOL ChannelPlay(DWORD handle, BOOL restart);
    BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
    BOOL ChannelStop(DWORD handle);
    BOOL StreamFree(HSTREAM handle);
    BOOL Free();

  private:
    template <int F, typename Fn>
    Fn bound();
    void* loadModule();
    [[noreturn]] void failToBind(const char* function);

    const std::string modulePath_;
    const FailureReporter reporter_;
    const BuiltInModule builtIn_;
    std::mutex bindMutex_;  // guards the module load and every first look-up
    void* module_ = nullptr;
    std::array<std::atomic<void*>, 8> slots_{};
};

}  // namespace audio::bass
