#pragma once
// Remote control of the running copy from the command line, for desktop shortcuts, stream
// decks and scripts:
//   soundboard --play N          the play sequence of clip button 按钮N (1..90), as a click
//   soundboard --stop            the stop button 超级按钮1
//   soundboard --volume P        the volume slider 滑块条1 to position P (1..50)
//   soundboard --toggle-window   ToggleMainWindow, as the tray icon does
// Each goes as one request line over the control socket (single_instance.h) and runs in the
// running copy on its GUI thread, through the very handlers of the window's controls. The
// sending process opens no display and never starts a window of its own.
//
// Exit status of the sending process: 0 when the running copy accepted the command, 1 when
// none runs (or it refused or did not answer), 2 for a bad command line, found before any
// connection is tried.

#include "launcher/remote_request.h"

namespace ui {
class MainWindow;
}

namespace app {

class SingleInstance;

// The running copy: show (a later start), play, stop, volume and toggle-window in the command
// table, acting on `window` and its controls.
void addRemoteCommands(SingleInstance& instance, ui::MainWindow& window);

}  // namespace app
