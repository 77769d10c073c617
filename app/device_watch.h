#pragma once
// Follows the audio library's device list while the program runs: a thread asks for the
// devices once a period (one enumeration of the server's sinks) and hands every list that
// differs from the one before to a listener on the thread that started the watch.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/bass_binding.h"
#include "audio/device_choice.h"

class QObject;

namespace app {

class DeviceWatch {
  public:
    using Listener = std::function<void(const audio::OutputDevices&)>;

    explicit DeviceWatch(std::chrono::milliseconds period = std::chrono::seconds(1));
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;
    // Stops the thread; lists it found and not yet delivered are dropped.
    ~DeviceWatch();

    // Starts the thread (once). `known`: the list the caller has; `listener` runs on this
    // thread's event loop with each later list that differs.
    void start(audio::bass::Binding& library, audio::OutputDevices known, Listener listener);

  private:
    void run(audio::bass::Binding& library, audio::OutputDevices known);

    const std::chrono::milliseconds period_;
    Listener listener_;
    std::unique_ptr<QObject> relay_;  // lives on the starting thread; the listener runs there
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace app
