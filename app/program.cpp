#include "app/program.h"

#include "app/bind_failure.h"

namespace app {

Program::Program(FileLocations files)
    : Program(files, [this](const std::string& title, const std::string& message) {
          reportBindFailure(deviceScan_, title, message);
      }) {}

Program::Program(FileLocations files, audio::bass::FailureReporter reporter)
    : files_(std::move(files)),
      audioLibrary_(files_.moduleFile, std::move(reporter)),
      player_(audioLibrary_) {}

}  // namespace app
