#pragma once

namespace ui {
class MainWindow;
}

namespace audio {
class ClipPlayer;
}

namespace app {

// Binds the clip buttons' clicks, the stop button and the volume slider to `player`.
void connectClipControls(ui::MainWindow& window, audio::ClipPlayer& player);

}  // namespace app
