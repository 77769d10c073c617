#include "app/creation_handler.h"

#include <QSignalBlocker>
#include <QSlider>

#include "app/audio_module.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "ui/main_window.h"

namespace app {

void onMainWindowCreated(ui::MainWindow& window, const std::string& runDirectory) {
    void* handle = reinterpret_cast<void*>(window.winId());

    // The audio library module beside the program.
    writeAudioModule(audio::bass::modulePath(), resources::AudioLibraryImage().content());

    // Output device and audio output.
    audio::bass::Init(-1, 44100, 0, handle, nullptr);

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
