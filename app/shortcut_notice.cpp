/*
 * Swaps the studio label's text for a short shortcut notice, sets the full help as its tooltip,
 * and restores the text later.
 */
#include "app/shortcut_notice.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "hotkeys/source_choice.h"
#include "ui/clip_buttons.h"
#include "ui/main_window.h"

namespace app {

QString shortcutNoticeText() { return QStringLiteral("快捷键不可用：请用桌面快捷键（见提示）"); }

QString shortcutNoticeTip() {
    // arg fills %1 first with the README section, then %2 with kClipCount: with 90 buttons, N =
    // 1-90.
    return QStringLiteral(
               "在 Wayland 桌面上读不到键盘设备，F1-F12 和停止键在窗口外不起作用。\n"
               "请在桌面的键盘设置里把按键绑定到命令：\n"
               "  soundboard --play N（N = 1-%2，按钮号）\n"
               "  soundboard --stop\n"
               "GNOME：设置 → 键盘 → 自定义快捷键\n"
               "KDE：系统设置 → 快捷键 → 自定义快捷键\n"
               "详见 README 的 “%1” 一节。")
        .arg(QString::fromUtf8(hotkeys::kWaylandShortcutsSection))
        .arg(ui::kClipCount);
}

void showShortcutNotice(ui::MainWindow& window, int showForMs) {
    QLabel* label = window.controls().studioLabel;
    label->setToolTip(shortcutNoticeTip());
    const QString own = label->text();
    label->setText(shortcutNoticeText());
    // Bound to the label and checked through QPointer, so a label gone meanwhile is not touched.
    QTimer::singleShot(showForMs, label, [label = QPointer<QLabel>(label), own] {
        if (label) label->setText(own);
    });
}

}  // namespace app
