#include "app/desktop_identity.h"

#include <sys/stat.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>

#include "launcher/file_locations.h"
#include "resources/store.h"
#include "ui/window_system.h"

#ifndef SB_ICONS_FROM_BINDIR
#define SB_ICONS_FROM_BINDIR "../share/icons/hicolor"
#endif

namespace app {

namespace {

// The sizes the window itself carries (_NET_WM_ICON on X11). Task bars and window lists draw
// at most 64 px from it; larger pictures would cost start-up time (each is decoded and sent to
// the X server before the window is shown), and launchers take those from the theme through
// the .desktop file anyway.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QIcon applicationIcon(const std::string& runDirectory) {
    QIcon icon;
    // Only the file names are taken here; each picture is read when first drawn.
    for (int size : kIconSizes) {
        const std::string path = runDirectory + "/" SB_ICONS_FROM_BINDIR "/" +
                                 std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                                 launcher::kProgramName + ".png";
        if (isRegularFile(path)) icon.addFile(QString::fromStdString(path), QSize(size, size));
    }
    if (!icon.isNull()) return icon;
    const resources::Bytes image = resources::trayIconImage().content();
    QPixmap picture;
    if (picture.loadFromData(image.data(), static_cast<uint>(image.size()), "ICO"))
        icon.addPixmap(picture);
    return icon;
}

void setDesktopIdentity(const std::string& runDirectory) {
    QGuiApplication::setApplicationName(launcher::kProgramName);
    QGuiApplication::setDesktopFileName(kDesktopId);
    QGuiApplication::setWindowIcon(applicationIcon(runDirectory));
}

void bringToFront(QWidget& window) {
    // On Wayland the compositor gives the focus: a request for it (Qt::WindowActive too) is
    // ignored there, and warned about by several versions of Qt's Wayland plugin.
    const bool askForFocus = ui::windowSystemTakesRequests();
    Qt::WindowStates state = window.windowState() & ~Qt::WindowMinimized;
    if (askForFocus) state |= Qt::WindowActive;
    window.setWindowState(state);
    window.show();
    window.raise();
    if (askForFocus) window.activateWindow();
}

}  // namespace app
