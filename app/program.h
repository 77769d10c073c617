#pragma once
// The composition root: what one run of the window is made of, built once at start and handed
// to each part that needs it. Nothing here is process-wide; a test builds its own.

#include "app/device_scan.h"
#include "app/device_watch.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "hotkeys/hotkey_service.h"
#include "launcher/file_locations.h"

namespace app {

class Program {
  public:
    // `files`: where this run keeps its files, decided at start (findFileLocations), with the
    // module path settled. `keys`: the key-state source the hotkeys poll, chosen at start
    // (chooseKeyStateSource); nullptr sees no key. A module that cannot be bound is shown in a
    // message box on the GUI thread (bind_failure.h).
    explicit Program(launcher::FileLocations files,
                     std::unique_ptr<hotkeys::KeyStateSource> keys = nullptr,
                     hotkeys::HotkeyService::Options hotkeyOptions = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const launcher::FileLocations& files() const { return files_; }
    audio::bass::Binding& audioLibrary() { return audioLibrary_; }
    audio::ClipPlayer& player() { return player_; }
    DeviceScan& deviceScan() { return deviceScan_; }
    // Follows the device list while the window runs (started by the device list).
    DeviceWatch& deviceWatch() { return deviceWatch_; }
    // F1-F12 and the stop key: the hotkey table, its poller and the key-state source.
    hotkeys::HotkeyService& hotkeys() { return hotkeys_; }

    // Starts the device scan, which writes the module file and asks for the device names while
    // the window is built.
    void startDeviceScan() { deviceScan_.start(files_, audioLibrary_); }

  private:
    const launcher::FileLocations files_;
    DeviceScan deviceScan_;
    audio::bass::Binding audioLibrary_;
    DeviceWatch deviceWatch_;  // after the library: its thread ends before the library goes
    audio::ClipPlayer player_;
    hotkeys::HotkeyService hotkeys_;
};

}  // namespace app
