#include "app/clip_controls.h"

#include <QAbstractButton>
#include <QSlider>

#include "audio/clip_player.h"
#include "ui/clip_buttons.h"
#include "ui/main_window.h"

namespace app {

void connectClipControls(ui::MainWindow& window) {
    for (const ui::ClipButton& row : ui::kClipButtons) {
        if (auto* button = window.control<QAbstractButton>(row.name))
            QObject::connect(button, &QAbstractButton::clicked,
                             [number = row.button] { audio::onClipButtonClicked(number); });
    }
    if (auto* stop = window.control<QAbstractButton>("超级按钮1"))
        QObject::connect(stop, &QAbstractButton::clicked, [] { audio::onStopClicked(); });
    // valueChanged also follows drags, arrow keys, page steps, Home and End; the position set
    // at start-up is set with signals blocked, so it raises nothing.
    if (auto* slider = window.control<QSlider>("滑块条1"))
        QObject::connect(slider, &QSlider::valueChanged,
                         [](int position) { audio::onVolumeChanged(position); });
}

}  // namespace app
