/*
 * Lets the user give each clip button a key of its own. load reads the stored keys and leaves off
 * any that do not parse, are reserved or are taken; the button menu offers set and clear;
 * captureKey records a key in a dialog and assign checks it, asks before taking it from another
 * button, stores it and updates the tooltips. After each change rewatch hands the key source the
 * list built by watchedKeys from the service's table, the stop id and the own keys. keys_ holds
 * the assignments in memory; the settings file holds their text.
 */
#include "app/own_key_controls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include "app/clip_button_tooltip.h"
#include "app/logging.h"
#include "app/own_key_settings.h"
#include "app/watched_keys.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/virtual_keys.h"
#include "ui/key_capture_dialog.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

// After Qt: Xlib defines names Qt uses.
// clang-format off
#include <X11/XKBlib.h>
// clang-format on

namespace app {

namespace {

// The boxes' title, apart from the capture dialog's (设置快捷键).
constexpr char kBoxTitle[] = "按钮快捷键";

// The key slot of the table entry whose id is the stop id, or 0 when no entry has it; keys_ uses
// it to refuse the stop key.
int stopKeyOf(const hotkeys::HotkeyService& service, std::int32_t stopId) {
    for (const hotkeys::HotkeyEntry& entry : service.table().entries)
        if (entry.id == stopId) return hotkeys::keySlot(entry.keyCode);
    return 0;
}

// The virtual key of the key pressed, as the key sources see it: at the keyboard's first level,
// so that Shift+1 is 1.
int virtualKeyOf(const QKeyEvent& event) {
    // Each source is tried only while key is still 0: X11 keysyms, then the evdev code, then the
    // native keysym, then Qt's own key.
    int key = 0;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && x11->display() && event.nativeScanCode() != 0) {
        // As the X11 key source reads the keyboard.
        const auto code = static_cast<KeyCode>(event.nativeScanCode());
        // Keysyms of group 0 at levels 0 and 1; only the first virtual key of the returned pair is
        // used.
        key = hotkeys::virtualKeysOfKeyLevels(XkbKeycodeToKeysym(x11->display(), code, 0, 0),
                                              XkbKeycodeToKeysym(x11->display(), code, 0, 1))
                  .first;
    }
    // Wayland: an XKB key code, the Linux input key code plus 8, as the evdev source reads it.
    if (key == 0 && QGuiApplication::platformName().startsWith("wayland") &&
        event.nativeScanCode() > 8)
        key = hotkeys::virtualKeysOfLinuxKey(event.nativeScanCode() - 8).first;
    // Covers platforms where neither branch above gave a key, through the keysym Qt reports.
    if (key == 0 && event.nativeVirtualKey() != 0)
        key = hotkeys::virtualKeysOfKeysym(event.nativeVirtualKey()).first;
    if (key != 0) return key;
    // Without the platform's key (tests off screen): the runs Qt numbers as Windows does.
    const int qtKey = event.key();
    // By offset: Qt::Key_F5 gives functionKey(5).
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return hotkeys::vk::functionKey(qtKey - Qt::Key_F1 + 1);
    // Digits and capitals pass unchanged, e.g. Qt::Key_A is 0x41.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey == Qt::Key_Pause) return hotkeys::vk::kPause;
    return 0;
}

}  // namespace

QString ownKeyTooltipLine(const std::optional<hotkeys::KeyChord>& key) {
    if (!key) return {};
    return "快捷键：" + QString::fromStdString(hotkeys::formatKeyChord(*key));
}

QString keyTextOfEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    // Modifiers are taken from Qt's held flags, separately from the key found.
    hotkeys::KeyChord chord{virtualKeyOf(event), 0};
    if (held & Qt::ControlModifier) chord.modifiers |= hotkeys::modifier::kCtrl;
    if (held & Qt::AltModifier) chord.modifiers |= hotkeys::modifier::kAlt;
    if (held & Qt::ShiftModifier) chord.modifiers |= hotkeys::modifier::kShift;
    if (held & Qt::MetaModifier) chord.modifiers |= hotkeys::modifier::kSuper;
    return QString::fromStdString(hotkeys::formatKeyChord(chord));
}

OwnKeyControls::OwnKeyControls(ui::MainWindow& window, hotkeys::HotkeyService& service,
                               std::string settingsFile, std::int32_t stopId,
                               std::function<void(int button)> playButton)
    : QObject(&window),
      window_(window),
      service_(service),
      settingsFile_(std::move(settingsFile)),
      stopId_(stopId),
      keys_(service, stopKeyOf(service, stopId), std::move(playButton)) {}

