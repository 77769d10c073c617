/*
 * Maps a key code to its key slot, the low byte of its absolute value: -368 is 0x170 in magnitude,
 * so it gives 0x70, which is 112.
 */
#include "hotkeys/hotkey_table.h"

#include <cstdlib>

namespace hotkeys {

int keySlot(std::int32_t keyCode) {
    return static_cast<int>(std::llabs(static_cast<long long>(keyCode)) & 0xFF);
}

}  // namespace hotkeys
