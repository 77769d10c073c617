#include "app/entry.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "app/audio_module.h"
#include "app/bind_failure.h"
#include "app/run_directory.h"
#include "app/window_setup.h"
#include "audio/bass_binding.h"
#include "hotkeys/hotkey_poller.h"
#include "hotkeys/hotkey_table.h"
#include "hotkeys/source_choice.h"
#include "ui/main_window.h"

namespace app {

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string& runDir = fixRunDirectory();
    audio::bass::setModulePath(runDir + "/" + kModuleFileName);
    audio::bass::setFailureReporter(reportBindFailure);

    hotkeys::createHotkeyTable();
    // Where the poller reads the keys from: X11, or evdev under Wayland.
    hotkeys::installKeyStateSource(hotkeys::chooseKeyStateSource());

    auto* window = new ui::MainWindow;
    // The window hides into the tray and may come back, so only its close ends the loop.
    application.setQuitOnLastWindowClosed(false);
    setUpMainWindow(*window, runDir);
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
