#pragma once
// The stop key: a global key that runs the stop button's handler, Pause by default. It is
// stored in 配置.ini, section 设置, key 停止键, as a virtual-key number; 0 turns it off.
// Observed through the same poller and rules as F1 to F12, never grabbed.

#include <cstdint>
#include <string_view>

#include "hotkeys/hotkey_table.h"
#include "hotkeys/virtual_keys.h"

namespace hotkeys {

class HotkeyService;

inline constexpr int kDefaultStopKey = vk::kPause;
inline constexpr std::string_view kStopKeySetting = "\xCD\xA3\xD6\xB9\xBC\xFC";  // 停止键

// The stop key that the stored text names: decimal digits with blanks around them, 0 to 255
// (0: off). Anything else (empty, text, a sign, 256 or more) gives the default.
int stopKeyFromSetting(std::string_view text);

// Registers the stop key with `service` after F1 to F12, like them with no modifier, no second
// key and the default period. Key 0 registers nothing. Returns the entry's id, or 0.
std::int32_t registerStopKey(HotkeyService& service, int key, HotkeyAction action);

}  // namespace hotkeys
