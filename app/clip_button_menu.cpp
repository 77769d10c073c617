#include "app/clip_button_menu.h"

#include <QMenu>
#include <QPushButton>

#include "app/own_key_controls.h"
#include "ui/main_window.h"

namespace app {

void installClipButtonMenu(ui::MainWindow& window, OwnKeyControls& keys) {
    const ui::Controls& controls = window.controls();
    for (int number = 1; number <= ui::kClipCount; ++number) {
        QPushButton* button = controls.clipButton(number);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(button, &QWidget::customContextMenuRequested, button,
                         [button, number, &keys](const QPoint& at) {
                             QMenu menu(button);
                             menu.setObjectName("按钮菜单");
                             keys.addOwnKeyEntries(menu, number);
                             menu.exec(button->mapToGlobal(at));
                         });
    }
}

}  // namespace app
