#pragma once
// A key with its modifiers, as the user binds it to a clip button: in the settings file as text
// in the shortcuts syntax ("Ctrl+Shift+F5"), in the hotkey table as a virtual key and a modifier
// mask.

#include <optional>
#include <string>
#include <string_view>

namespace hotkeys {

// The modifier mask of a hotkey registration: each held modifier adds its bit.
namespace modifier {
inline constexpr int kAlt = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kShift = 4;
inline constexpr int kSuper = 8;  // the left Windows key
inline constexpr int kAll = kAlt | kCtrl | kShift | kSuper;
}  // namespace modifier

struct KeyChord {
    int virtualKey = 0;  // 1..255
    int modifiers = 0;   // modifier:: bits

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The key's name in the shortcuts syntax ("F5", "A", "PgUp", "Num7"); empty for a key that
// cannot be bound (modifiers, Escape, keys without a name here).
std::string keyName(int virtualKey);

// "Ctrl+Alt+Shift+Super+<key>", the modifiers held in that order; empty when the key has no
// name.
std::string formatKeyChord(const KeyChord& chord);

// The chord that `text` names: modifier names, then one key name, joined by '+', names in any
// case, blanks around them ignored, each modifier at most once. Anything else gives nullopt.
std::optional<KeyChord> parseKeyChord(std::string_view text);

}  // namespace hotkeys
