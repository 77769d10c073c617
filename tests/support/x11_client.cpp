/*
 * Drives an X server for tests through one Xlib connection. Windows are found by walking the
 * window tree and matching names, input is injected with XTest, and closing is requested with a
 * WM_DELETE_WINDOW client message. Each input call ends with XSync, so the server has processed it
 * before the call returns. A combo box is handled by spotting its dropped list among the root's
 * override-redirect children and clicking a row position computed from the list's height.
 */
#include "tests/support/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

namespace {

std::string windowName(Display* d, Window w) {
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    // _NET_WM_NAME is requested as UTF8_STRING, up to 1024 32-bit units; a window without it falls
    // back to WM_NAME through XFetchName.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(d, w, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

Window search(Display* d, Window parent, const std::string& needle) {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    // Depth-first in stacking order: each child is tested before its own subtree, and the walk
    // stops at the first viewable window whose name contains the needle. Descendants of an
    // unviewable window are still searched.
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            windowName(d, children[i]).find(needle) != std::string::npos)
            found = children[i];
        if (!found) found = search(d, children[i], needle);
    }
    if (children) XFree(children);
    return found;
}

// The program's windows come and go while a test walks the tree: a window that vanished between
// XQueryTree and the next request is a BadWindow, which Xlib's default handler turns into an
// exit of the test. The request then just fails, as each caller expects; any other error still
// ends the test, named on stderr.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, int(error->request_code));
    std::abort();
}

}  // namespace

// The handler is process-wide and is installed even when XOpenDisplay fails.
X11Client::X11Client() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler(ignoreVanishedWindows);
}

X11Client::~X11Client() {
    if (display_) XCloseDisplay(display_);
}

unsigned long X11Client::findWindow(const std::string& name, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window w = search(display_, DefaultRootWindow(display_), name);
        // At least one search runs even with a timeout of 0; after that the tree is walked again
        // every 20 ms.
        if (w || std::chrono::steady_clock::now() > deadline) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool X11Client::isViewable(unsigned long window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

bool X11Client::clientOrigin(unsigned long window, int& x, int& y) const {
    Window child;
    // Translating the window's (0, 0) to the root gives the client area's corner in root
    // coordinates; the result is false if the two are on different screens.
    return XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y,
                                 &child);
}

void X11Client::moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    sync();
}

void X11Client::mouseDown(int button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    sync();
}

void X11Client::mouseUp(int button) {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    sync();
}

void X11Client::click(int x, int y, int button) {
    moveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    mouseDown(button);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mouseUp(button);
}

void X11Client::keyDown(const char* keysym) {
    // An unknown name gives NoSymbol and then keycode 0.
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    sync();
}

void X11Client::keyUp(const char* keysym) {
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    sync();
}

void X11Client::key(const char* keysym) {
    keyDown(keysym);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    keyUp(keysym);
}

void X11Client::sync() { XSync(display_, False); }

void X11Client::requestClose(unsigned long window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, as a window manager's close does.
    XSendEvent(display_, window, False, NoEventMask, &event);
    sync();
}

bool X11Client::droppedList(int left, int width, int items, Area& found) const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool ok = false;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        // XQueryTree lists children from bottom to top, so the loop keeps overwriting found and
        // ends with the topmost match.
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, children[i], &a)) continue;
            if (a.map_state != IsViewable || !a.override_redirect) continue;
            // The list must start no more than 4 px right of the box and reach within 4 px of its
            // right edge. For left 100 and width 200, a.x must be at most 104 and a.x + a.width at
            // least 296.
            if (a.x > left + 4 || a.x + a.width < left + width - 4) continue;
            // For example, 5 items need a list at least 40 px high.
            if (a.height < items * 8) continue;
            found = {a.x, a.y, a.width, a.height};  // bottom to top: the last one is on top
            ok = true;
        }
        if (children) XFree(children);
    }
    return ok;
}

bool X11Client::listDropped(int left, int width, int items) const {
    Area unused;
    return droppedList(left, width, items, unused);
}

bool X11Client::chooseComboItem(int faceX, int faceY, int left, int width, int item, int items) {
    using namespace std::chrono_literals;
    // On a busy machine the list may take seconds to drop down and to take the click.
    const auto waitFor = [](const auto& done) {
        // Polls done every 20 ms for up to 10 s and returns true as soon as it holds.
        for (auto end = std::chrono::steady_clock::now() + 10s; !done();
             std::this_thread::sleep_for(20ms))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    };
    click(faceX, faceY);
    Area list;
    if (!waitFor([&] { return droppedList(left, width, items, list); })) return false;
    std::this_thread::sleep_for(150ms);
    // The rows share the list's height: it holds exactly the items.
    const int rowHeight = list.height / items;
    click(list.x + list.width / 3, list.y + item * rowHeight + rowHeight / 2);
    Area unused;
    // The list closing shows that the click was taken.
    return waitFor([&] { return !droppedList(left, width, items, unused); });
}

}  // namespace testsupport
