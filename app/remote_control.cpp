#include "app/remote_control.h"

#include <QAbstractButton>
#include <QSlider>
#include <string>
#include <tuple>

#include "app/single_instance.h"
#include "ui/clip_buttons.h"
#include "ui/main_window.h"
#include "ui/tray.h"

namespace app {

static_assert(kRemoteButtonCount == int(std::tuple_size_v<decltype(ui::kClipButtons)>));

void addRemoteCommands(SingleInstance& instance, ui::MainWindow& window) {
    ui::MainWindow* w = &window;
    instance.addCommand("play", [w](std::string_view argument) -> std::string {
        const auto n = remoteNumber("play", argument);
        if (!n) return "error play takes a button number from 1 to 90";
        // A click of the button itself: its handler runs the play sequence, whatever page it
        // is on and whether or not the window is shown.
        const std::string name = "按钮" + std::to_string(*n);
        auto* button = w->control<QAbstractButton>(name.c_str());
        if (!button) return "error no such button";
        button->click();
        return "ok";
    });
    instance.addCommand("stop", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error stop takes no argument";
        auto* stop = w->control<QAbstractButton>("超级按钮1");
        if (!stop) return "error no stop button";
        stop->click();
        return "ok";
    });
    instance.addCommand("volume", [w](std::string_view argument) -> std::string {
        const auto p = remoteNumber("volume", argument);
        if (!p) return "error volume takes a slider position from 1 to 50";
        auto* slider = w->control<QSlider>("滑块条1");
        if (!slider) return "error no volume slider";
        // The slider's own position-changed handler sets the volume, as a drag would.
        slider->setValue(*p);
        return "ok";
    });
    instance.addCommand("toggle-window", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error toggle-window takes no argument";
        ui::ToggleMainWindow(*w);
        return "ok";
    });
}

}  // namespace app
