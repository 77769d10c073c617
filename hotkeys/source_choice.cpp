#include "hotkeys/source_choice.h"

#include <cstdlib>

#include "hotkeys/evdev_key_source.h"
#include "hotkeys/logging.h"
#include "hotkeys/x11_key_source.h"

namespace hotkeys {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string evdevProblem(const EvdevKeySource& evdev, const std::string& directory) {
    if (evdev.deniedCount() > 0)
        return "the input devices under " + directory + " cannot be read (permission denied)";
    return "no keyboard under " + directory + " can be read";
}

// Desktop shortcuts that run the program's remote commands reach it without reading any
// input device.
std::string shortcutHint() {
    return std::string(
               "bind 'soundboard --play N' and 'soundboard --stop' to keys in the "
               "desktop's keyboard settings (see README, \"") +
           kWaylandShortcutsSection + "\")";
}

}  // namespace

std::unique_ptr<KeyStateSource> chooseKeyStateSource(const std::string& inputDirectory,
                                                     bool* waylandWithoutDevices) {
    const bool wayland = isSet("WAYLAND_DISPLAY");
    if (waylandWithoutDevices) *waylandWithoutDevices = false;
    const bool x11Display = isSet("DISPLAY");
    std::string x11Problem = "DISPLAY is not set";

    if (x11Display && !wayland) {
        if (auto x11 = X11KeySource::open(nullptr, &x11Problem)) {
            qCInfo(lcKeys, "key source: X11 (an X11 session)");
            return x11;
        }
    }

    auto evdev = std::make_unique<EvdevKeySource>(inputDirectory);
    if (evdev->keyboardCount() > 0) {
        qCInfo(lcKeys, "key source: evdev, %zu keyboards under %s (%s)", evdev->keyboardCount(),
               inputDirectory.c_str(), wayland ? "a Wayland session" : x11Problem.c_str());
        return evdev;
    }
    const std::string evdevWhy = evdevProblem(*evdev, inputDirectory);
    evdev.reset();
    if (waylandWithoutDevices) *waylandWithoutDevices = wayland;

    if (x11Display && wayland) {
        if (auto x11 = X11KeySource::open(nullptr, &x11Problem)) {
            qCInfo(lcKeys, "key source: X11 through XWayland (a Wayland session, %s)",
                   evdevWhy.c_str());
            qCWarning(lcKeys,
                      "Hotkeys: %s, so F1-F12 are watched through XWayland and work only "
                      "while an X11 program has the focus. To have keys that work everywhere, "
                      "%s.",
                      evdevWhy.c_str(), shortcutHint().c_str());
            return x11;
        }
    }

    qCWarning(lcKeys, "Hotkeys are off: %s, and %s. They work in an X11 session; on Wayland, %s.",
              x11Problem.c_str(), evdevWhy.c_str(), shortcutHint().c_str());
    return std::make_unique<NoKeyStateSource>();
}

}  // namespace hotkeys
