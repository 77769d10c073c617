#include "ui/window_system.h"

#include <QGuiApplication>

namespace ui {

bool nativeWayland() {
    // "wayland", or one of its variants such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool windowSystemTakesRequests() { return !nativeWayland(); }

}  // namespace ui
