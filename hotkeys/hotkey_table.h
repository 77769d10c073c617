#pragma once
// The hotkey registrations: one process-wide, append-only table, filled on the GUI thread.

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

// Start-up: the empty table (replaces any table there was).
void createHotkeyTable();
// Exit: every entry, then the table.
void releaseHotkeyTable();
// The process-wide table; made empty on first use if start-up has not made it yet.
HotkeyTable& hotkeyTable();

// The key slot of a key code: the low 8 bits of its absolute value, taken in 64 bits so that
// -2147483648 has one.
int keySlot(std::int32_t keyCode);

// Adds an entry, or finds the one with the same three integers and gives it `action`.
// Returns its id, or 0 when the key code's slot is 0. The entry that makes the table
// non-empty starts the poll timer, every periodMs (10 when periodMs is not positive).
std::int32_t RegisterHotkey(HotkeyAction action, std::int32_t keyCode, std::int32_t modifierMask,
                            std::int32_t secondKey, std::int32_t periodMs);

}  // namespace hotkeys
