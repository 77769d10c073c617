/*
 * Watches every key of an X display without grabbing it and turns X key codes into the virtual
 * keys of a snapshot. open checks for XInput 2.2 and, optionally, XKB, and then builds the source.
 * The constructor selects raw key presses and releases on the root window, builds the
 * code-to-virtual-key table and marks keys already held as down. read first drains whatever events
 * have arrived, which updates down_, pressed_ and, after a keyboard mapping change, keys_. It then
 * ORs each key's bits into the snapshot. A caller waits on changeDescriptor and then calls read.
 */
#include "hotkeys/x11_key_source.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace hotkeys {

std::unique_ptr<X11KeySource> X11KeySource::open(const char* displayName, std::string* why) {
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        const char* name = XDisplayName(displayName);
        if (why)
            *why = std::string("the X display \"") + (name ? name : "") + "\" cannot be opened";
        return nullptr;
    }
    int xiOpcode = 0, event = 0, error = 0;
    // XIQueryVersion takes the version the client asks for in these variables and writes back the
    // server's, so 2.2 is both the request and the lowest version accepted.
    int major = 2, minor = 2;  // 2.1+ delivers raw events whoever holds a grab
    if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2)) {
        XCloseDisplay(display);
        if (why) *why = "the X display has no XInput 2.2";
        return nullptr;
    }
    // XKB is optional: -1 marks its absence, and both the constructor and drainEvents test it
    // before they use the event base.
    int xkbEventBase = -1, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    int xkbOpcode = 0;
    if (!XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
        xkbEventBase = -1;
    return std::unique_ptr<X11KeySource>(new X11KeySource(display, xiOpcode, xkbEventBase));
}

X11KeySource::X11KeySource(_XDisplay* display, int xiOpcode, int xkbEventBase)
    : display_(display), xiOpcode_(xiOpcode), xkbEventBase_(xkbEventBase) {
    // Master devices only: a key reaches a master through exactly one slave, so selecting the
    // slaves too would count it twice.
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XIEventMask eventMask{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
    XISelectEvents(display_, DefaultRootWindow(display_), &eventMask, 1);
    if (xkbEventBase_ >= 0)
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    // The table is built before the first read, so that the keys found down below already have
    // virtual keys.
    refreshMapping();

    // Keys already down when we start count as down, not as pressed.
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    // XQueryKeymap gives one bit per key code, bit code % 8 of byte code / 8: code 67 is bit 3 of
    // byte 8. pressed_ stays false, so a held key shows as down only.
    for (int code = 0; code < 256; ++code)
        down_[code] = (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1;
    // Sends the selections and waits until the server has handled them, before any events are
    // read.
    XSync(display_, False);
}

X11KeySource::~X11KeySource() { XCloseDisplay(display_); }

int X11KeySource::changeDescriptor() const { return ConnectionNumber(display_); }

// Starts from an empty table, so codes outside the server's range, or every code when the mapping
// cannot be fetched, give no virtual keys. Each row has perCode keysyms: with minCode 8 and
// perCode 7, code 10 starts at offset 14. Codes above 255 are skipped.
void X11KeySource::refreshMapping() {
    keys_ = {};
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode),
                                       maxCode - minCode + 1, &perCode);
    if (!syms) return;
    for (int code = minCode; code <= maxCode && code < 256; ++code) {
        const KeySym* row = syms + (code - minCode) * perCode;
        keys_[code] = virtualKeysOfKeyLevels(perCode > 0 ? row[0] : NoSymbol,
                                             perCode > 1 ? row[1] : NoSymbol);
    }
    XFree(syms);
}

void X11KeySource::drainEvents() {
    // Only what has already arrived: XPending reads without blocking. It empties the socket
    // and the loop empties Xlib's queue, so the change descriptor is quiet afterwards.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            // A generic event's payload must be fetched before use and freed afterwards; when the
            // fetch fails there is nothing to free.
            if (!XGetEventData(display_, &event.xcookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            const int code = raw->detail;
            // The key code indexes 256-entry arrays, so anything outside 1 to 255 is dropped.
            if (code > 0 && code < 256) {
                if (event.xcookie.evtype == XI_RawKeyPress) {
                    // Auto-repeat presses of a key that is down are not new presses.
                    if (!down_[code]) pressed_[code] = true;
                    down_[code] = true;
                } else if (event.xcookie.evtype == XI_RawKeyRelease) {
                    down_[code] = false;
                }
            }
            XFreeEventData(display_, &event.xcookie);
        } else if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            // Xlib's cache is refreshed for every mapping change, but the table is rebuilt only
            // for keyboard changes, not for modifier or pointer ones.
            if (event.xmapping.request == MappingKeyboard) refreshMapping();
        } else if (xkbEventBase_ >= 0 && event.type == xkbEventBase_) {
            // All XKB events share one event type; the kind is in xkb_type.
            if (reinterpret_cast<const XkbAnyEvent&>(event).xkb_type == XkbMapNotify)
                refreshMapping();
        }
    }
}

void X11KeySource::read(KeyStateSnapshot& snapshot) {
    drainEvents();
    for (int code = 0; code < 256; ++code) {
        if (!down_[code] && !pressed_[code]) continue;
        // A key pressed and released between two reads has down false and pressed true, so only
        // kKeyPressedSinceRead is set. Both virtual keys of a modifier get the same bits, and
        // codes that share a virtual key OR theirs together.
        const std::int16_t state = static_cast<std::int16_t>(
            (down_[code] ? kKeyDown : 0) | (pressed_[code] ? kKeyPressedSinceRead : 0));
        for (std::uint8_t key : {keys_[code].first, keys_[code].second})
            if (key != 0) snapshot[key] |= state;
        // Cleared so that each press is reported by one read only.
        pressed_[code] = false;
    }
}

}  // namespace hotkeys
