#include "hotkeys/hotkey_poller.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "hotkeys/virtual_keys.h"

namespace hotkeys {

namespace {

std::unique_ptr<KeyStateSource> g_source;
ThreadStarter g_threadStarter;
bool g_lastSnapshotEmpty = true;

bool isDown(const KeyStateSnapshot& snapshot, int key) { return snapshot[key] < 0; }

int heldModifierMask(const KeyStateSnapshot& snapshot) {
    // The right Windows key (92) is not one of the four.
    return (isDown(snapshot, vk::kMenu) ? 1 : 0) + (isDown(snapshot, vk::kControl) ? 2 : 0) +
           (isDown(snapshot, vk::kShift) ? 4 : 0) + (isDown(snapshot, vk::kLeftWin) ? 8 : 0);
}

void fire(const HotkeyEntry& entry) {
    if (g_threadStarter)
        g_threadStarter(entry.action, entry.id);
    else
        startDetachedThread(entry.action, entry.id);
}

}  // namespace

void installKeyStateSource(std::unique_ptr<KeyStateSource> source) { g_source = std::move(source); }

KeyStateSource* keyStateSource() { return g_source.get(); }

void setThreadStarter(ThreadStarter starter) { g_threadStarter = std::move(starter); }

void startDetachedThread(const HotkeyAction& action, std::int32_t id) {
    // The thread gets its own copy of the action, so a later registration that replaces it
    // cannot pull it away underneath. A thread that cannot start loses this press, silently.
    try {
        std::thread([action, id] { action(id); }).detach();
    } catch (const std::system_error&) {
    }
}

bool lastSnapshotEmpty() { return g_lastSnapshotEmpty; }

void HotkeyPoller() {
    KeyStateSnapshot snapshot{};
    if (g_source) g_source->read(snapshot);
    // Slot 0 is no key. A second key whose slot is 0 reads this 0 and so counts as never
    // down: such an entry never fires.
    snapshot[0] = 0;
    g_lastSnapshotEmpty =
        std::all_of(snapshot.begin(), snapshot.end(), [](std::int16_t s) { return s == 0; });

    auto& entries = hotkeyTable().entries;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        HotkeyEntry& entry = entries[i];
        const std::int16_t state = snapshot[keySlot(entry.keyCode)];
        if (state == 0) {
            entry.fired = 0;
            continue;
        }
        // Down now fires positive codes, and so does a short tap, a press that came and went
        // since the last read: it counts as down for this poll, so it fires once and is not
        // lost. "Pressed since the last read, up now" alone fires negative codes; down now
        // clears their flag.
        if (state < 0 && entry.keyCode < 0) {
            entry.fired = 0;
            continue;
        }
        if (entry.fired != 0) continue;  // still the same press
        // Used up here, before the modifier test: correcting the modifiers while the key
        // stays down does not fire it later.
        entry.fired = 1;
        if (std::fabs(static_cast<double>(heldModifierMask(snapshot)) -
                      static_cast<double>(entry.modifierMask)) > 1e-7)
            continue;
        if (entry.secondKey != 0 && !isDown(snapshot, keySlot(entry.secondKey))) continue;
        fire(entry);
    }
}

}  // namespace hotkeys
