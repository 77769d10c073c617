/*
 * Gives every clip button a right-click menu that is built anew each time from entry callbacks
 * registered by other parts of the program. A single ClipButtonMenu, a child of the window found
 * by its object name, links each button's context-menu request to show(). show() runs every
 * registered part, in the order they were added, against a fresh menu. addClipButtonMenuEntries
 * makes that object on its first call, so later calls only append.
 */
#include "ui/clip_button_menu.h"

#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <vector>

#include "ui/clip_buttons.h"
#include "ui/main_window.h"

namespace ui {

namespace {

// The entries of every part, in the order the parts were added. Belongs to the window.
class ClipButtonMenu : public QObject {
    Q_OBJECT

  public:
    explicit ClipButtonMenu(MainWindow& window) : QObject(&window) {
        setObjectName(QStringLiteral("clipButtonMenu"));
        const Controls& controls = window.controls();
        for (int number = 1; number <= kClipCount; ++number) {
            QPushButton* button = controls.clipButton(number);
            // Without CustomContextMenu the button never emits customContextMenuRequested, and the
            // lambda below would not run.
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, button, number](const QPoint& at) { show(*button, number, at); });
        }
    }
    void add(ClipMenuEntries entries) { parts_.push_back(std::move(entries)); }

  private:
    void show(QPushButton& button, int number, const QPoint& at) {
        QMenu menu(&button);
        menu.setObjectName(QStringLiteral("按钮菜单"));
        for (const ClipMenuEntries& part : parts_) part(menu, number);
        // exec blocks until the menu closes. A button for which no part added an entry shows
        // nothing.
        if (!menu.isEmpty()) menu.exec(button.mapToGlobal(at));
    }

    std::vector<ClipMenuEntries> parts_;
};

}  // namespace

void addClipButtonMenuEntries(MainWindow& window, ClipMenuEntries entries) {
    auto* menu = window.findChild<ClipButtonMenu*>(QStringLiteral("clipButtonMenu"),
                                                   Qt::FindDirectChildrenOnly);
    // The lookup relies on the object name the constructor sets. If the two names differed, each
    // call would make another menu object and wire the buttons again.
    if (!menu) menu = new ClipButtonMenu(window);
    menu->add(std::move(entries));
}

}  // namespace ui

#include "clip_button_menu.moc"
