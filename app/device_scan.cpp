/*
 * Runs one background pass at start-up that may write the audio module and then lists the output
 * devices. The first consumer takes its result through takeDeviceNames. A shared State, guarded by
 * one mutex, links the detached worker and the waiting thread. While the waiter blocks, it runs
 * tasks the worker hands over, so the worker can reach the waiting thread without a deadlock.
 */
#include "app/device_scan.h"

#include "app/audio_module.h"
#include "app/logging.h"
#include "audio/device_choice.h"

namespace app {

struct DeviceScan::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool taken = false;
    bool finished = false;
    DeviceNames names;
    std::thread::id worker;
    // This points at the worker's task, which stays alive because runOnWaitingThread blocks until
    // handedOverDone is set.
    const std::function<void()>* handedOver = nullptr;  // for the waiting thread to run
    bool handedOverDone = false;
};

DeviceScan::DeviceScan() : state_(std::make_shared<State>()) {}

void DeviceScan::start(const launcher::FileLocations& files, audio::bass::Binding& library) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->started) return;
        state_->started = true;
    }
    // The lambda holds its own shared_ptr to the state, so the detached thread may outlive the
    // DeviceScan. `files` is copied, while `library` must outlive the worker.
    std::thread worker([files, &library, s = state_] {
        {
            std::lock_guard lock(s->mutex);
            s->worker = std::this_thread::get_id();
        }
        // Where the folder cannot be written, nothing is written: the module path already names
        // the installed library or the image in memory.
        if (files.portable) {
            const base::Outcome written =
                writeAudioModule(library.modulePath(), resources::audioLibraryImage().content());
            // Loading it tells the user what became of it, if anything.
            if (!written)
                qCInfo(lcSettings, "cannot write the audio module %s: %s",
                       library.modulePath().c_str(), written.message().c_str());
        }
        DeviceNames names = audio::listOutputDevices(library);
        std::lock_guard lock(s->mutex);
        s->names = std::move(names);
        s->finished = true;
        s->changed.notify_all();
    });
    worker.detach();
}

bool DeviceScan::started() const {
    std::lock_guard lock(state_->mutex);
    return state_->started;
}

DeviceNames DeviceScan::takeDeviceNames(audio::bass::Binding& library) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // Before start or after the first take, the devices are listed synchronously on the caller's
    // thread.
    if (!s.started || s.taken) {
        lock.unlock();
        return audio::listOutputDevices(library);
    }
    for (;;) {
        // Wakes either for the result or for a handed-over task, which runs with the lock
        // released.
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
    // The names are moved out, so only the first take gets the worker's list.
    return std::move(s.names);
}

bool DeviceScan::runOnWaitingThread(const std::function<void()>& task) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // Only the worker itself, before it finishes, may hand a task over. Any other thread gets
    // false and must run the task itself.
    if (!s.started || s.finished || s.worker != std::this_thread::get_id()) return false;
    s.handedOverDone = false;
    s.handedOver = &task;
    s.changed.notify_all();
    s.changed.wait(lock, [&s] { return s.handedOverDone; });
    return true;
}

}  // namespace app
