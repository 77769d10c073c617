#include "app/clip_controls.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSlider>

#include "audio/clip_player.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"

namespace app {

void connectClipControls(ui::MainWindow& window) {
    const ui::Controls& controls = window.controls();
    for (int number = 1; number <= ui::kClipCount; ++number) {
        QObject::connect(controls.clipButton(number), &QAbstractButton::clicked,
                         [number] { audio::onClipButtonClicked(number); });
    }
    QObject::connect(controls.stopButton, &QAbstractButton::clicked,
                     [] { audio::onStopClicked(); });
    // valueChanged also follows drags, arrow keys, page steps, Home and End; the position set
    // at start-up is set with signals blocked, so it raises nothing.
    QObject::connect(controls.volumeSlider, &QSlider::valueChanged,
                     [](int position) { audio::onVolumeChanged(position); });
}

}  // namespace app
