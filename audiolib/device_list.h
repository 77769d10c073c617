#pragma once
// The numbered output devices: 0 "No sound", 1 "Default" (follows the system default), 2 and
// up each device SDL reports, named by its description.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace audiolib {

struct DeviceEntry {
    const char* name;     // interned: stays valid for the life of the process
    const char* driver;   // interned
    std::string sdlName;  // name to open by; empty = the system default
    bool systemDefault = false;
};

class DeviceList {
  public:
    // Asks SDL for its output devices again (sdlReady: the audio subsystem is up).
    void refresh(bool sdlReady);
    // True when the list is older than a loop over all device numbers can take.
    bool stale() const;
    bool empty() const { return entries_.empty(); }
    const DeviceEntry* find(int number) const;
    // How often any list asked the audio system for its devices (for tests).
    static std::uint64_t enumerations();

  private:
    const char* intern(const std::string& text);

    std::vector<DeviceEntry> entries_;
    std::chrono::steady_clock::time_point stamp_{};
    // Names handed out are never freed, so a caller still holding one after a later
    // enumeration reads valid text.
    std::set<std::string> interned_;
};

}  // namespace audiolib
