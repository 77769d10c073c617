#pragma once
// The poll timer: runs HotkeyPoller on the GUI thread, started by the first registration and
// never stopped.

#include <functional>

namespace hotkeys {

// Starts a poll timer with the given period. Without a key-state source installed yet, picks
// one first (chooseKeyStateSource).
void startPollTimer(int periodMs);

// Tests replace how the timer is started (and so never need an event loop); nullptr puts the
// Qt timer back.
using PollTimerStarter = std::function<void(int periodMs)>;
void setPollTimerStarter(PollTimerStarter starter);

}  // namespace hotkeys
