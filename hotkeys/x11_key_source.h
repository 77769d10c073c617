#pragma once
// Keys of an X display, seen through XInput 2 raw key events on the root window. Its own
// connection, so no toolkit ever filters what it sees; it never grabs, so the focused program
// still gets every key.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "hotkeys/key_state_source.h"
#include "hotkeys/virtual_keys.h"

struct _XDisplay;

namespace hotkeys {

class X11KeySource : public KeyStateSource {
  public:
    // Connects to displayName (nullptr: $DISPLAY). nullptr when the display cannot be opened
    // or lacks XInput 2.2; then `why` tells.
    static std::unique_ptr<X11KeySource> open(const char* displayName, std::string* why);
    ~X11KeySource() override;
    X11KeySource(const X11KeySource&) = delete;
    X11KeySource& operator=(const X11KeySource&) = delete;

    void read(KeyStateSnapshot& snapshot) override;
    // The connection's socket: readable when the server has sent key events.
    int changeDescriptor() const override;

  private:
    X11KeySource(_XDisplay* display, int xiOpcode, int xkbEventBase);
    void refreshMapping();
    void drainEvents();

    _XDisplay* display_;
    int xiOpcode_;
    int xkbEventBase_;  // -1 without XKB
    // Per X key code: down now, pressed since the previous read, and its virtual keys.
    std::array<bool, 256> down_{};
    std::array<bool, 256> pressed_{};
    std::array<VirtualKeys, 256> keys_{};
};

}  // namespace hotkeys
