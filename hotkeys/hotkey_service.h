#pragma once
// The global hotkeys of one program: the table of registrations, the key-state source the
// poller reads, the poll timer, and how a fired entry's action is started. GUI thread only.
//
// The poll: one key-state snapshot per tick, every entry checked against it in table order,
// each entry that fires started on a detached thread of its own. A positive key code fires
// when its key is down, or was pressed and released again since the previous read (a short
// tap counts as down for that one poll); once per press, never again while it stays down.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "hotkeys/hotkey_table.h"
#include "hotkeys/key_state_source.h"
#include "hotkeys/poll_driver.h"

namespace hotkeys {

class PollTimer;

// How a fired entry's action is started.
using ThreadStarter = std::function<void(const HotkeyAction& action, std::int32_t id)>;
// The default: a detached std::thread running the action with the id.
void startDetachedThread(const HotkeyAction& action, std::int32_t id);

// How the poll timer is started, given its period.
using PollTimerStarter = std::function<void(int periodMs)>;

class HotkeyService {
  public:
    struct Options {
        // Empty: startDetachedThread.
        ThreadStarter threadStarter;
        // Empty: the Qt poll timer (poll_timer.h), on the thread that registers.
        PollTimerStarter pollTimerStarter;
        // How the Qt poll timer runs: nullopt polls on change when the source reports its
        // changes and on the clock otherwise; a mode forces it, but a source that reports no
        // changes is always polled on the clock.
        std::optional<PollMode> pollMode;
    };

    // Polls `source`; nullptr stands for a source that sees no key.
    explicit HotkeyService(std::unique_ptr<KeyStateSource> source, Options options = {});
    ~HotkeyService();
    HotkeyService(const HotkeyService&) = delete;
    HotkeyService& operator=(const HotkeyService&) = delete;

    // Adds an entry, or finds the one with the same three integers and gives it `action`.
    // Returns its id, or 0 when the key code's slot is 0. The entry that makes the table
    // non-empty starts the poll timer, every periodMs (10 when periodMs is not positive).
    std::int32_t RegisterHotkey(HotkeyAction action, std::int32_t keyCode,
                                std::int32_t modifierMask, std::int32_t secondKey,
                                std::int32_t periodMs);

    // The poll timer's routine: one poll of the source against the table.
    void HotkeyPoller();
    // While held, polls go on as always (flags and all), but no entry's action is started: a
    // key pressed to be captured for a button plays nothing. A key still down when it ends has
    // been used up by those polls, so it does not fire late.
    void setHeld(bool held) { held_ = held; }
    bool held() const { return held_; }
    // Whether the last poll's snapshot held nothing: no key down, none pressed since the read
    // before. That poll left every entry's `fired` flag at 0, and until the source reports a
    // change every further poll would see the same and change nothing.
    bool lastSnapshotEmpty() const { return lastSnapshotEmpty_; }

    const HotkeyTable& table() const { return table_; }
    KeyStateSource& keyStateSource() const { return *source_; }
    // The driver of the Qt poll timer, once started and while the application lasts.
    const PollDriver* pollDriver() const;

  private:
    void startPollTimer(int periodMs);
    void fire(const HotkeyEntry& entry);

    // Touched by the GUI thread only (registration and the poll timer), so it takes no lock.
    HotkeyTable table_;
    std::unique_ptr<KeyStateSource> source_;
    Options options_;
    std::unique_ptr<PollTimer> timer_;  // after the table and the source: it goes first
    bool lastSnapshotEmpty_ = true;
    bool held_ = false;
};

}  // namespace hotkeys
