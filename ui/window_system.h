#pragma once
// What the window system lets a client do with its own window. X11 (and XWayland) lets it place
// the window and take the focus; a Wayland compositor does both itself and ignores the asking
// (and Qt's Wayland plugin, in several versions, warns on stderr at each focus request).

namespace ui {

// Whether the window runs as a native Wayland client (Qt's wayland platform plugin).
bool nativeWayland();

// Whether the program may place its window on the screen and ask for the focus itself.
bool windowSystemTakesRequests();

}  // namespace ui
