/*
 * Builds one run's parts in declaration order, so deviceScan_ exists before audioLibrary_, whose
 * bind-failure callback uses it.
 */
#include "app/program.h"

#include "app/bind_failure.h"
#include "launcher/memory_module.h"
#include "resources/store.h"

namespace app {

Program::Program(launcher::FileLocations files, std::unique_ptr<hotkeys::KeyStateSource> keys,
                 hotkeys::HotkeyService::Options hotkeyOptions)
    : files_(std::move(files)),
      audioLibrary_(
          files_.moduleFile,
          [this](const std::string& title, const std::string& message) {
              // A failed bind goes through the device scan; the last lambda hands over the module
              // from resources' audio library image.
              reportBindFailure(deviceScan_, title, message);
          },
          [] { return launcher::audioModuleInMemory(resources::audioLibraryImage().content()); }),
      player_(audioLibrary_),
      hotkeys_(std::move(keys), std::move(hotkeyOptions)) {}

}  // namespace app
