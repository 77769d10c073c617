#pragma once
// What the user sees when the audio library cannot be bound: a modal error box.

#include <string>

#include "ui/message_box.h"

namespace app {

class DeviceScan;

// The audio binding's failure reporter: shows `box` (the program's modal error box) on the GUI
// thread, whichever thread failed (the device scan's worker hands it to the thread waiting for
// `scan`), and returns once it has been dealt with.
void reportBindFailure(DeviceScan& scan, const std::string& title, const std::string& message,
                       const ui::ErrorBox& box = ui::showCriticalBox);

}  // namespace app
