#pragma once
// A key-state source for tests, used in one of two ways:
// - queued snapshots, handed out verbatim one per read; all keys up once the queue is empty;
// - a keyboard whose state the test sets key by key (set, press, release), read the way a
//   real source reads: a key stays down until released, "pressed since" lasts until a read.
// Either way it tells its changes through changeDescriptor(), as the real sources do, so it
// can drive the poller on the clock and on change alike.

#include <cstdint>
#include <deque>

#include "hotkeys/key_state_source.h"

namespace hotkeys {

class ScriptedKeySource : public KeyStateSource {
  public:
    ScriptedKeySource();
    ~ScriptedKeySource() override;
    ScriptedKeySource(const ScriptedKeySource&) = delete;
    ScriptedKeySource& operator=(const ScriptedKeySource&) = delete;

    // Queues the snapshot of a later read. The descriptor stays readable while any is queued.
    void push(const KeyStateSnapshot& snapshot);
    std::size_t pending() const;

    // What the next read gives for `slot` (1..255), once the queue is empty. Told as a change
    // only when it differs from what that read would have given anyway.
    void set(int slot, std::int16_t state);
    // Down, and pressed since the last read; a repeat while down changes nothing.
    void press(int slot);
    // Up; a press since the last read stays seen.
    void release(int slot);
    // Whether a change waits to be read (the descriptor is readable).
    bool changeWaiting() const;

    void read(KeyStateSnapshot& snapshot) override;
    int changeDescriptor() const override { return changed_; }

  private:
    void tell();

    std::deque<KeyStateSnapshot> queue_;
    KeyStateSnapshot state_{};
    int changed_;  // eventfd
};

}  // namespace hotkeys
