#pragma once

namespace ui {
class MainWindow;
}

namespace app {

// Binds the clip buttons' clicks, the stop button and the volume slider to the clip player.
void connectClipControls(ui::MainWindow& window);

}  // namespace app
