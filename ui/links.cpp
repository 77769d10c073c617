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

// Web page 1, then web page 2, whatever became of the first.
void openWebPages(AddressOpener open) {
    open(QString::fromUtf8(kWebPage1));
    open(QString::fromUtf8(kWebPage2));
}

void openChatLink(MainWindow& window, AddressOpener open) {
    open(window.controls().chatLink->text());
}

}  // namespace

void openWithXdgOpen(const QString& address) {
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{address});
}

void installLinks(MainWindow& window, AddressOpener opener) {
    if (!opener) opener = openWithXdgOpen;
    const Controls& controls = window.controls();
    for (OwnerDrawnButton* button : controls.webPageButtons) {
        QObject::connect(button, &QAbstractButton::clicked, &window,
                         [opener] { openWebPages(opener); });
    }
    // On the press of the left button, not its release.
    QObject::connect(controls.chatArea, &TransparentLabel::leftButtonPressed, &window,
                     [&window, opener] { openChatLink(window, opener); });
    QObject::connect(controls.pictureBox(8), &PictureBox::leftButtonPressed, &window,
                     [&window, opener] { openChatLink(window, opener); });
}

}  // namespace ui
