#include "hotkeys/key_state_source.h"

namespace hotkeys {

void NoKeyStateSource::read(KeyStateSnapshot&) {}

}  // namespace hotkeys
