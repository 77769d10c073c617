#include "audiolib/device_list.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

namespace audiolib {
namespace {
constexpr auto kMaxAge = std::chrono::seconds(1);
std::atomic<std::uint64_t> g_enumerations{0};
}  // namespace

std::uint64_t DeviceList::enumerations() { return g_enumerations.load(); }

const char* DeviceList::intern(const std::string& text) {
    return interned_.insert(text).first->c_str();
}

void DeviceList::refresh(bool sdlReady) {
    entries_.clear();
    stamp_ = std::chrono::steady_clock::now();
    entries_.push_back(DeviceEntry{intern("No sound"), intern(""), {}, false});
    if (!sdlReady) return;
    g_enumerations.fetch_add(1);
    const char* driverName = SDL_GetCurrentAudioDriver();
    const char* driver = intern(driverName ? driverName : "");
    // Only "Default" is flagged as the system default: SDL_GetDefaultAudioInfo would tell which
    // named device that is, but SDL 2.26's PulseAudio backend reads the default sink's name
    // there while its hotplug thread may free it.
    entries_.push_back(DeviceEntry{intern("Default"), driver, {}, true});
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* deviceName = SDL_GetAudioDeviceName(i, 0);
        if (!deviceName || !*deviceName) continue;
        std::string copy = deviceName;
        entries_.push_back(DeviceEntry{intern(copy), driver, copy, false});
    }
}

bool DeviceList::stale() const {
    return entries_.empty() || std::chrono::steady_clock::now() - stamp_ > kMaxAge;
}

const DeviceEntry* DeviceList::find(int number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(number)];
}

}  // namespace audiolib
