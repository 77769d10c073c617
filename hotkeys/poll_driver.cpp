/*
 * Decides when the service is polled. begin and onChange start the timer, and onTick polls only
 * while running_ is set. In change mode, each poll that finds the service's last snapshot empty
 * stops the timer until the next change.
 */
#include "hotkeys/poll_driver.h"

#include <utility>

#include "hotkeys/hotkey_service.h"

namespace hotkeys {

PollDriver::PollDriver(PollMode mode, Timer timer, HotkeyService& service)
    : mode_(mode), timer_(std::move(timer)), service_(service) {}

void PollDriver::begin() {
    running_ = true;
    timer_.start();
}

void PollDriver::onTick() {
    if (!running_) return;  // a tick already queued when the timer stopped
    poll();
}

void PollDriver::onChange() {
    if (mode_ != PollMode::kOnChange) return;
    running_ = true;
    timer_.start();
    poll();
}

void PollDriver::poll() {
    service_.HotkeyPoller();
    ++polls_;
    if (mode_ == PollMode::kOnChange && service_.lastSnapshotEmpty()) {
        running_ = false;
        timer_.stop();
    }
}

}  // namespace hotkeys
