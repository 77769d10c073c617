#pragma once
// All the wiring of the main window in one place, used by the program and by the tests that
// need the whole window.

namespace ui {
class MainWindow;
}

namespace app {

class Program;

// Connects the clip buttons, the stop button, the volume slider, the gallery, the links and the
// close query (which releases audio output and ends the event loop), then runs the creation
// handler (F1-F12, skin, slideshow, banner, tray, device list, volume, focus), all on the parts
// of `program`.
void setUpMainWindow(ui::MainWindow& window, Program& program);

}  // namespace app
