/*
 * Builds the right-click menu of one clip button, filled only with the own-sound entries for that
 * button, and blocks until it closes.
 */
#include "app/clip_button_menu.h"

#include <QMenu>
#include <QPushButton>

#include "app/own_sound_buttons.h"

namespace app {

void showClipButtonMenu(QPushButton* clipButton, int button, const QPoint& globalAt,
                        OwnSoundButtons& ownSounds) {
    QMenu menu(clipButton);
    menu.setObjectName(QStringLiteral("按钮菜单"));
    ownSounds.addOwnSoundEntries(menu, button);
    menu.exec(globalAt);
}

}  // namespace app
