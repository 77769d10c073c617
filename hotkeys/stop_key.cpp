/*
 * Parses the stored stop-key text and registers that key with the hotkey service.
 */
#include "hotkeys/stop_key.h"

#include <utility>

#include "hotkeys/hotkey_service.h"

namespace hotkeys {

int stopKeyFromSetting(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // At most three digits keeps the sum below 1000: ' 19 ' gives 19, '256' or '-1' the default,
    // '0' gives 0 (off).
    if (text.empty() || text.size() > 3) return kDefaultStopKey;
    int key = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return kDefaultStopKey;
        key = key * 10 + (c - '0');
    }
    return key <= 255 ? key : kDefaultStopKey;
}

std::int32_t registerStopKey(HotkeyService& service, int key, HotkeyAction action) {
    if (key == 0) return 0;
    return service.RegisterHotkey(std::move(action), key, 0, 0, 0);
}

}  // namespace hotkeys
