#pragma once
// Where the poller reads the keys from: one snapshot per poll, in Windows virtual-key numbering
// (F1 = 112, Shift 16, Ctrl 17, Alt 18, left Windows key 91, right Windows key 92 ...).

#include <array>
#include <cstdint>

namespace hotkeys {

// Slot k (1..255) is the state of virtual key k: bit 15 set (negative) = down now; otherwise
// bit 0 set = pressed since the previous read. Slot 0 stays 0.
using KeyStateSnapshot = std::array<std::int16_t, 256>;

inline constexpr std::int16_t kKeyDown = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t kKeyPressedSinceRead = 0x0001;

class KeyStateSource {
  public:
    virtual ~KeyStateSource() = default;
    // Fills slots 1..255 of a zeroed snapshot and starts a new "pressed since" period.
    virtual void read(KeyStateSnapshot& snapshot) = 0;
};

// Stands in when no source can work: no key is ever down.
class NoKeyStateSource : public KeyStateSource {
  public:
    void read(KeyStateSnapshot& snapshot) override;
};

}  // namespace hotkeys
