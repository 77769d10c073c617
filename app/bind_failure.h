#pragma once
// What the user sees when the audio library cannot be bound: a modal error box.

#include <string>

namespace app {

// The audio binding's failure reporter: shows the error box on the GUI thread, whichever thread
// failed, and returns once it is closed (or answered through ui::MessageBox::setNextAnswer).
void reportBindFailure(const std::string& title, const std::string& message);

}  // namespace app
