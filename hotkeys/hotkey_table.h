#pragma once
// The hotkey registrations: an append-only table, filled on the GUI thread (HotkeyService owns
// one and fills it).

#include <cstdint>
#include <functional>
#include <vector>

namespace hotkeys {

// Runs on a thread of its own when its entry fires; receives the entry's id.
using HotkeyAction = std::function<void(std::int32_t id)>;

struct HotkeyEntry {
    std::int32_t id;            // position in the table counted from 1, plus 1000000
    HotkeyAction action;        // started on a new thread when the entry fires
    std::int32_t keyCode;       // as registered; the sign picks the firing condition
    std::int32_t modifierMask;  // Alt 1 + Ctrl 2 + Shift 4 + left Windows key 8, exactly
    std::int32_t secondKey;     // 0 for none
    std::int32_t fired;         // 1 once the current press has passed the repeat test
};

struct HotkeyTable {
    std::vector<HotkeyEntry> entries;
};

// The key slot of a key code: the low 8 bits of its absolute value, taken in 64 bits so that
// -2147483648 has one.
int keySlot(std::int32_t keyCode);

}  // namespace hotkeys