// A key already set by an earlier stored entry in this loop makes a later entry with the same key
// be left off, so the earlier button keeps it.
void OwnKeyControls::load() {
    for (const auto& [button, stored] : storedOwnKeys(settingsFile_)) {
        const std::optional<hotkeys::KeyChord> chord = hotkeys::parseKeyChord(stored);
        const char* why = nullptr;
        if (!chord)
            why = "is no key";
        else if (hotkeys::isReservedKey(*chord, keys_.stopKey()))
            why = "is one of the program's own keys";
        else if (keys_.buttonOf(*chord) != 0)
            why = "is another button's already";
        if (why) {
            qCWarning(lcSettings, "[快捷键] 按钮%d=%s %s; the key is left off", button,
                      stored.c_str(), why);
            continue;
        }
        keys_.set(button, *chord);
        showKey(button);
    }
}

void OwnKeyControls::addOwnKeyEntries(QMenu& menu, int button) {
    QAction* set = menu.addAction("设置快捷键…");
    connect(set, &QAction::triggered, this, [this, button] { captureKey(button); });
    // Clear is offered only while the button has a key.
    if (keys_.keyOf(button)) {
        QAction* clear = menu.addAction("清除快捷键");
        connect(clear, &QAction::triggered, this, [this, button] { clearKey(button); });
    }
}

void OwnKeyControls::captureKey(int button) {
    // The dialog turns each press into text with keyTextOfEvent, the same form assign parses.
    ui::KeyCaptureDialog dialog(&window_, "请按下给「" + captionOf(button) + "」的快捷键：",
                                keyTextOfEvent);
    // The key pressed for the dialog plays nothing meanwhile.
    service_.setHeld(true);
    const int result = dialog.exec();
    service_.HotkeyPoller();  // keys still down are used up while held
    service_.setHeld(false);
    if (result != QDialog::Accepted) return;
    assign(button, dialog.keyText());
}

bool OwnKeyControls::assign(int button, const QString& keyText) {
    const std::optional<hotkeys::KeyChord> chord = hotkeys::parseKeyChord(keyText.toStdString());
    // Text that does not parse is refused without a message.
    if (!chord) return false;
    if (hotkeys::isReservedKey(*chord, keys_.stopKey())) {
        ui::showWarningBox(&window_, kBoxTitle,
                           keyText + " 是本程序自己的快捷键（F1–F12 和停止键），不能给按钮。");
        return false;
    }
    const int holder = keys_.buttonOf(*chord);
    // The key is already this button's: nothing is stored or watched anew, and it counts as
    // success.
    if (holder == button) return true;
    if (holder != 0 && !ui::askYesNo(&window_, kBoxTitle,
                                     keyText + " 已给了「" + captionOf(holder) + "」。改给「" +
                                         captionOf(button) + "」吗？"))
        return false;
    // When keys_ refuses, neither button's stored text or tooltip changes.
    if (!keys_.set(button, *chord)) return false;
    // The key moved: the former holder's stored entry is emptied and its tooltip refreshed.
    if (holder != 0) {
        store(holder, "");
        showKey(holder);
    }
    store(button, keyText.toStdString());
    showKey(button);
    // The key source is told of the new set only after both buttons are stored.
    rewatch();
    return true;
}

void OwnKeyControls::clearKey(int button) {
    // A button without a key changes nothing stored or watched.
    if (!keys_.keyOf(button)) return;
    keys_.clear(button);
    store(button, "");
    showKey(button);
    rewatch();
}

std::vector<hotkeys::WatchedKey> OwnKeyControls::watched() const {
    std::vector<hotkeys::WatchedKey> own;
    // Each own key is watched under its button's caption.
    for (const auto& [button, chord] : keys_.keys())
        own.push_back({chord.virtualKey, captionOf(button).toStdString(), chord.modifiers});
    return watchedKeys(service_.table(), stopId_, own);
}

void OwnKeyControls::store(int button, const std::string& text) {
    const base::Outcome written = storeOwnKey(settingsFile_, button, text);
    // The key stays in effect for this run even though saving failed, and the user is told so.
    if (!written) {
        qCWarning(lcSettings, "cannot save the key of 按钮%d in %s: %s", button,
                  settingsFile_.c_str(), written.message().c_str());
        ui::showWarningBox(&window_, kBoxTitle,
                           "快捷键已生效，但存不进配置.ini，下次启动就没有了：" +
                               QString::fromStdString(written.message()));
    }
}

void OwnKeyControls::showKey(int button) {
    // A button number the window has no widget for is skipped.
    if (QPushButton* widget = window_.controls().clipButton(button))
        setClipButtonTipPart(*widget, TipPart::kKey, ownKeyTooltipLine(keys_.keyOf(button)));
}

void OwnKeyControls::rewatch() { service_.keyStateSource().watchKeys(watched()); }

QString OwnKeyControls::captionOf(int button) const {
    // Empty caption for a button number the window does not have.
    const QPushButton* widget = window_.controls().clipButton(button);
    return widget ? widget->text() : QString();
}

}  // namespace app
