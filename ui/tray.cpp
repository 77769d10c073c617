#include "ui/tray.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include "base/gbk.h"
#include "resources/store.h"
#include "ui/main_window.h"
#include "ui/window_system.h"

// Xlib last: its macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ui {

namespace {

const char* const kTrayTip = "Zorvan音效大师，按F10键打开/关闭";

// Bytes of one character in GBK; 1 for a character GBK lacks, which the shell shows as '?'.
std::size_t gbkWidth(char32_t ch) {
    return base::gbk::fromUtf8(QString::fromUcs4(&ch, 1).toStdString()).size();
}

// On X11 a hidden window is withdrawn, and the window manager maps it again in the state its
// WM_HINTS ask for. Qt does not ask for iconic when the window was minimized by the window
// manager, so the window would come back restored; ask for the state it had.
void askForInitialState(QWidget& window, bool iconic) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return;
    Display* display = x11->display();
    const auto id = static_cast<Window>(window.winId());
    XWMHints hints{};
    if (XWMHints* current = XGetWMHints(display, id)) {
        hints = *current;
        XFree(current);
    }
    hints.flags |= StateHint;
    hints.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(display, id, &hints);
    XFlush(display);
}

}  // namespace

QString cutToGbkBytes(const QString& text, std::size_t limit) {
    std::size_t bytes = 0;
    qsizetype units = 0;  // UTF-16 code units kept
    for (char32_t ch : text.toUcs4()) {
        bytes += gbkWidth(ch);
        if (bytes > limit) break;
        units += QChar::requiresSurrogates(ch) ? 2 : 1;
    }
    return text.left(units);
}

std::vector<int> trayEventsOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return {1};
        case QSystemTrayIcon::DoubleClick:
            return {2, 1};
        case QSystemTrayIcon::Context:
            return {3};
        default:
            return {};
    }
}

void onTrayActivated(MainWindow& window, QSystemTrayIcon::ActivationReason reason) {
    // The tray event ignores its argument: every event toggles.
    if (trayEventsOf(reason).size() % 2 == 1) ToggleMainWindow(window);
}

void ToggleMainWindow(MainWindow& window) {
    if (window.isVisible()) {
        window.hide();
        return;
    }
    const bool minimized = window.isMinimized();
    askForInitialState(window, minimized);
    window.show();
    if (!minimized && windowSystemTakesRequests()) window.activateWindow();
}

void installTrayIcon(MainWindow& window) {
    QObject::connect(window.controls().trayButton, &QAbstractButton::clicked, &window,
                     [&window] { ToggleMainWindow(window); });

    // On Wayland the icon is a StatusNotifierItem on the session bus, shown where the desktop
    // hosts them; without a host Qt would fall back to its X11 tray, which only warns there.
    if (nativeWayland() && !QSystemTrayIcon::isSystemTrayAvailable()) return;

    const resources::Bytes image = resources::trayIconImage().content();
    QPixmap picture;
    if (!picture.loadFromData(image.data(), static_cast<uint>(image.size()), "ICO")) return;

    auto* icon = new QSystemTrayIcon(QIcon(picture), &window);
    icon->setToolTip(cutToGbkBytes(QString::fromUtf8(kTrayTip), kTrayTipBytes));
    // No menu: every mouse action goes to the tray event.
    QObject::connect(
        icon, &QSystemTrayIcon::activated, &window,
        [&window](QSystemTrayIcon::ActivationReason reason) { onTrayActivated(window, reason); });
    icon->show();
}

}  // namespace ui
