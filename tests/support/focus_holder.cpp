/*
 * Holds the keyboard focus on a private X connection and counts one key's presses and releases.
 * The constructor maps a small window and waits until it is mapped before taking the focus. After
 * that, count drains what has arrived on that connection, and the totals build up across calls.
 */
#include "tests/support/focus_holder.h"

namespace testsupport {

FocusHolder::FocusHolder() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 600, 500, 80, 80, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, window_);
    // Focus can only go to a viewable window, so this blocks until the server reports MapNotify;
    // the StructureNotifyMask selected above is what delivers that event.
    for (XEvent e;;) {
        XNextEvent(display_, &e);
        if (e.type == MapNotify) break;
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
}

FocusHolder::~FocusHolder() {
    if (display_) XCloseDisplay(display_);
}

bool FocusHolder::hasFocus() const {
    if (!display_) return false;
    Window focus;
    int revert;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
}

std::pair<int, int> FocusHolder::count(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    // Reads only events already pending and never blocks, so a key sent a moment ago may show up
    // only in a later call.
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == KeyPress && e.xkey.keycode == code) ++presses_;
        if (e.type == KeyRelease && e.xkey.keycode == code) ++releases_;
    }
    return {presses_, releases_};
}

}  // namespace testsupport
