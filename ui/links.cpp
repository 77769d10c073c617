#include "ui/links.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QStringList>

#include "ui/deployment.h"
#include "ui/main_window.h"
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
    auto* link = window.control<QLabel>("透明标签4");
    openAddress(link ? link->text() : QString());
}

}  // namespace

void openWithXdgOpen(const QString& address) {
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{address});
}

void setAddressOpener(AddressOpener opener) { currentOpener = opener ? opener : openWithXdgOpen; }

void installLinks(MainWindow& window) {
    for (const char* name : {"超级按钮2", "超级按钮3"}) {
        if (auto* button = window.control<QAbstractButton>(name)) {
            QObject::connect(button, &QAbstractButton::clicked, &window, openWebPages);
        }
    }
    // On the press of the left button, not its release.
    if (auto* area = window.control<TransparentLabel>("透明标签5")) {
        QObject::connect(area, &TransparentLabel::leftButtonPressed, &window,
                         [&window] { openChatLink(window); });
    }
    if (auto* picture = window.control<PictureBox>("图片框8")) {
        QObject::connect(picture, &PictureBox::leftButtonPressed, &window,
                         [&window] { openChatLink(window); });
    }
}

}  // namespace ui
