/*
 * Moves three picture boxes through seven slides each from one QTimer. Each tick first starts the
 * banner run, then advances every box. A box advances by finding which slide its current bytes
 * equal and setting the next one, wrapping 7 back to 1. No slide index is stored, and a box whose
 * bytes match no slide keeps its picture.
 */
#include "ui/slideshow.h"

#include <QTimer>
#include <algorithm>
#include <string>

#include "resources/store.h"
#include "ui/banner.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace ui {

namespace {

constexpr int kSlides = 7;

PictureBox* box(MainWindow& window, int number) { return window.controls().pictureBox(number); }

// Same length first; the bytes only when the lengths agree.
bool samePicture(const QByteArray& shown, resources::Bytes slide) {
    // Unequal lengths return at once, without scanning any bytes; two empty pictures count as
    // equal.
    if (static_cast<std::size_t>(shown.size()) != slide.size()) return false;
    return slide.empty() || std::equal(slide.begin(), slide.end(),
                                       reinterpret_cast<const std::uint8_t*>(shown.constData()));
}

void stepBox(MainWindow& window, int number) {
    PictureBox* picture = box(window, number);
    if (!picture) return;
    for (int k = 1; k <= kSlides; ++k) {
        // Read afresh for every comparison; the copy goes at the end of the iteration.
        if (samePicture(picture->picture(), resources::slideBlock(number, k).content())) {
            // k % kSlides + 1 wraps the cycle: slide 3 gives 4, slide 7 gives 1.
            picture->setPicture(resources::slideBlock(number, k % kSlides + 1).content());
            return;
        }
    }
}

}  // namespace

void showFirstSlides(MainWindow& window) {
    for (int number : {4, 6, 5}) {
        if (PictureBox* picture = box(window, number)) {
            picture->setPicture(resources::slideBlock(number, 1).content());
        }
    }
}

void startSlideshowTimer(MainWindow& window, DecorationClock timing) {
    QTimer* clock = window.controls().slideshowClock;
    clock->setTimerType(Qt::PreciseTimer);  // a coarse timer may run 5 % early or late
    clock->setInterval(timing.period);
    QObject::connect(clock, &QTimer::timeout, &window,
                     [&window, step = timing.bannerStep] { onClockTick(window, step); });
    clock->start();
}

void onClockTick(MainWindow& window, std::chrono::milliseconds bannerStep) {
    startBannerRun(window, bannerStep);
    for (int number : {4, 5, 6}) stepBox(window, number);
}

}  // namespace ui
