#pragma once
// The context menu of the clip buttons (a right click on any of the ninety). A left click
// still plays, as before.

namespace ui {
class MainWindow;
}

namespace app {

class OwnKeyControls;

// Gives each clip button its menu: the own-key entries of `keys`.
void installClipButtonMenu(ui::MainWindow& window, OwnKeyControls& keys);

}  // namespace app
