#include "app/entry.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "app/audio_module.h"
#include "app/creation_handler.h"
#include "app/run_directory.h"
#include "audio/bass_binding.h"
#include "audio/clip_handlers.h"
#include "hotkeys/hotkey_poller.h"
#include "hotkeys/hotkey_table.h"
#include "hotkeys/source_choice.h"
#include "ui/gallery.h"
#include "ui/links.h"
#include "ui/main_window.h"

namespace app {

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string& runDir = fixRunDirectory();
    audio::bass::setModulePath(runDir + "/" + kModuleFileName);

    hotkeys::createHotkeyTable();
    // Where the poller reads the keys from: X11, or evdev under Wayland.
    hotkeys::installKeyStateSource(hotkeys::chooseKeyStateSource());

    auto* window = new ui::MainWindow;
    audio::installClipHandlers(*window);
    ui::installGallery(*window);
    ui::installLinks(*window);
    // The window hides into the tray and may come back, so only its close ends the loop.
    application.setQuitOnLastWindowClosed(false);
    window->setCloseQueryHandler([] {
        onCloseQuery();
        QCoreApplication::quit();
    });
    onMainWindowCreated(*window, runDir);
    window->show();
    const int status = application.exec();
    delete window;  // takes the tray icon with it
    // Hotkey and banner threads are neither waited for nor stopped: ending the process here,
    // without running static destructors under them, keeps them from touching anything torn
    // down.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace app
