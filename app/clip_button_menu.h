#pragma once
// The right-click menu of the ninety clip buttons.

#include <QPoint>

class QPushButton;

namespace app {

class OwnSoundButtons;

// Builds the menu of clip button 按钮<button> and shows it at `globalAt` until it is closed.
void showClipButtonMenu(QPushButton* clipButton, int button, const QPoint& globalAt,
                        OwnSoundButtons& ownSounds);

}  // namespace app
