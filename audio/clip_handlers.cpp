#include "audio/clip_handlers.h"

#include <QAbstractButton>
#include <QSlider>

#include "audio/clip_bank.h"
#include "audio/clip_player.h"
#include "ui/main_window.h"

namespace audio {

void installClipHandlers(ui::MainWindow& window) {
    for (const ClipButton& row : kClipButtons) {
        if (auto* button = window.control<QAbstractButton>(row.name))
            QObject::connect(button, &QAbstractButton::clicked,
                             [&row] { onClipButtonClicked(row); });
    }
    if (auto* stop = window.control<QAbstractButton>("超级按钮1"))
        QObject::connect(stop, &QAbstractButton::clicked, [] { onStopClicked(); });
    // valueChanged also follows drags, arrow keys, page steps, Home and End; the position set
    // at start-up is set with signals blocked, so it raises nothing.
    if (auto* slider = window.control<QSlider>("滑块条1"))
        QObject::connect(slider, &QSlider::valueChanged,
                         [](int position) { onVolumeChanged(position); });
}

}  // namespace audio
