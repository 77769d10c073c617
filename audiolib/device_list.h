#pragma once
// The numbered output devices: 0 "No sound", 1 "Default" (follows the server's default sink),
// 2 and up each sink the server reports, in its order, named by its description, then the
// virtual microphone for calls and streams. Each device's driver text is the server's name for
// it ("default", the sink's name, the virtual microphone's source name). Devices of other kinds go
// after the last sink, so the sinks' numbers stay as they are.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audiolib/backend.h"

namespace audiolib {

// The virtual microphone's entry, as callers list it.
inline constexpr const char* kVirtualMicDeviceName = "虚拟麦克风";

enum class DeviceKind { NoSound, Default, Sink, VirtualMic };

struct DeviceEntry {
    DeviceKind kind;
    const char* name;      // interned: stays valid for the life of the process
    const char* driver;    // interned
    std::string sinkName;  // the sink to open (Sink only)
};

class DeviceList {
  public:
    // Rebuilds the list from the server's sinks; `reached`: the server answered (otherwise
    // only "No sound" and "Default" are listed).
    void refresh(bool reached, const std::vector<SinkInfo>& sinks);
    // True when the list is older than a loop over all device numbers can take.
    bool stale() const;
    bool empty() const { return entries_.empty(); }
    const DeviceEntry* find(int number) const;
    // How often any list asked the audio system for its devices (for tests).
    static std::uint64_t enumerations();
    static void countEnumeration();

  private:
    const char* intern(const std::string& text);

    std::vector<DeviceEntry> entries_;
    std::chrono::steady_clock::time_point stamp_{};
    // Names handed out are never freed, so a caller still holding one after a later
    // enumeration reads valid text.
    std::set<std::string> interned_;
};

}  // namespace audiolib
