#pragma once
// Picks the key-state source for this session, once at start.

#include <functional>
#include <memory>
#include <string>

#include "hotkeys/key_state_source.h"

namespace hotkeys {

// The README section on binding `soundboard --play N` and `--stop` to desktop shortcuts: the
// way to global keys on Wayland that needs no access to every keyboard on the machine.
inline constexpr const char* kWaylandShortcutsSection = "Global keys on Wayland";

// Names the source to use, whatever the session: x11, evdev, portal or none.
inline constexpr const char* kKeySourceVariable = "SOUNDBOARD_KEY_SOURCE";

// An X11 session gets the X11 source. Otherwise (Wayland) every readable keyboard under
// inputDirectory through evdev; failing that, the desktop's global-shortcuts portal when the
// session bus has it (and the application runs), whose session opens in the background;
// failing that, or when the portal refuses the session, the X11 source through XWayland, with
// a notice on stderr that the keys then work only while an X11 program has the focus. When
// nothing works, a source that sees no key, and one line on stderr saying why and what would
// help. kKeySourceVariable forces a source; one that cannot start leaves the keys off.
// waylandWithoutDevices, when given, tells whether this is a Wayland session in which no
// input device could be read, so that the window can say so too.
// portalRefused, when given, runs when the portal chosen here refuses its session later: from
// then on this is a Wayland session without global keys too.
std::unique_ptr<KeyStateSource> chooseKeyStateSource(
    const std::string& inputDirectory = "/dev/input", bool* waylandWithoutDevices = nullptr,
    std::function<void()> portalRefused = {});

}  // namespace hotkeys
