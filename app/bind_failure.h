#pragma once
// What the user sees when the audio library cannot be bound: a modal error box.

#include <string>

namespace app {

class DeviceScan;

// The audio binding's failure reporter: shows the error box on the GUI thread, whichever thread
// failed (the device scan's worker hands it to the thread waiting for `scan`), and returns once
// it is closed (or answered through ui::MessageBox::setNextAnswer).
void reportBindFailure(DeviceScan& scan, const std::string& title, const std::string& message);

}  // namespace app
