#pragma once
// The notification-area icon that stands for the main window, and ToggleMainWindow, which its
// mouse actions and the hidden 按钮91 run.

#include <QString>
#include <QSystemTrayIcon>
#include <cstddef>
#include <vector>

namespace ui {

class MainWindow;

// The tip as the shell takes it: at most the first 62 bytes of its GBK form.
inline constexpr std::size_t kTrayTipBytes = 62;

// The longest run of whole characters from the start of text whose GBK form fits in limit
// bytes. A character that GBK lacks counts as one byte ('?').
QString cutToGbkBytes(const QString& text, std::size_t limit);

// The tray events that an activation of the icon raises, by their argument: Trigger 1, Context 3,
// DoubleClick 2 and then 1, others none. Qt on X11 reports a double click as Trigger (first
// press) and DoubleClick (second press) and no releases, where the shell reports release, double
// click, release; so DoubleClick stands for the last two.
std::vector<int> trayEventsOf(QSystemTrayIcon::ActivationReason reason);

// Raises the tray events of an activation. Each toggles the window; an even number of them
// cancels out and leaves the window as it is, at once, without showing and hiding it again in
// the same instant: on X11 the window manager may serve the map request after the withdraw and
// leave the window on screen while it counts as hidden.
void onTrayActivated(MainWindow& window, QSystemTrayIcon::ActivationReason reason);

// Hides the window when it is visible (a minimized window counts as visible), else shows it
// where it was, still minimized if it was minimized when hidden.
void ToggleMainWindow(MainWindow& window);

// At start-up: the icon from the tray icon image at 64 × 64 with its tip, its three mouse
// actions and 按钮91 bound to ToggleMainWindow. The icon belongs to the window and goes with it.
// Natively on Wayland the icon is made only where the session bus has a StatusNotifierItem host.
void installTrayIcon(MainWindow& window);

}  // namespace ui
