#pragma once
// The audio library's part of start-up, moved off the GUI thread: a worker started before the
// window is built writes the module file beside the program (portable runs), loads the module
// and asks it for every device name, while the GUI thread builds the window. The device list
// is filled from its result before the window is first shown, so the window looks exactly as
// when the names are asked for on the GUI thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass_binding.h"
#include "audio/device_choice.h"
#include "launcher/file_locations.h"

namespace app {

// Devices 1..kLastDevice as the library gave them; nullopt where it had none.
using DeviceNames = audio::OutputDevices;

class DeviceScan {
  public:
    DeviceScan();
    DeviceScan(const DeviceScan&) = delete;
    DeviceScan& operator=(const DeviceScan&) = delete;

    // Starts the worker: it writes the module file where `files` keep it beside the program
    // (the one place the program writes it), then asks `library` for the names. At most once.
    void start(const launcher::FileLocations& files, audio::bass::Binding& library);

    // Whether the worker was started.
    bool started() const;

    // The device names: the worker's, waited for, once. While it waits, it runs on this thread
    // what the worker hands over (the message box of a module that cannot be bound). Without a
    // started worker, or a second time, they are asked for here and now.
    DeviceNames takeDeviceNames(audio::bass::Binding& library);

    // For code on the worker that needs the GUI thread: when called on the worker, `task` runs
    // on the thread waiting in takeDeviceNames (once it waits) and this returns after it;
    // false (and nothing run) when not called on the worker.
    bool runOnWaitingThread(const std::function<void()>& task);

  private:
    // Shared with the detached worker, which may outlive this object at the end of the process.
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace app
