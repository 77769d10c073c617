#pragma once
// The user's own keys on the clip buttons, as the window offers them: the menu entries
// "设置快捷键…" and "清除快捷键", the capture of a key, the checks and the question before a key
// moves, the keys in 配置.ini (section 快捷键, 按钮<N>=Ctrl+Shift+F5) and in the buttons'
// tooltips, and the key-state source told of every change. GUI thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/key_chord.h"
#include "hotkeys/key_state_source.h"
#include "hotkeys/own_keys.h"

class QKeyEvent;
class QMenu;

namespace ui {
class MainWindow;
}

namespace hotkeys {
class HotkeyService;
}

namespace app {

// The key's line in a button's tooltip ("快捷键：Ctrl+Shift+F5"); empty for none.
QString ownKeyTooltipLine(const std::optional<hotkeys::KeyChord>& key);

// The key of a key press as the settings write it ("Ctrl+Shift+F5"), the key taken from the
// keyboard's unshifted level; empty for a key that cannot be bound.
QString keyTextOfEvent(const QKeyEvent& event);

class OwnKeyControls : public QObject {
  public:
    // `settingsFile`: 配置.ini of this run. `stopId`: the stop key's table entry, 0 for none.
    // Plays through `playButton`, on the hotkey's thread.
    OwnKeyControls(ui::MainWindow& window, hotkeys::HotkeyService& service,
                   std::string settingsFile, std::int32_t stopId,
                   std::function<void(int button)> playButton);

    // Start-up: binds the keys stored for buttons 1 to 90. A stored key that does not parse,
    // is the program's own or is already another button's is left off, with one log line.
    void load();

    // The entries of the button's context menu: "设置快捷键…", and "清除快捷键" when it has one.
    void addOwnKeyEntries(QMenu& menu, int button);

    // "设置快捷键…": the capture dialog, then assign().
    void captureKey(int button);
    // The checks after a key was taken: refused when it is the program's own, a question when
    // it is another button's; then bound, stored and shown. Whether the key was bound.
    bool assign(int button, const QString& keyText);
    // "清除快捷键".
    void clearKey(int button);

    const hotkeys::OwnKeys& keys() const { return keys_; }
    // Every key the hotkeys use, the own keys with their buttons' captions, as the key-state
    // source is told them.
    std::vector<hotkeys::WatchedKey> watched() const;

  private:
    void store(int button, const std::string& text);
    void showKey(int button);
    void rewatch();
    QString captionOf(int button) const;

    ui::MainWindow& window_;
    hotkeys::HotkeyService& service_;
    std::string settingsFile_;
    std::int32_t stopId_;
    hotkeys::OwnKeys keys_;
};

}  // namespace app
