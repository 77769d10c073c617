#include "ui/links.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QStringList>

#include "ui/deployment.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"
#include "ui/picture_box.h"
#include "ui/transparent_label.h"

namespace ui {

namespace {

AddressOpener currentOpener = openWithXdgOpen;

void openAddress(const QString& address) { currentOpener(address); }

// Web page 1, then web page 2, whatever became of the first.
void openWebPages() {
    openAddress(QString::fromUtf8(kWebPage1));
    openAddress(QString::fromUtf8(kWebPage2));
}

void openChatLink(MainWindow& window) {
    openAddress(window.controls().chatLink->text());
}

}  // namespace

void openWithXdgOpen(const QString& address) {
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{address});
}

void setAddressOpener(AddressOpener opener) { currentOpener = opener ? opener : openWithXdgOpen; }

void installLinks(MainWindow& window) {
    const Controls& controls = window.controls();
    for (OwnerDrawnButton* button : controls.webPageButtons) {
        QObject::connect(button, &QAbstractButton::clicked, &window, openWebPages);
    }
    // On the press of the left button, not its release.
    QObject::connect(controls.chatArea, &TransparentLabel::leftButtonPressed, &window,
                     [&window] { openChatLink(window); });
    QObject::connect(controls.pictureBox(8), &PictureBox::leftButtonPressed, &window,
                     [&window] { openChatLink(window); });
}

}  // namespace ui
