#include "audiolib/device_list.h"

#include <atomic>

namespace audiolib {
namespace {
constexpr auto kMaxAge = std::chrono::seconds(1);
// Each device's driver field is the sound server's name for it, which stays when numbers move.
constexpr const char* kDefaultDriver = "default";
constexpr const char* kVirtualMicDriver = "zorvan_virtual_mic";  // the microphone's source
std::atomic<std::uint64_t> g_enumerations{0};
}  // namespace

std::uint64_t DeviceList::enumerations() { return g_enumerations.load(); }

void DeviceList::countEnumeration() { g_enumerations.fetch_add(1); }

const char* DeviceList::intern(const std::string& text) {
    return interned_.insert(text).first->c_str();
}

void DeviceList::refresh(bool reached, const std::vector<SinkInfo>& sinks) {
    entries_.clear();
    stamp_ = std::chrono::steady_clock::now();
    entries_.push_back(DeviceEntry{DeviceKind::NoSound, intern("No sound"), intern(""), {}});
    // "Default" is there even without a server: it plays once one turns up.
    entries_.push_back(
        DeviceEntry{DeviceKind::Default, intern("Default"), intern(kDefaultDriver), {}});
    if (!reached) return;
    for (const SinkInfo& sink : sinks) {
        if (sink.name.empty() || sink.virtualMic) continue;
        entries_.push_back(
            DeviceEntry{DeviceKind::Sink, intern(sink.description), intern(sink.name), sink.name});
    }
    entries_.push_back(DeviceEntry{
        DeviceKind::VirtualMic, intern(kVirtualMicDeviceName), intern(kVirtualMicDriver), {}});
}

bool DeviceList::stale() const {
    return entries_.empty() || std::chrono::steady_clock::now() - stamp_ > kMaxAge;
}

const DeviceEntry* DeviceList::find(int number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(number)];
}

}  // namespace audiolib
