#pragma once
// Own sounds on the clip buttons, on the GUI thread: the menu entries "换成我的声音…" and
// "恢复原声", a sound file dropped onto a button, the caption and tooltip of a button with an
// own sound, and at start the sounds remembered in 配置.ini. The import and the entries are
// audio/own_sounds.h's; the play is the clip player's.

#include <QFont>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/clip_button_tooltip.h"
#include "audio/own_sounds.h"
#include "resources/clip_bank.h"
#include "ui/message_box.h"

class QMenu;
class QPushButton;
class QWidget;

namespace audio {
class ClipPlayer;
}
namespace launcher {
struct FileLocations;
}
namespace ui {
class MainWindow;
}

namespace app {

// Asks the user for a sound file; empty when cancelled.
using SoundFileChooser = std::function<QString(QWidget* parent)>;

// The file dialog, filtered to sound files. When SOUNDBOARD_SOUND_FILE_ANSWER names a file,
// its content less one newline at its end is taken as the answer instead, and no dialog opens (the
// tests' seam).
QString chooseSoundFile(QWidget* parent);

class OwnSoundButtons : public QObject {
  public:
    // Sets up the menu and drops on every clip button. `box` shows a refused import.
    OwnSoundButtons(ui::MainWindow& window, audio::ClipPlayer& player,
                    const launcher::FileLocations& files, ui::ErrorBox box = ui::showCriticalBox,
                    SoundFileChooser chooser = chooseSoundFile);

    // The sounds remembered in 配置.ini onto their buttons; one whose file is gone leaves its
    // button on the built-in clip, says so in the tooltip, and keeps its entry.
    void restoreRemembered();
    void addOwnSoundEntries(QMenu& menu, int button);
    // Imports `path` for `button`; false, with its message shown, when refused.
    bool replaceWith(int button, const QString& path);
    // Back to the built-in clip.
    void restoreOriginal(int button);
    bool replaced(int button) const { return state(button).sound.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct ButtonState {
        QString caption;  // as built
        QFont font;       // as built
        std::optional<audio::OwnSound> sound;
        ClipButtonTip tip;
    };
    ButtonState& state(int button) { return states_[static_cast<std::size_t>(button)]; }
    const ButtonState& state(int button) const { return states_[static_cast<std::size_t>(button)]; }
    void show(int button);
    int buttonOf(QObject* object) const;

    ui::MainWindow& window_;
    audio::ClipPlayer& player_;
    const std::string settingsFile_;
    const std::string folder_;
    const ui::ErrorBox box_;
    const SoundFileChooser chooser_;
    std::array<ButtonState, resources::clip_bank::kClipCount + 1> states_;
};

// Sets up own sounds for the window and restores the remembered ones; owned by the window.
OwnSoundButtons& installOwnSounds(ui::MainWindow& window, audio::ClipPlayer& player,
                                  const launcher::FileLocations& files);

}  // namespace app
