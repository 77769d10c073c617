#include "app/creation_handler.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>

#include "app/audio_module.h"
#include "app/device_scan.h"
#include "app/device_setting.h"
#include "app/file_locations.h"
#include "app/stop_key.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "hotkeys/function_keys.h"
#include "ui/banner.h"
#include "ui/main_window.h"
#include "ui/skin.h"
#include "ui/slideshow.h"
#include "ui/tray.h"

namespace app {

void onMainWindowCreated(ui::MainWindow& window, const std::string& runDirectory,
                         hotkeys::HotkeyService& hotkeyService) {
    void* handle = reinterpret_cast<void*>(window.winId());
    // Beside the program, or per user where its folder cannot be written.
    const FileLocations files = fileLocationsFor(runDirectory);

    // The audio library module beside the program. Where the folder cannot be written,
    // nothing is written: the module path already names the installed library or the image
    // in memory. A start-up worker writes it while the window is built.
    if (files.portable && !deviceScanStarted())
        writeAudioModule(audio::bass::modulePath(), resources::audioLibraryImage().content());

    // Hotkeys F1 to F12, each playing its button's clip; the first registration starts the
    // poll timer. Then the stop key, which runs the stop button's handler.
    hotkeys::registerFunctionKeys(hotkeyService,
                                  [](int button) { audio::onClipButtonClicked(button); });
    // Its setting is read from 配置.ini wherever this run keeps it.
    registerStopKey(hotkeyService, files.settingsDirectory);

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
    installDeviceSetting(window.control<QComboBox>("组合框1"), handle, files);

    // Volume: full level, the slider at its right end; setting it raises no slider event.
    audio::setPlaybackVolume(1.0f);
    if (auto* slider = window.control<QSlider>("滑块条1")) {
        const QSignalBlocker blocker(slider);
        slider->setValue(static_cast<int>(audio::PlaybackVolume() * 50));
    }

    // Focus.
    window.setFocus(Qt::OtherFocusReason);
}

void onCloseQuery() { audio::bass::Free(); }

}  // namespace app
