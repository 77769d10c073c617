#pragma once
// The contact banner: 透明标签3 inside the 24-pixel frame 外形框1 shows the first line at top 1
// and, after a run up of 20 one-pixel steps, the second line at top −19. Each tick of 时钟1
// starts one run, alternately up and down.

#include <chrono>

namespace ui {

class MainWindow;

// The pause before each of a run's steps.
inline constexpr std::chrono::milliseconds kBannerStepPause{50};

// The way the last run went: 1 up, 0 down. 0 at start, never reset; only the runs touch it.
extern int BannerDirection;

// At start-up: the two-line contact text of 透明标签3.
void setBannerText(MainWindow& window);

// Starts one run: toggles BannerDirection, then moves 透明标签3 20 times by one pixel,
// `stepPause` apart, from a thread of its own that hands each step to the GUI thread. While a
// run still moves, a new start does nothing, so the label always comes to rest at top 1 or
// −19. A run whose label has gone touches nothing.
void startBannerRun(MainWindow& window, std::chrono::milliseconds stepPause = kBannerStepPause);

// Whether a run is still moving the label.
bool bannerRunMoving(MainWindow& window);

}  // namespace ui
