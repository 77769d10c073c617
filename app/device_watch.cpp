/*
 * Runs the polling thread behind DeviceWatch: start keeps the listener and makes a relay object on
 * the calling thread, then the thread sleeps one period, enumerates the devices and queues each
 * list that differs from the last to that relay. The destructor sets stopping_ under the mutex,
 * wakes the thread and joins it.
 */
#include "app/device_watch.h"

#include <QObject>

namespace app {

DeviceWatch::DeviceWatch(std::chrono::milliseconds period) : period_(period) {}

DeviceWatch::~DeviceWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DeviceWatch::start(audio::bass::Binding& library, audio::OutputDevices known,
                        Listener listener) {
    if (thread_.joinable()) return;
    listener_ = std::move(listener);
    relay_ = std::make_unique<QObject>();
    thread_ = std::thread(
        [this, &library, known = std::move(known)]() mutable { run(library, std::move(known)); });
}

void DeviceWatch::run(audio::bass::Binding& library, audio::OutputDevices known) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate returns true as soon as the destructor sets stopping_, so a stop ends the
        // wait at once instead of after the full period.
        if (wake_.wait_for(lock, period_, [this] { return stopping_; })) return;
        // The enumeration runs without the lock so the destructor never waits behind it; that is
        // why stopping_ is checked again after relocking.
        lock.unlock();
        audio::OutputDevices now = audio::listOutputDevices(library);
        lock.lock();
        if (stopping_) return;
        if (now == known) continue;
        known = now;
        // The relay is deleted only after this thread has ended, and a call queued for it
        // then is dropped with it.
        QMetaObject::invokeMethod(
            relay_.get(), [this, devices = std::move(now)] { listener_(devices); },
            Qt::QueuedConnection);
    }
}

}  // namespace app
