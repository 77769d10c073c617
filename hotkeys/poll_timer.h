#pragma once
// The poll timer: runs HotkeyPoller on the GUI thread, started by the first registration.
// With a key-state source that reports its changes (all real ones do), the poller also runs
// at once on each change, and the timer rests while no key is down (see PollDriver).

#include <functional>
#include <optional>

#include "hotkeys/poll_driver.h"

namespace hotkeys {

// Starts a poll timer with the given period. Without a key-state source installed yet, picks
// one first (chooseKeyStateSource).
void startPollTimer(int periodMs);

// Tests replace how the timer is started (and so never need an event loop); nullptr puts the
// Qt timer back.
using PollTimerStarter = std::function<void(int periodMs)>;
void setPollTimerStarter(PollTimerStarter starter);

// How the next started timer runs: nullopt (the default) polls on change when the source
// reports its changes and on the clock otherwise; a mode forces it (the clock needs no
// reports). For tests and benchmarks that compare the two.
void setPollMode(std::optional<PollMode> mode);

// The driver of the Qt poll timer that runs now, if any.
const PollDriver* pollDriver();

}  // namespace hotkeys
