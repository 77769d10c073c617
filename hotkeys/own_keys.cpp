/*
 * Keeps the user's button-to-chord bindings and mirrors each change into the hotkey service. set
 * and clear update keys_, then registerKey registers the chord again with an action that either
 * plays the new button or does nothing. entries_ keeps the value RegisterHotkey returned for each
 * key and modifier pair.
 */
#include "hotkeys/own_keys.h"

#include <algorithm>
#include <utility>

#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"

namespace hotkeys {

namespace {

// Buttons are numbered 1..90; set rejects any other number.
constexpr int kButtons = 90;

}  // namespace

bool isReservedKey(const KeyChord& chord, int stopKey) {
    // Any modifier frees a chord: only bare keys can be reserved.
    if (chord.modifiers != 0) return false;
    if (stopKey != 0 && chord.virtualKey == stopKey) return true;
    return std::any_of(kFunctionKeyBindings.begin(), kFunctionKeyBindings.end(),
                       [&chord](const FunctionKeyBinding& binding) {
                           return binding.keyCode == chord.virtualKey;
                       });
}

OwnKeys::OwnKeys(HotkeyService& service, int stopKey, std::function<void(int button)> playButton)
    : service_(service), stopKey_(stopKey), playButton_(std::move(playButton)) {}

int OwnKeys::buttonOf(const KeyChord& chord) const {
    for (const auto& [button, key] : keys_)
        if (key == chord) return button;
    return 0;
}

std::optional<KeyChord> OwnKeys::keyOf(int button) const {
    const auto it = keys_.find(button);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

bool OwnKeys::set(int button, const KeyChord& chord) {
    if (button < 1 || button > kButtons || isReservedKey(chord, stopKey_) ||
        formatKeyChord(chord).empty())
        return false;
    // Moving a chord: if button 3 holds Ctrl+A and set(5, Ctrl+A) runs, button 3 loses it here
    // without a registration, because registerKey below re-points that chord at button 5.
    if (const int holder = buttonOf(chord); holder != 0 && holder != button) keys_.erase(holder);
    // Registers the button's old chord with the do-nothing action, so it stops playing before the
    // new chord is bound.
    clear(button);
    keys_[button] = chord;
    registerKey(chord, button);
    return true;
}

void OwnKeys::clear(int button) {
    const auto it = keys_.find(button);
    if (it == keys_.end()) return;
    const KeyChord chord = it->second;
    keys_.erase(it);
    registerKey(chord, 0);
}

std::int32_t OwnKeys::entryOf(const KeyChord& chord) const {
    const auto it = entries_.find({chord.virtualKey, chord.modifiers});
    return it == entries_.end() ? 0 : it->second;
}

void OwnKeys::registerKey(const KeyChord& chord, int button) {
    HotkeyAction action;
    if (button != 0)
        action = [play = playButton_, button](std::int32_t) { play(button); };
    else
        action = [](std::int32_t) {};  // cleared: its entry stays, and does nothing
    // Stores whatever RegisterHotkey returns, replacing the earlier value for this key and
    // modifiers.
    entries_[{chord.virtualKey, chord.modifiers}] =
        service_.RegisterHotkey(std::move(action), chord.virtualKey, chord.modifiers, 0, 0);
}

}  // namespace hotkeys
