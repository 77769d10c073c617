#include "app/device_scan.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/audio_module.h"
#include "audio/bass_binding.h"
#include "audio/device_choice.h"

namespace app {

namespace {

DeviceNames askForDeviceNames() {
    DeviceNames names;
    names.reserve(audio::kLastDevice);
    for (int i = 1; i <= audio::kLastDevice; ++i) names.push_back(audio::outputDeviceName(i));
    return names;
}

struct Scan {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool taken = false;
    bool finished = false;
    DeviceNames names;
    std::thread::id worker;
    const std::function<void()>* handedOver = nullptr;  // for the waiting thread to run
    bool handedOverDone = false;
};

Scan& scan() {
    static Scan* instance = new Scan;  // never destroyed: the worker may outlive main's return
    return *instance;
}

}  // namespace

void startDeviceScan(const FileLocations& files) {
    Scan& s = scan();
    {
        std::lock_guard lock(s.mutex);
        if (s.started) return;
        s.started = true;
    }
    std::thread worker([files, &s] {
        {
            std::lock_guard lock(s.mutex);
            s.worker = std::this_thread::get_id();
        }
        // Where the folder cannot be written, nothing is written: the module path already names
        // the installed library or the image in memory.
        if (files.portable)
            writeAudioModule(audio::bass::modulePath(), resources::audioLibraryImage().content());
        DeviceNames names = askForDeviceNames();
        std::lock_guard lock(s.mutex);
        s.names = std::move(names);
        s.finished = true;
        s.changed.notify_all();
    });
    worker.detach();
}

bool deviceScanStarted() {
    Scan& s = scan();
    std::lock_guard lock(s.mutex);
    return s.started;
}

DeviceNames takeDeviceNames() {
    Scan& s = scan();
    std::unique_lock lock(s.mutex);
    if (!s.started || s.taken) {
        lock.unlock();
        return askForDeviceNames();
    }
    for (;;) {
        s.changed.wait(lock, [&s] { return s.finished || s.handedOver; });
        if (s.finished) break;
        const std::function<void()>* task = s.handedOver;
        s.handedOver = nullptr;
        lock.unlock();
        (*task)();
        lock.lock();
        s.handedOverDone = true;
        s.changed.notify_all();
    }
    s.taken = true;
    return std::move(s.names);
}

bool runOnWaitingThread(const std::function<void()>& task) {
    Scan& s = scan();
    std::unique_lock lock(s.mutex);
    if (!s.started || s.finished || s.worker != std::this_thread::get_id()) return false;
    s.handedOverDone = false;
    s.handedOver = &task;
    s.changed.notify_all();
    s.changed.wait(lock, [&s] { return s.handedOverDone; });
    return true;
}

}  // namespace app
