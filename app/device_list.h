#pragma once
// The drop-down list 组合框1: filled from the audio library's devices at start-up, its choices
// switching the output and stored in the settings file.

#include <string>

class QComboBox;

namespace app {

// Creation handler, in one call: fills the list, initialises the audio library on the stored
// device (or the default one) and selects its item, then binds the list's choices to
// onDeviceChosen. `window` is passed on to the library's Init.
void installDeviceChoice(QComboBox* list, void* window, const std::string& runDirectory);

// The parts of installDeviceChoice.
// Device loop, stored number, Init and selection. Never writes the settings file.
void chooseOutputDeviceAtStart(QComboBox* list, void* window, const std::string& runDirectory);
// A user's choice (also of the item already selected): Free, Init on the item's device,
// store its number. False when the number could not be stored (errno tells why).
bool onDeviceChosen(QComboBox* list, void* window, const std::string& runDirectory);

}  // namespace app
