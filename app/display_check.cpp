#include "app/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace app {

namespace {

std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<std::string> missingDisplay() {
    const std::string_view platform = variable("QT_QPA_PLATFORM");
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    const std::string_view display = variable("DISPLAY");
    // A platform chosen by the user that is neither X11 nor Wayland (offscreen, vnc, eglfs):
    // the toolkit says itself what it lacks.
    const bool x11Asked = platform.rfind("xcb", 0) == 0;
    if (!platform.empty() && !x11Asked && platform.rfind("wayland", 0) != 0) return std::nullopt;
    if (wayland && !x11Asked) return std::nullopt;
    if (display.empty()) {
        return std::string(x11Asked ? "DISPLAY is not set"
                                    : "neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error) return "the X display \"" + std::string(display) + "\" cannot be opened";
    return std::nullopt;
}

}  // namespace app
