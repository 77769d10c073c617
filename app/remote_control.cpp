#include "app/remote_control.h"

#include <QPushButton>
#include <QSlider>
#include <string>

#include "app/desktop_identity.h"
#include "app/single_instance.h"
#include "ui/clip_buttons.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"
#include "ui/tray.h"

namespace app {

static_assert(launcher::kRemoteButtonCount == ui::kClipCount);

void addRemoteCommands(SingleInstance& instance, ui::MainWindow& window) {
    ui::MainWindow* w = &window;
    instance.addCommand("play", [w](std::string_view argument) -> std::string {
        const auto n = launcher::remoteNumber("play", argument);
        if (!n)
            return "error play takes a button number from 1 to " + std::to_string(ui::kClipCount);
        // A click of the button itself: its handler runs the play sequence, whatever page it
        // is on and whether or not the window is shown.
        QPushButton* button = w->controls().clipButton(*n);
        if (!button) return "error no such button";
        button->click();
        return "ok";
    });
    instance.addCommand("stop", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error stop takes no argument";
        w->controls().stopButton->click();
        return "ok";
    });
    instance.addCommand("volume", [w](std::string_view argument) -> std::string {
        const auto p = launcher::remoteNumber("volume", argument);
        if (!p) return "error volume takes a slider position from 1 to 50";
        // The slider's own position-changed handler sets the volume, as a drag would.
        w->controls().volumeSlider->setValue(*p);
        return "ok";
    });
    // A later start of the program: the running window comes to the front.
    instance.addCommand("show", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error show takes no argument";
        bringToFront(*w);
        return "ok";
    });
    instance.addCommand("toggle-window", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error toggle-window takes no argument";
        ui::ToggleMainWindow(*w);
        return "ok";
    });
}

}  // namespace app
