#pragma once
// On Wayland without a readable input device, F1-F12 and the stop key cannot be watched from
// outside the window. The window says so once, without a dialog that would stop a live show:
// the studio label 标签1 shows a short notice for a while, and keeps the whole explanation, with
// the way out (desktop shortcuts running soundboard --play N / --stop), as its tooltip.

#include <QString>

namespace ui {
class MainWindow;
}

namespace app {

inline constexpr int kShortcutNoticeMs = 30000;

// The short notice and the full explanation.
QString shortcutNoticeText();
QString shortcutNoticeTip();

// Shows the notice on 标签1 for showForMs, then puts its own text back; the tooltip stays.
void showShortcutNotice(ui::MainWindow& window, int showForMs = kShortcutNoticeMs);

}  // namespace app
