#pragma once
// Picks the key-state source for this session, once at start.

#include <memory>
#include <string>

#include "hotkeys/key_state_source.h"

namespace hotkeys {

// An X11 session gets the X11 source. Otherwise (Wayland) every readable keyboard under
// inputDirectory through evdev; failing that, the X11 source through XWayland, with a notice
// on stderr that the keys then work only while an X11 program has the focus. When nothing
// works, a source that sees no key, and one line on stderr saying why and what would help.
std::unique_ptr<KeyStateSource> chooseKeyStateSource(
    const std::string& inputDirectory = "/dev/input");

}  // namespace hotkeys
