#pragma once
// All the wiring of the main window in one place, used by the program and by the tests that
// need the whole window.

#include <string>

namespace hotkeys {
class HotkeyService;
}
namespace ui {
class MainWindow;
}

namespace app {

// Connects the clip buttons, the stop button, the volume slider, the gallery, the links and the
// close query (which releases audio output and ends the event loop), then runs the creation
// handler (module file, F1-F12 and the stop key registered with `hotkeyService`, skin, slideshow,
// banner, tray, device list, volume, focus).
void setUpMainWindow(ui::MainWindow& window, const std::string& runDirectory,
                     hotkeys::HotkeyService& hotkeyService);

}  // namespace app
