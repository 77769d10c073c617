#pragma once
// A window of another X client that holds the keyboard focus and counts the keys it gets: the
// focused program of the hotkey tests, which must keep its keys (or not get those the desktop
// has taken).

#include <X11/Xlib.h>

#include <utility>

namespace testsupport {

class FocusHolder {
  public:
    // Opens its own connection to $DISPLAY, maps its window and gives it the focus.
    FocusHolder();
    ~FocusHolder();
    FocusHolder(const FocusHolder&) = delete;
    FocusHolder& operator=(const FocusHolder&) = delete;

    bool ok() const { return display_ != nullptr; }
    bool hasFocus() const;
    // Presses and releases of `keysym` received so far (events of other keys are dropped
    // unseen: count one key per holder).
    std::pair<int, int> count(const char* keysym);

  private:
    Display* display_;
    Window window_ = 0;
    int presses_ = 0, releases_ = 0;
};

}  // namespace testsupport
