#pragma once
// The Qt poll timer: runs a service's HotkeyPoller on the GUI thread, started by the first
// registration. With a key-state source that reports its changes (all real ones do), the
// poller also runs at once on each change, and the timer rests while no key is down (see
// PollDriver).

#include <memory>

#include "hotkeys/poll_driver.h"

namespace hotkeys {

class HotkeyService;

class PollTimer {
  public:
    // The timer (object name "hotkeyTimer6661"), the watch on changeDescriptor ("hotkeyChanges",
    // on change only) and their driver under one object ("hotkeyPoll") that belongs to the
    // application, so that it ends with it at the latest. Without an application there is
    // nothing to run it: then nothing starts and the hotkeys never fire.
    PollTimer(HotkeyService& service, int periodMs, PollMode mode, int changeDescriptor);
    // Takes the timer away, if the application has not already.
    ~PollTimer();
    PollTimer(const PollTimer&) = delete;
    PollTimer& operator=(const PollTimer&) = delete;

    // nullptr when nothing started or the application has ended.
    const PollDriver* driver() const;

  private:
    struct Host;
    std::unique_ptr<Host> host_;
};

}  // namespace hotkeys
