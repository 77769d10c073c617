#include "hotkeys/hotkey_table.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "hotkeys/poll_timer.h"

namespace hotkeys {

namespace {

constexpr std::int32_t kFirstId = 1000001;
constexpr std::int32_t kDefaultPeriodMs = 10;

// Touched by the GUI thread only (registration and the poll timer), so it takes no lock.
std::unique_ptr<HotkeyTable> g_table;

}  // namespace

void createHotkeyTable() { g_table = std::make_unique<HotkeyTable>(); }

void releaseHotkeyTable() {
    if (g_table) g_table->entries.clear();
    g_table.reset();
}

HotkeyTable& hotkeyTable() {
    if (!g_table) createHotkeyTable();
    return *g_table;
}

int keySlot(std::int32_t keyCode) {
    return static_cast<int>(std::llabs(static_cast<long long>(keyCode)) & 0xFF);
}

std::int32_t RegisterHotkey(HotkeyAction action, std::int32_t keyCode, std::int32_t modifierMask,
                            std::int32_t secondKey, std::int32_t periodMs) {
    if (keySlot(keyCode) == 0) return 0;

    auto& entries = hotkeyTable().entries;
    const auto count = static_cast<std::int32_t>(entries.size());
    for (std::int32_t i = 0; i < count; ++i) {
        HotkeyEntry& entry = entries[i];
        if (entry.keyCode == keyCode && entry.modifierMask == modifierMask &&
            entry.secondKey == secondKey) {
            entry.action = std::move(action);
            return entry.id;
        }
    }

    const std::int32_t id = count + kFirstId;
    entries.push_back({id, std::move(action), keyCode, modifierMask, secondKey, 0});
    if (id == kFirstId) startPollTimer(periodMs > 0 ? periodMs : kDefaultPeriodMs);
    return id;
}

}  // namespace hotkeys
