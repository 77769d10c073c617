#pragma once
// The output device choice wired to where this run keeps its settings. A choice that cannot be
// stored (read-only or full disk, a folder that cannot be made) says so: one line on stderr
// and a notice at the list itself (its tooltip, shown at once), so the user knows the choice
// will not outlive the run. The last good file stays as it was.

#include <string>

#include "launcher/file_locations.h"

class QComboBox;

namespace app {

// The notice for a save that failed: names the file and the reason.
std::string saveFailureText(const std::string& path, int error);

class Program;

// Step 9 of the creation handler: fills the list, initialises the audio library on the stored
// device (or the default one) and selects its item, then binds the user's choices: Free, Init,
// store (creating the per-user settings folder first when needed), report a failed store.
// `window` is passed on to the library's Init.
void installDeviceSetting(QComboBox* list, void* window, Program& program);

}  // namespace app
