#pragma once
// The program's binding to its audio library. Each function is looked up on its first call
// (the module in the run directory first, then libbass.so through the loader's search) and
// kept. The module in the run directory is loaded only when it is a regular file, and never
// opened in a way that can block. A module or function that cannot be bound reports the fatal
// error naming the module file and the function (stderr, then the failure reporter), then ends
// the process with status 1.

#include <string>

#include "bass.h"

namespace audio::bass {

// Where the module is looked for first: run directory + "/.bass.so". Set once at start-up,
// before the first call.
void setModulePath(std::string path);
const std::string& modulePath();

// Shows a bind failure to the user (the program shows a message box); it is called on the
// thread that failed to bind, and the process ends when it returns.
using FailureReporter = void (*)(const std::string& title, const std::string& message);
void setFailureReporter(FailureReporter reporter);

BOOL Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid);
BOOL GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
HSTREAM StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL ChannelPlay(DWORD handle, BOOL restart);
BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL ChannelStop(DWORD handle);
BOOL StreamFree(HSTREAM handle);
BOOL Free();

}  // namespace audio::bass
