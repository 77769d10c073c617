/*
 * Converts between key chords and their text form. keyName names each bindable virtual key, either
 * from computed runs (F-keys, digits, letters, keypad digits) or from the kKeyNames table.
 * formatKeyChord writes the held modifiers in kModifiers order before that name. parseKeyChord
 * reads modifier names off the front, then finds the key by trying keyName on every virtual key
 * 1..255, so parsing accepts exactly the key names that formatting produces.
 */
#include "hotkeys/key_chord.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "hotkeys/virtual_keys.h"

namespace hotkeys {

namespace {

struct Name {
    int virtualKey;
    const char* name;
};

// Keys outside the runs of letters, digits, keypad digits and function keys.
// clang-format off
constexpr Name kKeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Return"}, {vk::kPause, "Pause"},
    {0x20, "Space"}, {0x21, "PgUp"}, {0x22, "PgDown"}, {0x23, "End"}, {0x24, "Home"},
    {0x25, "Left"}, {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"}, {0x2C, "Print"},
    {0x2D, "Ins"}, {0x2E, "Del"}, {0x6A, "Num*"}, {0x6B, "Num+"}, {0x6D, "Num-"},
    {0x6E, "Num."}, {0x6F, "Num/"}, {0x91, "ScrollLock"}, {0xBA, ";"}, {0xBB, "="},
    {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"}, {0xC0, "`"}, {0xDB, "["},
    {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"},
};
// clang-format on

struct Modifier {
    int bit;
    const char* name;
};

// In the order they are written.
constexpr std::array<Modifier, 4> kModifiers = {{
    {modifier::kCtrl, "Ctrl"},
    {modifier::kAlt, "Alt"},
    {modifier::kShift, "Shift"},
    {modifier::kSuper, "Super"},
}};

// Case-insensitive equality; the four-iterator std::equal also requires equal lengths, so "Ctrl"
// never matches "Ctr". The cast to unsigned char keeps tolower defined for bytes above 127.
bool sameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Reverse lookup by scanning every virtual key: the lowest key whose name matches in any case, or
// 0 when none does.
int keyOfName(std::string_view name) {
    for (int key = 1; key < 256; ++key) {
        const std::string own = keyName(key);
        if (!own.empty() && sameText(own, name)) return key;
    }
    return 0;
}

}  // namespace

std::string keyName(int key) {
    // F-keys are tested first, so they take precedence over the rules below: vk::kF1 + 4 gives
    // "F5".
    if (key >= vk::kF1 && key <= vk::kF24) return "F" + std::to_string(key - vk::kF1 + 1);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    // Keypad digits 0x60..0x69 become Num0..Num9: 0x67 gives "Num7".
    if (key >= 0x60 && key <= 0x69) return "Num" + std::to_string(key - 0x60);
    const auto* row = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                   [key](const Name& n) { return n.virtualKey == key; });
    return row == std::end(kKeyNames) ? std::string() : row->name;
}

std::string formatKeyChord(const KeyChord& chord) {
    std::string key = keyName(chord.virtualKey);
    // A key without a name, or a modifier bit outside kAll, gives empty text, which OwnKeys::set
    // treats as an unbindable chord.
    if (key.empty() || (chord.modifiers & ~modifier::kAll) != 0) return {};
    std::string text;
    // The kModifiers order fixes the output: modifiers 2|4 with F5 give "Ctrl+Shift+F5", whatever
    // order they were typed in.
    for (const Modifier& m : kModifiers)
        if (chord.modifiers & m.bit) text += std::string(m.name) + "+";
    return text + key;
}

std::optional<KeyChord> parseKeyChord(std::string_view text) {
    KeyChord chord;
    for (;;) {
        const std::size_t plus = text.find('+');
        // The last piece is the key; "Num+" is one, so a '+' that ends the text belongs to it.
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            chord.virtualKey = keyOfName(trimmed(text));
            if (chord.virtualKey == 0) return std::nullopt;
            return chord;
        }
        const std::string_view name = trimmed(text.substr(0, plus));
        const auto* m = std::find_if(kModifiers.begin(), kModifiers.end(),
                                     [name](const Modifier& m) { return sameText(m.name, name); });
        if (m == kModifiers.end()) {
            // Not a modifier: the key, if nothing but the key follows ("Num+").
            if (trimmed(text.substr(plus)) != "+") return std::nullopt;
            chord.virtualKey = keyOfName(trimmed(text));
            if (chord.virtualKey == 0) return std::nullopt;
            return chord;
        }
        // A repeated modifier, as in "Ctrl+ctrl+A", makes the whole text invalid.
        if (chord.modifiers & m->bit) return std::nullopt;
        chord.modifiers |= m->bit;
        // Drops the modifier and its '+'; the loop goes on with the rest.
        text.remove_prefix(plus + 1);
    }
}

}  // namespace hotkeys
