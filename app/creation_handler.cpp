#include "app/creation_handler.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

#include "app/device_setting.h"
#include "app/own_key_controls.h"
#include "app/program.h"
#include "app/stop_key.h"
#include "audio/clip_player.h"
#include "audio/device_choice.h"
#include "hotkeys/function_keys.h"
#include "launcher/file_locations.h"
#include "ui/banner.h"
#include "ui/clip_button_menu.h"
#include "ui/main_window.h"
#include "ui/skin.h"
#include "ui/slideshow.h"
#include "ui/tray.h"

namespace app {

void onMainWindowCreated(ui::MainWindow& window, Program& program) {
    void* handle = reinterpret_cast<void*>(window.winId());
    // Beside the program, or per user where its folder cannot be written.
    const launcher::FileLocations& files = program.files();
    audio::ClipPlayer& player = program.player();

    // The audio library module beside the program is written by the device scan, which starts
    // before the window is built (Program::startDeviceScan); its names fill the list below.

    // Hotkeys F1 to F12, each playing its button's clip; the first registration starts the
    // poll timer. Then the stop key, which runs the stop button's handler.
    hotkeys::HotkeyService& hotkeys = program.hotkeys();
    hotkeys::registerFunctionKeys(hotkeys,
                                  [&player](int button) { player.onClipButtonClicked(button); });
    // Its setting is read from 配置.ini wherever this run keeps it.
    const std::int32_t stopId = registerStopKey(hotkeys, files.settingsDirectory, player);
    // Then the user's own keys on the clip buttons, as 配置.ini keeps them, and the buttons'
    // menus that set and clear them. The window owns them.
    auto* ownKeys =
        new OwnKeyControls(window, hotkeys, audio::settingsFilePath(files.settingsDirectory),
                           stopId, [&player](int button) { player.onClipButtonClicked(button); });
    ownKeys->load();
    ui::addClipButtonMenuEntries(
        window, [ownKeys](QMenu& menu, int button) { ownKeys->addOwnKeyEntries(menu, button); });
    // A source that asks the desktop for each key (its shortcuts portal) asks for these now.
    hotkeys.keyStateSource().watchKeys(ownKeys->watched());

    // Visual style: the XP-like skin, colour scheme 3.
    ui::applySkin(3);

    // Slideshow pictures, then the period of 时钟1, which has been stopped until now.
    ui::showFirstSlides(window);
    ui::startSlideshowTimer(window);

    // Contact banner text.
    ui::setBannerText(window);

    // Tray icon.
    ui::installTrayIcon(window);

    // Output device and audio output; a choice that cannot be stored is reported.
    installDeviceSetting(window.controls().deviceList, handle, program);

    // Volume: full level, the slider at its right end; setting it raises no slider event.
    player.setPlaybackVolume(1.0f);
    {
        QSlider* slider = window.controls().volumeSlider;
        const QSignalBlocker blocker(slider);
        slider->setValue(static_cast<int>(player.PlaybackVolume() * 50));
    }

    // Focus.
    window.setFocus(Qt::OtherFocusReason);
}

void onCloseQuery(Program& program) { program.audioLibrary().Free(); }

}  // namespace app
