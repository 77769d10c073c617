#pragma once
// The audio library's part of start-up, moved off the GUI thread: a worker started before the
// window is built writes the module file beside the program (portable runs), loads the module
// and asks it for every device name, while the GUI thread builds the window. The device list
// is filled from its result before the window is first shown, so the window looks exactly as
// when the names are asked for on the GUI thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/file_locations.h"

namespace app {

// The names of devices 1..kLastDevice as the library gave them; nullopt where it had none.
using DeviceNames = std::vector<std::optional<std::string>>;

// Starts the worker. The module path must be set already. At most one scan per process.
void startDeviceScan(const FileLocations& files);

// Whether a scan was started (the module file is then written by the worker).
bool deviceScanStarted();

// The device names: the worker's, waited for, when a scan was started and not yet taken;
// otherwise asked for here and now. While it waits, it runs on this thread what the worker
// hands over (the message box of a module that cannot be bound).
DeviceNames takeDeviceNames();

// For code on the worker that needs the GUI thread: when called on the worker, `task` runs on
// the thread waiting in takeDeviceNames (once it waits) and this returns after it; false (and
// nothing run) when not called on the worker.
bool runOnWaitingThread(const std::function<void()>& task);

}  // namespace app
