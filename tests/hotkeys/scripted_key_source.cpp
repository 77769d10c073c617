#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {

void ScriptedKeySource::push(const KeyStateSnapshot& snapshot) { queue_.push_back(snapshot); }

std::size_t ScriptedKeySource::pending() const { return queue_.size(); }

void ScriptedKeySource::read(KeyStateSnapshot& snapshot) {
    if (queue_.empty()) return;
    snapshot = queue_.front();
    queue_.pop_front();
}

}  // namespace hotkeys
