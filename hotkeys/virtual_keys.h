#pragma once
// Windows virtual-key numbers for the keys of X11 and of the Linux input layer. A modifier
// stands for two virtual keys, the generic one and the sided one (left Ctrl is both 17 and
// 162), as Windows reports both.

#include <cstdint>

namespace hotkeys {

namespace vk {
inline constexpr int kPause = 19;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kMenu = 18;  // Alt
inline constexpr int kLeftWin = 91;
inline constexpr int kRightWin = 92;
inline constexpr int kF1 = 112;
inline constexpr int kF24 = 135;
// F<n>, n 1..24.
constexpr int functionKey(int n) { return kF1 + n - 1; }
}  // namespace vk

struct VirtualKeys {
    std::uint8_t first = 0;   // 0: the key has no virtual key
    std::uint8_t second = 0;  // 0: none
};

// X keysym (as in X11/keysymdef.h) to virtual keys.
VirtualKeys virtualKeysOfKeysym(unsigned long keysym);
// An X key by the keysyms of its first two levels: the first, but a keypad key counts as the
// digit or decimal point Num Lock gives it.
VirtualKeys virtualKeysOfKeyLevels(unsigned long first, unsigned long second);
// Linux input key code (KEY_* of linux/input-event-codes.h) to virtual keys.
VirtualKeys virtualKeysOfLinuxKey(unsigned code);

}  // namespace hotkeys
