#pragma once
// A key-state source for tests: hands out queued snapshots, one per read; all keys up once
// the queue is empty.

#include <deque>

#include "hotkeys/key_state_source.h"

namespace hotkeys {

class ScriptedKeySource : public KeyStateSource {
  public:
    void push(const KeyStateSnapshot& snapshot);
    std::size_t pending() const;
    void read(KeyStateSnapshot& snapshot) override;

  private:
    std::deque<KeyStateSnapshot> queue_;
};

}  // namespace hotkeys
