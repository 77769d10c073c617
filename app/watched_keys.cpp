/*
 * Builds the words for each key the hotkeys use: the table's entries first, in table order, then
 * each of the caller's own keys not already listed.
 */
#include "app/watched_keys.h"

#include <algorithm>

#include "hotkeys/function_keys.h"
#include "ui/clip_buttons.h"

namespace app {

std::vector<hotkeys::WatchedKey> watchedKeys(const hotkeys::HotkeyTable& table, std::int32_t stopId,
                                             const std::vector<hotkeys::WatchedKey>& ownKeys) {
    std::vector<hotkeys::WatchedKey> keys;
    for (const hotkeys::HotkeyEntry& entry : table.entries) {
        const int key = hotkeys::keySlot(entry.keyCode);
        // Skips a keySlot of 0, any entry with modifiers and any key already listed, so a key
        // registered twice keeps its first words.
        if (key == 0 || entry.modifierMask != 0 ||
            std::any_of(keys.begin(), keys.end(),
                        [key](const auto& watched) { return watched.virtualKey == key; }))
            continue;
        // Checked before the F-key bindings, so a stop key that is also an F-key is listed as
        // "停止".
        if (entry.id == stopId) {
            keys.push_back({key, "停止"});
            continue;
        }
        for (const hotkeys::FunctionKeyBinding& binding : hotkeys::kFunctionKeyBindings) {
            if (binding.keyCode != entry.keyCode) continue;
            const ui::ClipButton* button = ui::findClipButton(binding.button);
            // A binding whose button is not found gets empty words; an entry that matches no
            // binding is left out.
            keys.push_back({key, button ? button->caption : ""});
            break;
        }
    }
    for (const hotkeys::WatchedKey& own : ownKeys) {
        // Own keys match on both key and modifiers, so the same key with other modifiers is still
        // added.
        if (std::none_of(keys.begin(), keys.end(), [&own](const auto& watched) {
                return watched.virtualKey == own.virtualKey && watched.modifiers == own.modifiers;
            }))
            keys.push_back(own);
    }
    return keys;
}

}  // namespace app
