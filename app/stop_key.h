#pragma once

#include <cstdint>
#include <string>

namespace audio {
class ClipPlayer;
}

namespace hotkeys {
class HotkeyService;
}

namespace app {

// Start-up: reads the stop key from 配置.ini in the run directory and registers it with
// `hotkeyService` to run the stop button's handler of `player`. Returns the entry's id, or 0
// when the key is off.
std::int32_t registerStopKey(hotkeys::HotkeyService& hotkeyService, const std::string& runDirectory,
                             audio::ClipPlayer& player);

}  // namespace app
