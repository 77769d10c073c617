#include "app/clip_controls.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSlider>

#include "audio/clip_player.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"

namespace app {

void connectClipControls(ui::MainWindow& window, audio::ClipPlayer& player) {
    const ui::Controls& controls = window.controls();
    for (int number = 1; number <= ui::kClipCount; ++number) {
        QObject::connect(controls.clipButton(number), &QAbstractButton::clicked,
                         [&player, number] { player.onClipButtonClicked(number); });
    }
    QObject::connect(controls.stopButton, &QAbstractButton::clicked,
                     [&player] { player.onStopClicked(); });
    // valueChanged also follows drags, arrow keys, page steps, Home and End; the position set
    // at start-up is set with signals blocked, so it raises nothing.
    QObject::connect(controls.volumeSlider, &QSlider::valueChanged,
                     [&player](int position) { player.onVolumeChanged(position); });
}

}  // namespace app
