#pragma once
// The keys the hotkeys use, in words, for a key-state source that must ask the desktop for each
// key (the global-shortcuts portal lists them in the desktop's shortcut settings).

#include <cstdint>
#include <vector>

#include "hotkeys/hotkey_table.h"
#include "hotkeys/key_state_source.h"

namespace app {

// Each registered key once, in table order: an F-key with its button's caption, the entry
// `stopId` as "停止" (a stop key that is an F-key shares that key's entry, so it is "停止"). A
// key registered twice keeps its first words. Then the user's own keys `ownKeys` (which have
// their modifiers and words already), each one that is not in the list yet.
std::vector<hotkeys::WatchedKey> watchedKeys(const hotkeys::HotkeyTable& table, std::int32_t stopId,
                                             const std::vector<hotkeys::WatchedKey>& ownKeys = {});

}  // namespace app
