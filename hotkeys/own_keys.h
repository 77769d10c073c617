#pragma once
// The user's own keys: a key with modifiers bound to a clip button, registered with the same
// service and poller as F1 to F12. GUI thread only.
//
// The hotkey table only grows, so a key that is cleared or moved keeps its entry: the entry is
// registered again (same key code, modifiers and second key) with an action that does nothing,
// or that plays the button the key moved to. A key given back later reuses its entry, so the
// table holds at most one entry per key ever bound.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "hotkeys/key_chord.h"

namespace hotkeys {

class HotkeyService;

// Whether `chord` is taken by the program itself: F1 to F12 without modifiers, and the stop key
// `stopKey` without modifiers (0: no stop key).
bool isReservedKey(const KeyChord& chord, int stopKey);

class OwnKeys {
  public:
    // `playButton` runs on the hotkey's own thread, as the F-keys' actions do. `stopKey`: the
    // stop key's virtual key, 0 for none.
    OwnKeys(HotkeyService& service, int stopKey, std::function<void(int button)> playButton);

    int stopKey() const { return stopKey_; }

    // The button that `chord` plays, or 0.
    int buttonOf(const KeyChord& chord) const;
    std::optional<KeyChord> keyOf(int button) const;
    // Button number to key, every button that has one.
    const std::map<int, KeyChord>& keys() const { return keys_; }

    // Binds `chord` to `button`, replacing the button's key; a button that had `chord` loses
    // it. False, and nothing changed, for a reserved key or a button outside 1..90.
    bool set(int button, const KeyChord& chord);
    // The button's key stops firing.
    void clear(int button);

    // The table entry of each chord ever bound (for tests).
    std::int32_t entryOf(const KeyChord& chord) const;

  private:
    void registerKey(const KeyChord& chord, int button);

    HotkeyService& service_;
    int stopKey_;
    std::function<void(int button)> playButton_;
    std::map<int, KeyChord> keys_;
    std::map<std::pair<int, int>, std::int32_t> entries_;
};

}  // namespace hotkeys
