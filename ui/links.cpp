#include "ui/links.h"

#include <QAbstractButton>
#include <QCoreApplication>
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
    open({QString::fromUtf8(kWebPage1), QString::fromUtf8(kWebPage2)});
}

void openChatLink(MainWindow& window, AddressOpener open) {
    open({window.controls().chatLink->text()});
}

}  // namespace

void openWithXdgOpen(const QStringList& addresses) {
    if (addresses.isEmpty()) return;
    // Belongs to the application, not the window: closing the window does not cut a hand-over
    // short.
    auto* process = new QProcess(QCoreApplication::instance());
    const QStringList rest = addresses.mid(1);
    auto next = [process, rest] {
        process->deleteLater();
        openWithXdgOpen(rest);
    };
    QObject::connect(process, &QProcess::finished, process, next);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [next](QProcess::ProcessError error) {
                         // Not started at all: finished never comes.
                         if (error == QProcess::FailedToStart) next();
                     });
    process->start(QStringLiteral("xdg-open"), QStringList{addresses.front()});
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
