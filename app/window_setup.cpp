#include "app/window_setup.h"

#include <QCoreApplication>

#include "app/clip_controls.h"
#include "app/creation_handler.h"
#include "ui/gallery.h"
#include "ui/links.h"
#include "ui/main_window.h"

namespace app {

void setUpMainWindow(ui::MainWindow& window, const std::string& runDirectory,
                     hotkeys::HotkeyService& hotkeyService) {
    connectClipControls(window);
    ui::installGallery(window);
    ui::installLinks(window);
    window.setCloseQueryHandler([] {
        onCloseQuery();
        QCoreApplication::quit();
    });
    onMainWindowCreated(window, runDirectory, hotkeyService);
}

}  // namespace app
