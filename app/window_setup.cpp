/*
 * Connects the main window's controls to the program, sets its close handler, then runs the
 * creation handler.
 */
#include "app/window_setup.h"

#include <QCoreApplication>

#include "app/clip_controls.h"
#include "app/creation_handler.h"
#include "app/own_sound_buttons.h"
#include "app/program.h"
#include "ui/gallery.h"
#include "ui/links.h"
#include "ui/main_window.h"

namespace app {

void setUpMainWindow(ui::MainWindow& window, Program& program) {
    connectClipControls(window, program.player());
    installOwnSounds(window, program.player(), program.files());
    ui::installGallery(window);
    ui::installLinks(window);
    // Captures `program` by reference, so it must outlive the window; closing releases through
    // onCloseQuery before the event loop ends.
    window.setCloseQueryHandler([&program] {
        onCloseQuery(program);
        QCoreApplication::quit();
    });
    onMainWindowCreated(window, program);
}

}  // namespace app
