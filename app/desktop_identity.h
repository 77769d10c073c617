#pragma once
// How the desktop knows the program: its application name (the X11 window class and the
// Wayland app id, matching StartupWMClass and the name of its .desktop file) and the window
// icon that task bars and Alt+Tab show.

#include <QIcon>
#include <string>

class QWidget;

namespace app {

// The name of the installed .desktop file (without ".desktop") and of the AppStream metainfo.
inline constexpr const char* kDesktopId = "org.soundboard.Soundboard";

// The installed application icon (the hicolor icons beside an installed program, as its
// .desktop file names them), else the tray icon picture.
QIcon applicationIcon(const std::string& runDirectory);

// Sets the application name, the desktop file name and the window icon. After the toolkit
// starts, before the first window.
void setDesktopIdentity(const std::string& runDirectory);

// Shows the window if it is hidden (in the tray) or minimized, raises it and asks for the
// focus: what a second start does to the running copy.
void bringToFront(QWidget& window);

}  // namespace app
