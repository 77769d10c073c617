#pragma once
// The composition root: what one run of the window is made of, built once at start and handed
// to each part that needs it. Nothing here is process-wide; a test builds its own.

#include "app/device_scan.h"
#include "app/file_locations.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"

namespace app {

class Program {
  public:
    // `files`: where this run keeps its files, decided at start (findFileLocations), with the
    // module path settled. `reporter` shows a module that cannot be bound; the program's own
    // shows a message box on the GUI thread (bind_failure.h).
    explicit Program(FileLocations files);
    Program(FileLocations files, audio::bass::FailureReporter reporter);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const FileLocations& files() const { return files_; }
    audio::bass::Binding& audioLibrary() { return audioLibrary_; }
    audio::ClipPlayer& player() { return player_; }
    DeviceScan& deviceScan() { return deviceScan_; }

    // Starts the device scan, which writes the module file and asks for the device names while
    // the window is built.
    void startDeviceScan() { deviceScan_.start(files_, audioLibrary_); }

  private:
    const FileLocations files_;
    DeviceScan deviceScan_;
    audio::bass::Binding audioLibrary_;
    audio::ClipPlayer player_;
};

}  // namespace app
