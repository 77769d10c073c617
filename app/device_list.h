#pragma once
// The drop-down list 组合框1: filled from the audio library's devices at start-up, its choices
// switching the output and stored in the settings file.

#include "base/outcome.h"

class QComboBox;

namespace app {

class Program;

// Device loop, stored number, Init and selection, at start-up. Never writes the settings file.
// `window` is passed on to the library's Init.
void chooseOutputDeviceAtStart(QComboBox* list, void* window, Program& program);
// A user's choice (also of the item already selected): Free, Init on the item's device,
// store its number. A failure, with its error, when the number could not be stored.
base::Outcome onDeviceChosen(QComboBox* list, void* window, Program& program);

}  // namespace app
