/*
 * Picks the one key-state source the hotkeys read, in a fixed order: a source named by
 * kKeySourceVariable; else X11 when DISPLAY is set without WAYLAND_DISPLAY; else evdev when any
 * keyboard is readable; else, on Wayland, the portal with XWayland as its fallback; else XWayland;
 * else a source that sees no key. Evdev is probed before the later choices because its failure
 * reason goes into their messages.
 */
#include "hotkeys/source_choice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdlib>
#include <cstring>

#include "hotkeys/evdev_key_source.h"
#include "hotkeys/logging.h"
#include "hotkeys/portal_key_source.h"
#include "hotkeys/x11_key_source.h"

namespace hotkeys {

namespace {

// A variable set to the empty string counts as unset, so DISPLAY= behaves like no DISPLAY at all.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string evdevProblem(const EvdevKeySource& evdev, const std::string& directory) {
    // Called only once no keyboard is readable; a single refused device makes the reason a
    // permission problem rather than an absent keyboard.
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

// The X11 source through XWayland, with the notice that it sees keys only while an X11
// program has the focus; nullptr when the display cannot be opened.
std::unique_ptr<KeyStateSource> openXWayland(const std::string& evdevWhy, std::string* problem) {
    auto x11 = X11KeySource::open(nullptr, problem);
    if (!x11) return nullptr;
    qCInfo(lcKeys, "key source: X11 through XWayland (a Wayland session, %s)", evdevWhy.c_str());
    qCWarning(lcKeys,
              "Hotkeys: %s, so F1-F12 are watched through XWayland and work only "
              "while an X11 program has the focus. To have keys that work everywhere, "
              "%s.",
              evdevWhy.c_str(), shortcutHint().c_str());
    return x11;
}

// The portal needs the event loop of a running application to talk to the session bus.
bool portalOnSessionBus() {
    // The instance check comes first, so the bus is not asked anything when no application exists.
    return QCoreApplication::instance() &&
           PortalKeySource::busHasPortal(QDBusConnection::sessionBus());
}

std::unique_ptr<KeyStateSource> forcedSource(const std::string& forced,
                                             const std::string& inputDirectory) {
    // Stays the reason when x11 is forced without DISPLAY, since open is then never called.
    std::string problem = "DISPLAY is not set";
    if (forced == "x11") {
        if (auto x11 = isSet("DISPLAY") ? X11KeySource::open(nullptr, &problem) : nullptr) {
            qCInfo(lcKeys, "key source: X11 (%s=x11)", kKeySourceVariable);
            return x11;
        }
    } else if (forced == "evdev") {
        auto evdev = std::make_unique<EvdevKeySource>(inputDirectory);
        // A forced evdev source is returned even with zero keyboards; only the count is logged.
        qCInfo(lcKeys, "key source: evdev, %zu keyboards under %s (%s=evdev)",
               evdev->keyboardCount(), inputDirectory.c_str(), kKeySourceVariable);
        return evdev;
    } else if (forced == "portal") {
        if (QCoreApplication::instance()) {
            qCInfo(lcKeys, "key source: the desktop's shortcuts portal (%s=portal)",
                   kKeySourceVariable);
            return std::make_unique<PortalKeySource>(QDBusConnection::sessionBus());
        }
        problem = "there is no application to talk to the session bus";
    } else if (forced == "none") {
        qCInfo(lcKeys, "key source: none (%s=none)", kKeySourceVariable);
        return std::make_unique<NoKeyStateSource>();
    } else {
        // Only an unknown name returns nullptr; a known one that cannot start gives the no-key
        // source below, so the keys stay off instead of falling back to the automatic choice.
        return nullptr;
    }
    qCWarning(lcKeys, "Hotkeys are off: %s=%s, but %s.", kKeySourceVariable, forced.c_str(),
              problem.c_str());
    return std::make_unique<NoKeyStateSource>();
}

}  // namespace

std::unique_ptr<KeyStateSource> chooseKeyStateSource(const std::string& inputDirectory,
                                                     bool* waylandWithoutDevices,
                                                     std::function<void()> portalRefused) {
    const bool wayland = isSet("WAYLAND_DISPLAY");
    // Cleared first; only the line after the portal branch sets it, so every earlier return leaves
    // it false.
    if (waylandWithoutDevices) *waylandWithoutDevices = false;
    if (const char* forced = std::getenv(kKeySourceVariable); forced && *forced) {
        // An unknown name is warned about, then the automatic choice runs as if the variable were
        // unset.
        if (auto source = forcedSource(forced, inputDirectory)) return source;
        qCWarning(lcKeys, "%s=%s names no key source (x11, evdev, portal or none); ignored",
                  kKeySourceVariable, forced);
    }
    const bool x11Display = isSet("DISPLAY");
    std::string x11Problem = "DISPLAY is not set";

    // With both DISPLAY and WAYLAND_DISPLAY set, X11 waits until evdev has failed and is then
    // opened as XWayland.
    if (x11Display && !wayland) {
        if (auto x11 = X11KeySource::open(nullptr, &x11Problem)) {
            qCInfo(lcKeys, "key source: X11 (an X11 session)");
            return x11;
        }
    }

    auto evdev = std::make_unique<EvdevKeySource>(inputDirectory);
    // Evdev wins whenever one keyboard is readable, also in an X11 session whose display failed to
    // open.
    if (evdev->keyboardCount() > 0) {
        qCInfo(lcKeys, "key source: evdev, %zu keyboards under %s (%s)", evdev->keyboardCount(),
               inputDirectory.c_str(), wayland ? "a Wayland session" : x11Problem.c_str());
        return evdev;
    }
    // The reason is taken before the reset because it reads the source's denied count; the devices
    // are then let go.
    const std::string evdevWhy = evdevProblem(*evdev, inputDirectory);
    evdev.reset();

    // The desktop's shortcuts: its session opens in the background. Where the portal then
    // refuses it, XWayland as below.
    if (wayland && portalOnSessionBus()) {
        qCInfo(lcKeys, "key source: the desktop's shortcuts portal (a Wayland session, %s)",
               evdevWhy.c_str());
        auto portal = std::make_unique<PortalKeySource>(QDBusConnection::sessionBus());
        // Everything is captured by value because the fallback runs after this function returns;
        // `refused` runs whether or not XWayland opened.
        portal->setFallback([evdevWhy, x11Display, refused = std::move(portalRefused)] {
            std::string problem;
            auto x11 = x11Display ? openXWayland(evdevWhy, &problem) : nullptr;
            if (refused) refused();
            return x11;
        });
        return portal;
    }
    // Reached only when the portal was not chosen: true on Wayland, false otherwise.
    if (waylandWithoutDevices) *waylandWithoutDevices = wayland;

    if (x11Display && wayland) {
        if (auto x11 = openXWayland(evdevWhy, &x11Problem)) return x11;
    }

    qCWarning(lcKeys, "Hotkeys are off: %s, and %s. They work in an X11 session; on Wayland, %s.",
              x11Problem.c_str(), evdevWhy.c_str(), shortcutHint().c_str());
    return std::make_unique<NoKeyStateSource>();
}

}  // namespace hotkeys
