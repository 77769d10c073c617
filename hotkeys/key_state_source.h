#pragma once
// Where the poller reads the keys from: one snapshot per poll, in Windows virtual-key numbering
// (F1 = 112, Shift 16, Ctrl 17, Alt 18, left Windows key 91, right Windows key 92 ...).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hotkeys {

// Slot k (1..255) is the state of virtual key k: bit 15 set (negative) = down now; otherwise
// bit 0 set = pressed since the previous read. Slot 0 stays 0.
using KeyStateSnapshot = std::array<std::int16_t, 256>;

inline constexpr std::int16_t kKeyDown = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t kKeyPressedSinceRead = 0x0001;

// A key the hotkeys use, and what it does in words (a clip's caption, "停止"). `modifiers`: the
// modifier mask held with it (Alt 1, Ctrl 2, Shift 4, left Windows key 8), 0 for the F-keys.
struct WatchedKey {
    int virtualKey;
    std::string words;
    int modifiers = 0;
};

class KeyStateSource {
  public:
    virtual ~KeyStateSource() = default;
    // Fills slots 1..255 of a zeroed snapshot and starts a new "pressed since" period.
    virtual void read(KeyStateSnapshot& snapshot) = 0;
    // A descriptor that turns readable when the key state may have changed since the last
    // read; read() takes in everything waiting, so it is quiet again afterwards. -1: this
    // source cannot tell, and is polled on the clock.
    virtual int changeDescriptor() const { return -1; }
    // The keys the hotkeys use, once they are registered. Sources that see every key ignore
    // it; one that must ask for each key (the desktop's shortcuts) asks for these.
    virtual void watchKeys(const std::vector<WatchedKey>& /*keys*/) {}
};

// Stands in when no source can work: no key is ever down, and nothing ever changes.
class NoKeyStateSource : public KeyStateSource {
  public:
    NoKeyStateSource();
    ~NoKeyStateSource() override;
    NoKeyStateSource(const NoKeyStateSource&) = delete;
    NoKeyStateSource& operator=(const NoKeyStateSource&) = delete;

    void read(KeyStateSnapshot& snapshot) override;
    int changeDescriptor() const override { return never_; }

  private:
    int never_;  // an event counter nobody writes
};

}  // namespace hotkeys
