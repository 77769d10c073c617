#pragma once

#include <string>

namespace audio {
class ClipPlayer;
}

namespace app {

// Start-up: reads the stop key from 配置.ini in the run directory and registers it to run the
// stop button's handler of `player`.
void registerStopKey(const std::string& runDirectory, audio::ClipPlayer& player);

}  // namespace app
