#pragma once
// When a service's HotkeyPoller runs, apart from any timer or event loop, so that tests can
// step it.
//
// On the clock: at every tick of the poll timer, which never stops.
// On change: at once whenever the key-state source reports a change, the timer starting over
// from that poll; then at every tick while the last snapshot held anything (a key down, or
// pressed since the read before). A poll that sees an empty snapshot stops the timer until the
// next change. A held key is still polled every period; an idle program is not polled at all.
//
// Both give the same fired entries. A poll of an empty snapshot fires nothing and leaves every
// `fired` flag at 0; a source that reports no change keeps giving empty snapshots (keys only
// go down, and presses are only seen, through changes it reports), so every poll skipped after
// it would have done nothing.

#include <functional>

namespace hotkeys {

class HotkeyService;

enum class PollMode { kClock, kOnChange };

class PollDriver {
  public:
    // start (re)starts the periodic timer from now; stop stops it.
    struct Timer {
        std::function<void()> start;
        std::function<void()> stop;
    };

    // Polls `service`, which outlives the driver.
    PollDriver(PollMode mode, Timer timer, HotkeyService& service);

    PollMode mode() const { return mode_; }
    bool timerRunning() const { return running_; }
    long polls() const { return polls_; }

    // Starts the timer, so the first poll sees the keys that are down already.
    void begin();
    // The timer ticked.
    void onTick();
    // The source reported a change. Ignored on the clock, where the next tick sees it.
    void onChange();

  private:
    void poll();

    PollMode mode_;
    Timer timer_;
    HotkeyService& service_;
    bool running_ = false;
    long polls_ = 0;
};

}  // namespace hotkeys
