#pragma once

namespace ui {
class MainWindow;
}

namespace audio {

// Binds the clip buttons' clicks, the stop button and the volume slider to the clip player.
void installClipHandlers(ui::MainWindow& window);

}  // namespace audio
