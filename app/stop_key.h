#pragma once

#include <string>

namespace hotkeys {
class HotkeyService;
}

namespace app {

// Start-up: reads the stop key from 配置.ini in the run directory and registers it with
// `hotkeyService` to run the stop button's handler.
void registerStopKey(hotkeys::HotkeyService& hotkeyService, const std::string& runDirectory);

}  // namespace app
