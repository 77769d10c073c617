#pragma once

#include <string>

namespace app {

// Start-up: reads the stop key from 配置.ini in the run directory and registers it to run the
// stop button's handler.
void registerStopKey(const std::string& runDirectory);

}  // namespace app
