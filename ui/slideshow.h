#pragma once
// The picture slideshow of 图片框4, 图片框5 and 图片框6: seven slides each, one step per tick of
// 时钟1. A box's place in its cycle is the picture it shows; nothing else is kept.

#include <chrono>

#include "ui/banner.h"

namespace ui {

class MainWindow;

// The clock of the slideshow and the banner. Tests run it faster.
struct DecorationClock {
    std::chrono::milliseconds period{2500};                  // between ticks of 时钟1
    std::chrono::milliseconds bannerStep{kBannerStepPause};  // between a banner run's steps
};

// At start-up: slide 4-1, 6-1 and 5-1, in that order.
void showFirstSlides(MainWindow& window);

// Right after the first slides: 时钟1 ticks every clock.period (2500 ms) from now on, each tick
// running onClockTick.
void startSlideshowTimer(MainWindow& window, DecorationClock clock = {});

// One tick of 时钟1: starts the banner run, then steps 图片框4, 5 and 6 to the successor of the
// slide each shows. A box showing none of its slides is left as it is.
void onClockTick(MainWindow& window, std::chrono::milliseconds bannerStep = kBannerStepPause);

}  // namespace ui
