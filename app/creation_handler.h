#pragma once

#include <string>

namespace hotkeys {
class HotkeyService;
}
namespace ui {
class MainWindow;
}

namespace app {

// Runs every start-up step of the main window, in order, before it is first shown. The
// global keys are registered with `hotkeyService`.
void onMainWindowCreated(ui::MainWindow& window, const std::string& runDirectory,
                         hotkeys::HotkeyService& hotkeyService);

// Close query: releases audio output; gives no answer, so the close always goes ahead.
void onCloseQuery();

}  // namespace app
